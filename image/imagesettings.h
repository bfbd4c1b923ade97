#ifndef IMAGESETTINGS_H
#define IMAGESETTINGS_H

#include "widgets/velaform.h"

namespace Ui {
class QImageSettings;
}
class QPushButton;

// The slideshow settings page: the interval, repeat, background music on or
// off and the background song. Every change is stored at once; a song whose
// file is gone, or that lay on storage that went away, is forgotten.
class QImageSettings : public VelaForm
{
    Q_OBJECT

public:
    explicit QImageSettings(QWidget *parent = nullptr);
    ~QImageSettings() override;

    void activateForm() override;
    void deactivateForm() override;

    void Init();
    void updateIntervalText();

public slots:
    void handleMmcChanged(bool inserted);
    void handleUsbMountStateChanged(bool on);

private slots:
    void decreaseInterval();
    void increaseInterval();
    void handleRepeat();
    void handleBgmusic();
    void handleSelectMusic();
    void setBGMusic(const QString &url, const QString &name);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void forgetSongUnder(const QString &root, bool gone);
    static void setChecked(QPushButton *box, bool on);

    Ui::QImageSettings *ui = nullptr;
};

#endif
