/*
 * Keeps the key filters in one shared list, newest first, without owning them: removing a filter
 * does not delete it, and chain() hands out a copy of the list.
 */
#include "device/velakeyfilter.h"

namespace {
QList<VelaKeyboardFilter *> &filters()
{
    // Made on first use and never deleted, so it is still there for static objects destroyed at
    // exit.
    static QList<VelaKeyboardFilter *> *list = new QList<VelaKeyboardFilter *>;
    return *list;
}
}

void VelaKeyFilters::add(VelaKeyboardFilter *f)
{
    if (f)
        filters().prepend(f);
}

void VelaKeyFilters::remove(VelaKeyboardFilter *f)
{
    filters().removeAll(f);
}

void VelaKeyFilters::removeNewest()
{
    if (!filters().isEmpty())
        filters().removeFirst();
}

QList<VelaKeyboardFilter *> VelaKeyFilters::chain()
{
    return filters();
}
