/*
 * Reads one song's tag and lays it out as a list of labelled lines. The constructor does all the
 * reading: it takes the tag as text, splits it into lines and tabs, picks the values by label and
 * fills m_lines and the list's model. After that the form only sets the title, hides the menu bar
 * and waits for Back.
 */
#include "music/qmusicsonginfo.h"
#include "ui_qmusicsonginfo.h"
#include "music/qmusictag.h"
#include "widgets/velaformmanager.h"

#include <QDebug>
#include <QFile>
#include <QKeyEvent>
#include <QStringListModel>

QMusicSongInfo::QMusicSongInfo(const QString &path, QWidget *parent)
    : VelaForm(parent)
    , ui(new Ui::QMusicSongInfo)
    , artistText(tr("Artist: "))
    , titleText(tr("Title: "))
    , genreText(tr("Genre: "))
    , albumText(tr("Album: "))
    , yearText(tr("Year: "))
    , trackText(tr("Track: "))
{
    ui->setupUi(this);
    qDebug() << path;
    QMusicTagReader reader;
    const QString text = QString::fromUtf8(reader.readTag(QFile::encodeName(path), true).toText());
    // toText() leaves out empty fields, so a value that is never assigned below stays "Unknown".
    QString title = QStringLiteral("Unknown"), artist = title, album = title, track = title, year = title,
            genre = title;
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (int i = 1; i < lines.size(); ++i) {
        // "Title\t:\tHello" splits into "Title", ":" and "Hello", so the value is part 2. A line
        // with fewer parts, such as the second line of a comment with a line break, is skipped.
        const QStringList parts = lines.at(i).split(QLatin1Char('\t'));
        if (parts.size() < 3)
            continue;
        const QString label = parts.at(0);
        const QString value = parts.at(2);
        auto is = [&](const char *name) { return label.compare(QLatin1String(name), Qt::CaseInsensitive) == 0; };
        if (is("Title"))
            title = value;
        else if (is("Artist"))
            artist = value;
        else if (is("Album"))
            album = value;
        else if (is("Track"))
            track = value;
        else if (is("Year"))
            year = value;
        else if (is("Genre"))
            genre = value;
    }
    qDebug() << title << artist << album << track << year << genre;
    // The first entry is a blank row above the six values. The tag's comment is not shown.
    m_lines = QStringList() << QStringLiteral(" ") << artistText + artist << titleText + title
                            << genreText + genre << albumText + album << yearText + year << trackText + track;
    // The list shows plain strings: tag text is never read as markup.
    auto *model = new QStringListModel(m_lines, this);
    ui->listView->setModel(model);
    ui->listView->setGridSize(QSize(600, 40));
    reader.close();
}

QMusicSongInfo::~QMusicSongInfo()
{
    delete ui;
}

void QMusicSongInfo::activateForm()
{
    if (!formManager())
        return;
    if (QWidget *bar = formManager()->menuBar())
        bar->setVisible(false);
    formManager()->updateTitle(tr("Song Information"));
}

void QMusicSongInfo::deactivateForm()
{
}

void QMusicSongInfo::keyPressEvent(QKeyEvent *event)
{
    // Without a form manager Back is not consumed here but goes on to QWidget like other keys.
    if (event->key() == Qt::Key_Back && formManager()) {
        event->accept();
        formManager()->popForm(this);
        return;
    }
    QWidget::keyPressEvent(event);
}
