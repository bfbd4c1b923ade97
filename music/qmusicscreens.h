#ifndef QMUSICSCREENS_H
#define QMUSICSCREENS_H

#include "widgets/velaform.h"

#include <QAbstractListModel>
#include <QFrame>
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

// The volume pop-up, levels 0 to 5.
class QMusicVolume : public QFrame
{
    Q_OBJECT

public:
    explicit QMusicVolume(QWidget *parent = nullptr, Qt::WindowFlags f = Qt::WindowFlags());
    void showWidget();
    int level() const { return m_level; }

public slots:
    void volumeAdjUp();
    void volumeAdjDown();
    void volumeMute();

private:
    int m_level = 3;
};

// The music library: every song of the audio folder and the memory card.
class QMusicModel : public QAbstractListModel
{
    Q_OBJECT

public:
    static QMusicModel *getInstance();
    static void loadMusics();
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    QMusicModel() = default;
    QStringList m_songs;
};

#endif
