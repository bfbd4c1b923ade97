#ifndef QMUSICSONGINFO_H
#define QMUSICSONGINFO_H

#include "widgets/velaform.h"

#include <QStringList>

namespace Ui { class QMusicSongInfo; }

// The tag data of one song: artist, title, genre, album, year and track,
// "Unknown" where the tag has none. Back closes it.
class QMusicSongInfo : public VelaForm
{
    Q_OBJECT

public:
    explicit QMusicSongInfo(const QString &path, QWidget *parent = nullptr);
    ~QMusicSongInfo() override;

    QStringList lines() const { return m_lines; }
    void activateForm() override;
    void deactivateForm() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    Ui::QMusicSongInfo *ui;
    QStringList m_lines;
    QString artistText, titleText, genreText, albumText, yearText, trackText;
};

#endif
