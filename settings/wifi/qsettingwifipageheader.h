#ifndef QSETTINGWIFIPAGEHEADER_H
#define QSETTINGWIFIPAGEHEADER_H

#include <QFrame>

class QLabel;
class QPushButton;

namespace Ui {
class QSettingWifiPageHeader;
}

// The Wi-Fi list page's title bar: the title, the radio power button (its
// text names what a press does) and the refresh button.
class QSettingWifiPageHeader : public QFrame
{
    Q_OBJECT

public:
    explicit QSettingWifiPageHeader(QWidget *parent = nullptr, Qt::WindowFlags f = Qt::WindowFlags());
    ~QSettingWifiPageHeader() override;

    // Takes the string over (and deletes it).
    void setTitle(QString *title);
    void setPowerState(bool on);
    void showWifiStatus();

    QLabel *title() const;
    QPushButton *powerButton() const;
    QPushButton *refreshButton() const;
    QPushButton *connectButton() const;

signals:
    void goOn();
    void goOff();
    void goRefresh();
    void goConnect();
    void powerChange();

private:
    Ui::QSettingWifiPageHeader *ui;
};

#endif
