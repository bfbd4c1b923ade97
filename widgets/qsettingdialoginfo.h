#ifndef QSETTINGDIALOGINFO_H
#define QSETTINGDIALOGINFO_H

#include <QDialog>

class QEventLoop;

namespace Ui {
class QSettingDialogInfo;
}

// One message with an icon (ok, wrong, or the loading picture until one is
// set); Back, a pen press or the time-out closes it.
class QSettingDialogInfo : public QDialog
{
    Q_OBJECT

public:
    explicit QSettingDialogInfo(QWidget *parent = nullptr);
    ~QSettingDialogInfo() override;

    void setOkInfo(const QString &text);
    void setWrongInfo(const QString &text);
    void setTimeout(int msec);
    QString text() const;
    // Runs modally until closed, also when closed while being shown.
    int exec() override;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    Ui::QSettingDialogInfo *ui;
    QEventLoop *m_loop = nullptr;
};

#endif
