// Program start.
#include "device/vela.h"
#include "widgets/veladummyform.h"

#include <QApplication>
#include <QDebug>

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        fprintf(stderr, "velaapp: no panel driver yet, running offscreen\n");
    }
    QApplication app(argc, argv);
    Vela::init();

    VelaDummyForm form(QStringLiteral(":/dummy/daily"), QObject::tr("Home"));
    form.resize(600, 800);
    form.showFullScreen();
    Vela::start(&form);
    return app.exec();
}
