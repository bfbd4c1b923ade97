// Logs one message of each kind through the program's message handler;
// with the argument "fatal" it ends with a fatal message.
#include "device/vela.h"

#include <QApplication>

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
