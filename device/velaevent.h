#ifndef VELAEVENT_H
#define VELAEVENT_H

#include <QEvent>
#include <QString>

// Carries one command token to the GUI thread (Vela::postCommand).
class VelaEvent : public QEvent
{
public:
    VelaEvent(int type, const QString &cmd) : QEvent(QEvent::Type(type)), command(cmd) {}
    QString command;
};

#endif
