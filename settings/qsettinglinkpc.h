#ifndef QSETTINGLINKPC_H
#define QSETTINGLINKPC_H

#include <QBasicTimer>
#include <QDialog>
#include <QObject>

class QEventLoop;
namespace Ui {
class QSettingDialogInfo;
}

// The USB link to a PC: asks whether the storage is to be handed to the
// host, and while it is, keeps the device blocked behind the sync dialog.
class QSettingLinkPc : public QObject
{
public:
    // Asks, then runs the sync dialog; returns the answer.
    static bool linkToPc(QWidget *parent);
    // The last answer (false until the first question).
    static bool getResult();
    // (Re)loads the mass-storage module for the data partition, plus the
    // card when mmcOn.
    static void linkPc(bool mmcOn);

    // The flush of all file systems; replaceable by tests.
    static void (*syncHook)();
};

// The modal "Sync in progress" dialog. It lets the storage go before the
// module hands it to the host, and takes it back at every end of the link:
// the host's release, the cable pulled, the time-out.
class QSettingDialogSync : public QDialog
{
    Q_OBJECT

public:
    QSettingDialogSync(QWidget *parent, bool mmcOn);
    ~QSettingDialogSync() override;

    QString text() const;
    // Runs modally until the link ends, also when it ended while the
    // dialog was being shown.
    int exec() override;

    // The wait for the host to mount the storage (5000 ms).
    static int timeoutMs;

public slots:
    void handleUsbChanged(bool attached);
    void handleUsbMountChanged(bool mounted);
    void handleMmcChanged(bool on);
    void moveToCenter();

protected:
    void timerEvent(QTimerEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void exportStorage(bool mmcOn);
    void takeBack();

    Ui::QSettingDialogInfo *ui;
    QBasicTimer m_timer;
    bool m_linked = false;
    QEventLoop *m_loop = nullptr;
};

#endif
