// The command bus: command tokens posted from any thread and run in order
// on the GUI thread.
#include "device/vela.h"
#include "device/velaevent.h"
#include "device/velahelper.h"

#include <QCoreApplication>

void Vela::postCommand(const QString &command)
{
    VelaHelper *h = VelaHelper::instance();
    QCoreApplication *app = QCoreApplication::instance();
    if (!h || !app || QCoreApplication::closingDown())
        return;
    QCoreApplication::postEvent(&h->device, new VelaEvent(h->eventType, command));
}

void Vela::runCommand(const QString &command)
{
    if (command == QLatin1String("<debug.on>")) {
        velaSetMessageLevel(1);
    } else if (command == QLatin1String("<debug.off>")) {
        velaSetMessageLevel(0);
    } else if (command.size() == 15 && command.startsWith(QLatin1String("<debug.level."))
               && command.at(13).isDigit() && command.at(14) == QLatin1Char('>')) {
        velaSetMessageLevel(command.at(13).digitValue());
    }
}

bool VelaHelper::filter(int, int, int, bool, bool)
{
    return false;
}

void VelaHelper::run()
{
}
