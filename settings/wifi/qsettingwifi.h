/*
 * Declares the controller's static start-up and radio switches, and the signals reporting a join's
 * outcome.
 */
#ifndef QSETTINGWIFI_H
#define QSETTINGWIFI_H

#include <QObject>

// The Wi-Fi controller.
class QSettingWifi : public QObject
{
    Q_OBJECT

public:
    static void apInit();
    static void radioOn();
    static void radioOff();

signals:
    void connectionOK();
    void connectionFail();
};

#endif
