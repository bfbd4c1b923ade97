/*
 * Shows candidate words page by page and turns a left press on a word into a signal. The widget
 * owns a layout helper that measures the words and fills a vector of boxes, which painting and hit
 * testing both read. Box j belongs to word m_start + j, so whatever changes the page must update
 * the boxes and m_start together. An m_start of -1 means no page is shown. Forward paging fixes
 * the first word of a page, backward paging the last.
 */
#include "input/velawordsdisplayer.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace {
const int centredLine = Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine;
}

BookWordsHLayout::BookWordsHLayout(QWidget *)
    : m_font(QStringLiteral("DejaVu Sans"))
{
}

BookWordsHLayout::~BookWordsHLayout() = default;

void BookWordsHLayout::setGeometry(const QRect &area)
{
    m_area = area;
    m_valid = true;
}

int BookWordsHLayout::availableWidth() const
{
    return m_valid ? qMax(0, m_area.width() - LeftMargin - RightMargin) : 0;
}

int BookWordsHLayout::availableHeight() const
{
    return m_valid ? qMax(0, m_area.height() - TopMargin - BottomMargin) : 0;
}

void BookWordsHLayout::layoutPage(const QVector<QString> &words, int index, bool forward, QVector<QRect> &boxes)
{
    // A pixel size must be above zero, so an area less than two pixels high leaves the font as it
    // was.
    if (m_area.height() / 2 > 0)
        m_font.setPixelSize(m_area.height() / 2);
    boxes.clear();
    if (!m_valid || index < 0 || index >= words.size())
        return;
    const QFontMetrics fm(m_font);
    const int line = fm.height();
    if (line > availableHeight())
        return;
    const int avail = availableWidth();

    if (forward) {
        int sum = 0;
        for (int k = index; k < words.size(); ++k) {
            const int w = fm.horizontalAdvance(words.at(k));
            if (w > avail) {
                // The null box keeps box positions in step with word positions; it adds nothing to
                // the row's sum.
                boxes.append(QRect());
                continue;
            }
            // With 570 pixels available and words 200, 200, 100 and 100 wide, the sums are 200,
            // 415, 530 and 645, so the page takes three words.
            sum += w + (k != index ? Spacing : 0);
            if (sum >= avail)
                break;
            boxes.append(QRect(0, 0, w, line));
        }
    } else {
        int sum = 0;
        int first = 0;
        for (int k = index; k >= 0; --k) {
            const int w = fm.horizontalAdvance(words.at(k));
            if (w > avail)
                continue;
            sum += w + (k != index ? Spacing : 0);
            if (sum >= avail) {
                // Word k no longer fits, so the page starts just after it; if the walk reaches the
                // front of the list, first stays 0.
                first = k + 1;
                break;
            }
        }
        for (int k = first; k <= index; ++k) {
            const int w = fm.horizontalAdvance(words.at(k));
            boxes.append(w > avail ? QRect() : QRect(0, 0, w, line));
        }
    }
    place(boxes);
}

void BookWordsHLayout::place(QVector<QRect> &boxes) const
{
    const int n = boxes.size();
    if (n == 0)
        return;
    double total = 0;
    for (const QRect &r : boxes)
        total += r.isNull() ? 0 : r.width();
    // Null boxes count in n, so their gaps are taken off the free width although they move no
    // neighbour.
    const int free = availableWidth() - Spacing * (n - 1);
    int x = LeftMargin;
    for (QRect &r : boxes) {
        if (r.isNull())
            continue;
        const double ratio = total > 0 ? r.width() / total : 0;
        // For widths 200, 200 and 100 in 570 pixels, free is 540 and the shares are 216, 216 and
        // 108, all below the 1.3 limit. Two words of 100 would be held to 130 each.
        const int w = qMin(int(std::trunc(free * ratio)), int(std::trunc(r.width() * 1.3)));
        r = QRect(QPoint(x, TopMargin), QPoint(x + w, TopMargin + availableHeight() - 1));
        x = r.right() + Spacing;
    }
}

VelaWordsDisplayer::VelaWordsDisplayer(QWidget *parent)
    : QWidget(parent)
    , m_backgroundPath(QStringLiteral(":/key/words_area"))
    , m_background(m_backgroundPath)
    , m_font(QStringLiteral("DejaVu Sans"))
    , m_layout(new BookWordsHLayout(this))
{
    if (m_background.height() / 2 > 0)
        m_font.setPixelSize(m_background.height() / 2);
}

VelaWordsDisplayer::~VelaWordsDisplayer()
{
    delete m_layout;
}

void VelaWordsDisplayer::setWords(const QVector<QString> &vWords)
{
    if (vWords.isEmpty()) {
        clearWords();
        return;
    }
    m_words = vWords;
    // The layout takes the widget's geometry once, with the first words; it uses only the width
    // and height, not the position.
    if (!m_layout->isValid())
        m_layout->setGeometry(geometry());
    m_start = 0;
    m_layout->layoutPage(m_words, 0, true, m_slots);
    update();
}

void VelaWordsDisplayer::clearWords()
{
    m_words.clear();
    m_slots.clear();
    m_start = -1;
    update();
}

void VelaWordsDisplayer::nextPage()
{
    if (m_words.isEmpty() || m_slots.isEmpty() || m_start + m_slots.size() >= m_words.size())
        return;
    m_start += m_slots.size();
    m_layout->layoutPage(m_words, m_start, true, m_slots);
    update();
}

void VelaWordsDisplayer::previousPage()
{
    // Covers both the first page and the cleared state, where m_start is -1.
    if (m_words.isEmpty() || m_start - 1 < 0 || m_start - 1 >= m_words.size())
        return;
    m_layout->layoutPage(m_words, m_start - 1, false, m_slots);
    if (!m_slots.isEmpty()) {
        // The new page ends just before the old start: from start 5, three boxes give start 2 and
        // words 2 to 4.
        m_start -= m_slots.size();
        update();
    } else {
        m_start = -1;
    }
}

void VelaWordsDisplayer::firstPage()
{
    if (m_words.isEmpty())
        return;
    m_start = 0;
    m_layout->layoutPage(m_words, 0, true, m_slots);
    update();
}

void VelaWordsDisplayer::lastPage()
{
    if (m_words.isEmpty())
        return;
    m_layout->layoutPage(m_words, m_words.size() - 1, false, m_slots);
    if (!m_slots.isEmpty()) {
        m_start = m_words.size() - m_slots.size();
        update();
    } else {
        m_start = -1;
    }
}

void VelaWordsDisplayer::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    for (int j = 0; j < m_slots.size() && m_start >= 0; ++j) {
        if (!m_slots.at(j).isNull() && m_slots.at(j).contains(event->pos())) {
            emit wordSelected(m_words.at(m_start + j));
            // A receiver may replace the words and boxes during the signal, so the loop stops
            // here.
            break;
        }
    }
    // A left press between words is consumed too.
    event->accept();
}

void VelaWordsDisplayer::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (!m_background.isNull())
        p.drawPixmap(rect(), m_background);
    if (m_start < 0)
        return;
    p.setFont(m_font);
    for (int j = 0; j < m_slots.size() && m_start + j < m_words.size(); ++j) {
        if (!m_slots.at(j).isNull())
            p.drawText(m_slots.at(j), centredLine, m_words.at(m_start + j));
    }
}
