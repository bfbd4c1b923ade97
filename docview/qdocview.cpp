// The document-view base: note indicators, defaults of the optional
// operations and the word rule shared by the views.
#include "docview/qdocview.h"
#include "device/vela.h"

#include <QPainter>
#include <QPixmap>

namespace {

// How far the halo around a marker's strokes reaches.
const int MarkerHalo = 3;

} // namespace

QDocView::QDocView(QWidget *parent)
    : QWidget(parent)
{
    m_noteIndicator = new QPixmap(QStringLiteral(":/reader/ind-note"));
    const int h = m_noteIndicator->height();
    m_noteMargin = h / 3;
    m_noteFont = QFont(QStringLiteral("DejaVu Sans"));
    // Without the picture there is no indicator to number.
    m_noteFont.setPixelSize(qMax(1, h / 3));
}

QDocView::~QDocView()
{
    delete m_noteIndicator;
}

QSize QDocView::sizeHint() const
{
    return QSize(Vela::screenWidth(), Vela::screenHeight());
}

DocMetaData *QDocView::metaData()
{
    return nullptr;
}

QList<int> QDocView::notes()
{
    return m_noteIds;
}

void QDocView::setNotes(const QList<int> &ids)
{
    m_noteIds = ids;
    update();
}

void QDocView::clearNotes()
{
    m_noteIds.clear();
    update();
}

void QDocView::drawMarker(QPainter *painter, const QRect &target, const QPixmap &picture)
{
    if (!painter || picture.isNull())
        return;
    // The strokes: dark pixels, their darkness as their cover.
    const QImage source = picture.toImage().convertToFormat(QImage::Format_Grayscale8);
    QImage strokes(source.size(), QImage::Format_ARGB32_Premultiplied);
    QImage halo(source.size(), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < source.height(); ++y) {
        const uchar *in = source.constScanLine(y);
        QRgb *out = reinterpret_cast<QRgb *>(strokes.scanLine(y));
        QRgb *white = reinterpret_cast<QRgb *>(halo.scanLine(y));
        for (int x = 0; x < source.width(); ++x) {
            const int cover = in[x] < 224 ? 255 - in[x] : 0;
            out[x] = qPremultiply(qRgba(0x20, 0x20, 0x20, cover));
            white[x] = qPremultiply(qRgba(255, 255, 255, cover ? 255 : 0));
        }
    }
    painter->save();
    const QRect box(QPoint(0, 0), picture.size());
    QRect at = box;
    at.moveCenter(target.center());
    const int r = MarkerHalo;
    for (int dy = -r; dy <= r; ++dy) {
        for (int dx = -r; dx <= r; ++dx) {
            if (dx * dx + dy * dy <= r * r)
                painter->drawImage(at.translated(dx, dy), halo);
        }
    }
    painter->drawImage(at, strokes);
    painter->restore();
}

void QDocView::paintOverlay(QPainter *painter, const QRect &viewRect, const QRect &exposedRect)
{
    if (m_noteIds.isEmpty() || !painter)
        return;
    const int m = m_noteMargin;
    const int w = m_noteIndicator->width();
    const int h = m_noteIndicator->height();
    QRect r(m, m, w, h);
    painter->save();
    painter->setFont(m_noteFont);
    painter->setPen(Qt::black);
    // The indicators stand where the page's first lines begin (the text
    // views keep a margin of a few pixels only), so they only add ink:
    // each pixel keeps the darker of the page and the indicator. The
    // picture's white and the room around its strokes leave the letters
    // under it as they are, and no word is cut short by the mark.
    painter->setCompositionMode(QPainter::CompositionMode_Darken);
    for (int id : qAsConst(m_noteIds)) {
        if (r.intersects(exposedRect)) {
            painter->drawPixmap(r, *m_noteIndicator);
            const int bandTop = r.top() + h / 2;
            const int bandBottom = bandTop + (r.bottom() - bandTop + 1) / 2 - 1;
            painter->drawText(QRect(QPoint(r.left(), bandTop), QPoint(r.right(), bandBottom)),
                              Qt::AlignHCenter | Qt::AlignVCenter, QString::number(id));
        }
        r.moveTop(r.bottom() + m + 1);
        if (viewRect.contains(r))
            continue;
        r = QRect(r.right() + m, m, w, h);
        if (!viewRect.contains(r))
            break;
    }
    painter->restore();
}

int QDocView::noteAt(QPoint pos)
{
    const int m = m_noteMargin;
    const int w = m_noteIndicator->width();
    const int h = m_noteIndicator->height();
    const QRect view = rect();
    QRect r(m, m, w, h);
    for (int id : qAsConst(m_noteIds)) {
        if (r.adjusted(-m / 2, -m / 2, m / 2, m / 2).contains(pos))
            return id;
        r.moveTop(r.bottom() + m + 1);
        if (!view.contains(r))
            r = QRect(r.right() + m, m, w, h);
    }
    return 0;
}

QString QDocView::wordAt(QPoint)
{
    return QString();
}

QDocView::TableOfContent *QDocView::tableOfContents()
{
    return nullptr;
}

bool QDocView::hasTableOfContents()
{
    TableOfContent *contents = tableOfContents();
    const bool has = contents != nullptr;
    delete contents;
    return has;
}

bool QDocView::isCounting()
{
    return false;
}

bool QDocView::isReflowable()
{
    return false;
}

bool QDocView::isVerticalText()
{
    return false;
}

bool QDocView::setVerticalText(bool)
{
    return false;
}

bool QDocView::isHighlightSupported()
{
    return false;
}

int QDocView::selectText(int, QPoint)
{
    return -1;
}

QStringList QDocView::highlights()
{
    return QStringList();
}

void QDocView::setHighlights(const QStringList &)
{
}

int QDocView::highlightCount()
{
    return 0;
}

int QDocView::highlightAt(QPoint)
{
    return -1;
}

void QDocView::removeHighlight(int)
{
}

void QDocView::clearHighlights()
{
}

DocLocation *QDocView::highlight(int)
{
    return nullptr;
}

void QDocView::setDictionaryMode(bool on)
{
    m_dictionaryMode = on;
}

bool QDocView::goBack()
{
    return false;
}

bool QDocView::goForward()
{
    return false;
}

bool QDocView::isCjk(QChar c)
{
    const ushort u = c.unicode();
    return (u >= 0xF900 && u <= 0xFAFF) || (u >= 0x3000 && u <= 0x9FFF) || (u >= 0xFF00 && u <= 0xFF5E);
}

namespace {

bool isSpaceOrPunct(QChar c)
{
    return c.isSpace() || (c.isPunct() && c != QLatin1Char('-'));
}

} // namespace

QString QDocView::wordAtPosition(const QString &text, int pos)
{
    pos = qBound(0, pos, text.size());
    int start = pos;
    while (start > 0) {
        const QChar c = text.at(start - 1);
        if (isSpaceOrPunct(c) || isCjk(c))
            break;
        --start;
    }
    int end = pos;
    if (end < text.size() && isCjk(text.at(end)) && !isSpaceOrPunct(text.at(end)))
        ++end;   // the CJK character under the point joins its neighbours
    while (end < text.size()) {
        const QChar c = text.at(end);
        if (isSpaceOrPunct(c) || isCjk(c))
            break;
        ++end;
    }
    return text.mid(start, end - start);
}
