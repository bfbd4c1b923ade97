/*
 * Keeps one process-wide percentage and stretches or shortens waits by it.
 */
#include "widgets/velatimeouts.h"

#include <QtGlobal>

namespace {
int g_scale = 100;
}

void VelaTimeouts::setScale(int percent)
{
    g_scale = qMax(0, percent);
}

int VelaTimeouts::scale()
{
    return g_scale;
}

int VelaTimeouts::scaled(int ms)
{
    if (ms <= 0)
        return 0;
    const qint64 v = qint64(ms) * g_scale / 100;
    // At 10 percent, 5 ms rounds down to 0 and becomes 1.
    return int(qMax<qint64>(v, g_scale > 0 ? 1 : 0));
}
