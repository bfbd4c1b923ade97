#include "input/velawordsdisplayer.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

namespace {
const int margin = 15;
const int spacing = 15;
}

VelaWordsDisplayer::VelaWordsDisplayer(QWidget *parent)
    : QWidget(parent)
    , m_background(QStringLiteral(":/key/words_area"))
{
    QFont f(QStringLiteral("DejaVu Sans"));
    if (m_background.height() / 2 > 0)
        f.setPixelSize(m_background.height() / 2);
    setFont(f);
}

int VelaWordsDisplayer::layoutFrom(int first)
{
    m_slots.clear();
    if (first < 0 || first >= m_words.size())
        return 0;
    const QFontMetrics fm(font());
    const int avail = width() - 2 * margin;
    int x = margin;
    for (int k = first; k < m_words.size(); ++k) {
        const int w = fm.horizontalAdvance(m_words.at(k)) + 10;
        if (x + w > margin + avail && k > first)
            break;
        m_slots.append(QRect(x, 3, qMin(w, avail), height() - 6));
        x += w + spacing;
    }
    return m_slots.size();
}

void VelaWordsDisplayer::setWords(const QVector<QString> &vWords)
{
    if (vWords.isEmpty()) {
        clearWords();
        return;
    }
    m_words = vWords;
    m_pageStarts.clear();
    firstPage();
}

void VelaWordsDisplayer::clearWords()
{
    m_words.clear();
    m_slots.clear();
    m_pageStarts.clear();
    m_start = -1;
    update();
}

void VelaWordsDisplayer::nextPage()
{
    if (m_words.isEmpty() || m_slots.isEmpty() || m_start + m_slots.size() >= m_words.size())
        return;
    m_pageStarts.append(m_start);
    m_start += m_slots.size();
    layoutFrom(m_start);
    update();
}

void VelaWordsDisplayer::previousPage()
{
    if (m_words.isEmpty() || m_pageStarts.isEmpty())
        return;
    m_start = m_pageStarts.takeLast();
    layoutFrom(m_start);
    update();
}

void VelaWordsDisplayer::firstPage()
{
    if (m_words.isEmpty())
        return;
    m_pageStarts.clear();
    m_start = 0;
    layoutFrom(0);
    update();
}

void VelaWordsDisplayer::lastPage()
{
    if (m_words.isEmpty())
        return;
    firstPage();
    while (!m_slots.isEmpty() && m_start + m_slots.size() < m_words.size())
        nextPage();
}

void VelaWordsDisplayer::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    for (int j = 0; j < m_slots.size(); ++j) {
        if (m_slots.at(j).contains(event->pos())) {
            emit wordSelected(m_words.at(m_start + j));
            break;
        }
    }
    event->accept();
}

void VelaWordsDisplayer::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (!m_background.isNull())
        p.drawPixmap(rect(), m_background);
    for (int j = 0; j < m_slots.size() && m_start >= 0; ++j)
        p.drawText(m_slots.at(j), Qt::AlignCenter | Qt::TextSingleLine, m_words.at(m_start + j));
}
