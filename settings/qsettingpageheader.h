#ifndef QSETTINGPAGEHEADER_H
#define QSETTINGPAGEHEADER_H

#include <QFrame>

class QPushButton;
class QLabel;

namespace Ui {
class QSettingPageHeader;
}

// The title bar of the settings pages: a title and five picture buttons
// (connect, time zone, ON, OFF, refresh). Each button only emits its
// signal; the owning page decides what it means and sets the pictures.
class QSettingPageHeader : public QFrame
{
    Q_OBJECT

public:
    explicit QSettingPageHeader(QWidget *parent = nullptr, Qt::WindowFlags f = Qt::WindowFlags());
    ~QSettingPageHeader() override;

    // Takes the string over (and deletes it).
    void setTitle(QString *title);
    void showConnectButton();
    void setConnectState(bool connected);
    void showZoneButton(bool normal);
    void setDateButtonState(bool normal);
    void setClockButtonState(bool normal);
    void setOnButtonState(bool normal);
    void setOffButtonState(bool normal);

    QLabel *title() const;
    QPushButton *button(const QString &name) const;

signals:
    void goOn();
    void goOff();
    void goRefresh();
    void goConnect();
    void goTimeZone();

private:
    Ui::QSettingPageHeader *ui;
};

#endif
