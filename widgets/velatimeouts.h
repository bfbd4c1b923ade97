#ifndef VELATIMEOUTS_H
#define VELATIMEOUTS_H

// The waits of the widget kit (prompt time-outs, the busy pop-up's start
// delay, the title bar's no-function indicator) pass through here. On the
// device the scale is 100 percent; tests shorten every wait at once and
// read back the wait each widget asked for.
namespace VelaTimeouts {

// Percent of every wait; 100 unless changed (values below 0 count as 0).
void setScale(int percent);
int scale();
// A wait of ms milliseconds as the timers run it.
int scaled(int ms);

} // namespace VelaTimeouts

#endif
