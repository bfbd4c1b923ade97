#ifndef VELAKEYFILTER_H
#define VELAKEYFILTER_H

#include <QList>

// A filter sees every key record before it enters Qt. Returning true
// consumes the key.
class VelaKeyboardFilter
{
public:
    virtual ~VelaKeyboardFilter() = default;
    virtual bool filter(int unicode, int keycode, int modifiers, bool isPress, bool autoRepeat) = 0;
};

// The keyboard-filter chain, newest filter first. The keypad driver runs it
// for every key (VelaWindowServer::filterKey); the device services put
// their own filter in it. GUI thread only.
namespace VelaKeyFilters {
void add(VelaKeyboardFilter *f);
void remove(VelaKeyboardFilter *f);
void removeNewest();
QList<VelaKeyboardFilter *> chain();
}

#endif
