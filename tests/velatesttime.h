// The suite's one factor on its time limits, and QtTest's waits made to
// honour it.
//
// Every test program is compiled with this header included first (through
// the test programs' precompiled header, or -include; cmake/Vela.cmake), so
// each QTRY_VERIFY, QTRY_VERIFY2 and QTRY_COMPARE, with or without its own
// timeout, waits the timeout times VELA_TEST_TIME_FACTOR: a sanitizer build
// or a busy machine sets it higher (scripts/test chooses it from the load),
// and CTest's own limits on each test grow by the same factor.
#ifndef VELATESTTIME_H
#define VELATESTTIME_H

#include <QtCore/QtGlobal>
#include <QtTest/qtestcase.h>

#include <climits>

namespace VelaTestTime {

// The factor, read once from the environment; 1 when unset or below 1.
inline double factor()
{
    static const double value = [] {
        bool ok = false;
        const double f = qEnvironmentVariable("VELA_TEST_TIME_FACTOR").toDouble(&ok);
        return ok && f >= 1 ? f : 1.0;
    }();
    return value;
}

// A time limit in milliseconds times the factor. QtTest waits up to three
// times a QTRY timeout in all (to tell how much longer it would have
// needed), so the result stays well below INT_MAX.
inline int scaled(int ms)
{
    return int(qMin(double(INT_MAX / 4), ms * factor()));
}

} // namespace VelaTestTime

// QtTest's own QTRY_IMPL, with the timeout scaled.
#undef QTRY_IMPL
#define QTRY_IMPL(expr, timeout) \
    const int qt_test_timeoutValue = VelaTestTime::scaled(timeout); \
    const int qt_test_step = qt_test_timeoutValue < 350 ? qt_test_timeoutValue / 7 + 1 : 50; \
    { QTRY_LOOP_IMPL((expr), qt_test_timeoutValue, qt_test_step); } \
    QTRY_TIMEOUT_DEBUG_IMPL((expr), qt_test_timeoutValue, qt_test_step)

#endif // VELATESTTIME_H
