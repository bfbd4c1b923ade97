#ifndef QSETTINGPAGEFOOTER_H
#define QSETTINGPAGEFOOTER_H

#include <QFrame>

namespace Ui {
class QSettingPageFooter;
}

// The save and cancel bar at the bottom of the settings pages.
class QSettingPageFooter : public QFrame
{
    Q_OBJECT

public:
    explicit QSettingPageFooter(QWidget *parent = nullptr, Qt::WindowFlags f = Qt::WindowFlags());
    ~QSettingPageFooter() override;

    // The hidden-network page's save picture.
    void setHiddenSaveStyle();

signals:
    void goSave();
    void goClose();

private:
    Ui::QSettingPageFooter *ui;
};

#endif
