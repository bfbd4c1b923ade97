// Logs one message of each kind through the program's message handler;
// with the argument "fatal" it ends with a fatal message. What reaches the
// system log is copied to standard output as "syslog <priority> <text>".
#include "device/vela.h"

#include <QApplication>

#include <cstdarg>
#include <cstdio>
#include <syslog.h>

extern "C" void syslog(int priority, const char *format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::printf("syslog %d %s", priority, text);
    std::fflush(stdout);
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    Vela::init();
    qDebug("d-line");
    qWarning("w-line");
    qCritical("c-line");
    if (argc > 1 && qstrcmp(argv[1], "fatal") == 0)
        qFatal("f-line");
    return 0;
}
