#ifndef VELAWORDSDISPLAYER_H
#define VELAWORDSDISPLAYER_H

#include <QPixmap>
#include <QRect>
#include <QVector>
#include <QWidget>

// The paged candidate bar: shows the candidate words one page at a time and
// reports the word the user taps.
class VelaWordsDisplayer : public QWidget
{
    Q_OBJECT

public:
    explicit VelaWordsDisplayer(QWidget *parent = nullptr);

signals:
    void wordSelected(const QString &selWord);

public slots:
    void setWords(const QVector<QString> &vWords);
    void clearWords();
    void nextPage();
    void previousPage();
    void firstPage();
    void lastPage();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // Lays out the page that begins at word first; returns its word count.
    int layoutFrom(int first);

    QPixmap m_background;
    QVector<QString> m_words;
    QVector<QRect> m_slots;   // one per word of the current page
    QVector<int> m_pageStarts; // the pages seen going forward
    int m_start = -1;
};

#endif
