#ifndef VELATITLEBAR_H
#define VELATITLEBAR_H

#include <QBasicTimer>
#include <QFrame>
#include <QPointer>

namespace Ui {
class VelaTitleBar;
}
class VelaInfoDialog;

// The status line across the top of the main window: icon and title of the
// current screen on the left; clock, busy and no-function indicators, op
// mode, antenna, battery percentage and battery icon on the right.
class VelaTitleBar : public QFrame
{
    Q_OBJECT

public:
    explicit VelaTitleBar(QWidget *parent = nullptr, Qt::WindowFlags f = Qt::WindowFlags());
    ~VelaTitleBar() override;

    void showBusy();
    void showNoFunction();
    // The charger was unplugged: the next full battery opens the prompt again.
    void resetFullNotice();

    int batteryLevel() const { return m_batteryLevel; }
    // The open battery-full prompt, if any.
    VelaInfoDialog *fullDialog() const;

    // The battery icon's place on the panel.
    static QRect batteryArea() { return QRect(558, 8, 36, 24); }

signals:
    void clicked();

public slots:
    void updateIcon(const QString &name);
    void updateTitle(const QString &title);
    void updateBatteryLevel(int capacity);
    void updateBatteryUsage(int usage);
    void updateAntennaLevel(int intensity);
    void updateAntennaState(bool on);
    void updateChargerState(bool on);
    void updateOpmodeState(bool on);
    void updateBatteryWarning();
    void updateBatteryFull();
    void updateTime();
    void hideNoFunction();
    void hideBusy();
    void closeDialog();

protected:
    void timerEvent(QTimerEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void setBatteryPicture(const QString &path);
    void pushBatteryArea();

    Ui::VelaTitleBar *ui;
    int m_batteryLevel = 0;
    QBasicTimer m_clockTimer;
    QPointer<VelaInfoDialog> m_fullDialog;
    bool m_fullShown = false;
};

#endif
