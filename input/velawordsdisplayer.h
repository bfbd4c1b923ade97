#ifndef VELAWORDSDISPLAYER_H
#define VELAWORDSDISPLAYER_H

#include <QFont>
#include <QPixmap>
#include <QRect>
#include <QVector>
#include <QWidget>

// Lays out one page of candidate words in a row: each word gets a box 1.3
// times its text width while the page has room, the boxes shrink to their
// share of the free width when it is full. A word wider than the whole row
// takes an empty slot.
class BookWordsHLayout
{
public:
    explicit BookWordsHLayout(QWidget *parent = nullptr);
    virtual ~BookWordsHLayout();

    void setGeometry(const QRect &area);
    bool isValid() const { return m_valid; }
    QRect geometry() const { return m_area; }

    int availableWidth() const;
    int availableHeight() const;

    // Fills slots with the page that begins at word index (forward) or ends
    // with it (backward).
    void layoutPage(const QVector<QString> &words, int index, bool forward, QVector<QRect> &boxes);

    enum { LeftMargin = 15, RightMargin = 15, TopMargin = 3, BottomMargin = 3, Spacing = 15 };

private:
    void place(QVector<QRect> &boxes) const;

    QRect m_area;
    bool m_valid = false;
    QFont m_font;
};

// The paged candidate bar: shows the candidate words one page at a time and
// reports the word the user taps.
class VelaWordsDisplayer : public QWidget
{
    Q_OBJECT

public:
    explicit VelaWordsDisplayer(QWidget *parent = nullptr);
    ~VelaWordsDisplayer() override;

    // For the tests: the current page.
    int start() const { return m_start; }
    const QVector<QRect> &pageSlots() const { return m_slots; }
    const QVector<QString> &words() const { return m_words; }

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
    QString m_backgroundPath;
    QPixmap m_background;
    QVector<QString> m_words;
    QVector<QRect> m_slots;
    int m_start = -1;
    QFont m_font;
    BookWordsHLayout *m_layout;
};

#endif
