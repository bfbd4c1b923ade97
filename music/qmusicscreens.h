#ifndef QMUSICSCREENS_H
#define QMUSICSCREENS_H

#include "widgets/velaform.h"
#include "music/qmusicmodel.h"
#include "services/qmusicutil.h"
#include "music/qmusicvolume.h"

#include <QStringList>

// The music screen.
class QMusicBrowser : public VelaForm
{
    Q_OBJECT

public:
    explicit QMusicBrowser(QWidget *parent = nullptr);

    int openUrl(QString url);
    void setFromFileManager(bool on) { m_fromFileManager = on; }
    bool fromFileManager() const { return m_fromFileManager; }
    void activateForm() override;
    static void initAudioSettings();

signals:
    void volumeShown();
    void volumeIncreased();
    void volumeDecreased();
    void volumeOut();
    void tabChanged(int);

public slots:
    void handleMmcChanged(bool inserted);
    void handleUsbMountStateChanged(bool mounted);

private:
    bool m_fromFileManager = false;
};

#endif
