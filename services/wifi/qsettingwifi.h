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

    // Told after the radio went off; the power layer above installs it.
    using Hook = void (*)();
    static Hook radioOffListener;

signals:
    void connectionOK();
    void connectionFail();
};

#endif
