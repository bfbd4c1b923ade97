// The plain-text view: decoding, the line breaker, paging, locations, zoom
// and search.
#include "docview/text/qtextdocview.h"
#include "device/vela.h"
#include "power/velapowermanager.h"

#include <QFile>
#include <QFontMetricsF>
#include <QFileInfo>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QTextCodec>
#include <QTextLayout>
#include <QTimer>
#include <QTimerEvent>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace {

// The bytes read before the encoding is chosen, decoded per piece as the
// layout asks for text, and read and decoded per background turn.
const int headBytes = 64 * 1024;
const int decodeBytes = 64 * 1024;
const int backgroundBytes = 1024 * 1024;
// Pages laid out before the reader sees the document, and per background turn.
const int firstPages = 24;
const int pagesPerTick = 25;
// The page number goes out only every this many updates while laying out.
const int pageNumberEvery = 20;
const int textMargin = 5;
// Character widths are kept in this fraction of a pixel.
const int widthUnit = 64;

bool isQuote(ushort u)
{
    return u >= 0x2018 && u <= 0x201F;
}

} // namespace

QTextDocView::QTextDocView(QWidget *parent)
    : QDocView(parent)
    , m_font(QStringLiteral("DejaVu Sans"))
    , m_metrics(m_font)
{
    setupFont();
}

QTextDocView::~QTextDocView()
{
    m_layoutTimer.stop();
}

QString QTextDocView::type()
{
    return QStringLiteral("text");
}

QString QTextDocView::title()
{
    return QFileInfo(m_url.toLocalFile()).baseName();
}

QUrl QTextDocView::url()
{
    return m_url;
}

void QTextDocView::setUrl(const QUrl &url)
{
    m_url = url;
    emit stateChanged(Loading);
    m_layoutTimer.stop();
    m_lines.clear();
    m_layoutWidth = 0;
    m_page = 0;
    m_text.clear();
    m_length = 0;
    m_bytes = QByteArray();
    m_bytesRead = 0;
    m_decoder.reset();
    m_readDone = m_decoded = m_settled = true;
    m_spacingStale = false;
    m_file.close();
    m_file.setFileName(url.toLocalFile());
    m_fileSize = m_file.size();
    if (m_fileSize > MaxFileSize || !m_file.open(QIODevice::ReadOnly)) {
        m_file.close();
        emit stateChanged(Error);
        return;
    }
    m_readDone = false;
    m_bytes.reserve(int(m_fileSize));
    readTo(headBytes);

    // A file read whole is judged by all of its bytes; a longer one by its
    // start, and again by all of them once the background has read them.
    m_settled = m_readDone;
    startDecoding(m_readDone ? codecForBytes(m_bytes) : codecForStart(m_bytes));

    setupFont();
    if (isVisible())
        relayout();
    QTimer::singleShot(0, this, &QTextDocView::updateLoadState);
}

// Reads the file on to at least upTo bytes, or to its end. A file that
// grew past the size limit since it was opened is cut at the limit.
void QTextDocView::readTo(qint64 upTo)
{
    upTo = qMin(upTo, MaxFileSize);
    while (!m_readDone && m_bytes.size() < upTo) {
        const int have = m_bytes.size();
        qint64 got;
        if (have < m_fileSize) {
            const int want = int(qMin(upTo, m_fileSize) - have);
            m_bytes.resize(have + want);
            got = m_file.read(m_bytes.data() + have, want);
            m_bytes.resize(have + int(qMax<qint64>(got, 0)));
        } else {
            // At the size the file had when it was opened: its end, unless
            // it grew since.
            char more[4096];
            got = m_file.read(more, qMin<qint64>(sizeof more, upTo - have));
            if (got > 0)
                m_bytes.append(more, int(got));
        }
        m_bytesRead += qMax<qint64>(got, 0);
        if (got <= 0 || m_bytes.size() >= MaxFileSize) {
            m_readDone = true;
            m_file.close();
        }
    }
}

// Decodes from the start of the bytes with a codec: the start of the file
// at once, the rest as the layout or the background asks for it.
void QTextDocView::startDecoding(QTextCodec *codec)
{
    m_codec = codec;
    m_decoder.reset(codec->mibEnum() == 106 ? nullptr : codec->makeDecoder());
    m_text.clear();
    m_decodedFrom = 0;
    m_decoded = false;
    m_hasMarks = false;
    if (!m_decoder) {
        // UTF-8: a leading byte-order mark is dropped, and a second one
        // after it, as a decode of the whole file did.
        static const char bom[] = "\xEF\xBB\xBF";
        for (int i = 0; i < 2 && m_bytes.size() - m_decodedFrom >= 3
                        && std::memcmp(m_bytes.constData() + m_decodedFrom, bom, 3) == 0;
             ++i)
            m_decodedFrom += 3;
    }
    decodePiece(headBytes);
    // The decoder drops a leading mark itself; one more after it goes too.
    if (m_decoder && m_text.startsWith(QChar(0xFEFF))) {
        m_text.remove(0, 1);
        updateLength();
    }
    // Room for the whole text at the rate of the start, so that the text
    // is seldom moved while it grows.
    if (!m_decoded)
        m_text.reserve(int(qMin<qint64>(qint64(m_length) + m_length / 8, MaxFileSize)));
}

bool QTextDocView::hasMarks(const QChar *d, int n)
{
    for (int i = 0; i < n; ++i) {
        // No combining mark lies below U+0300: runs of four characters
        // below U+0100 are passed over at once.
        if ((i & 3) == 0 && i + 4 <= n) {
            quint64 word;
            std::memcpy(&word, d + i, sizeof word);
            if ((word & Q_UINT64_C(0xFF00FF00FF00FF00)) == 0) {
                i += 3;
                continue;
            }
        }
        if (d[i].unicode() >= 0x300 && d[i].category() == QChar::Mark_NonSpacing)
            return true;
    }
    return false;
}

// Decodes up to the given number of further bytes, reading them first as
// needed. UTF-8 pieces end before a character's lead byte, so each piece
// decodes as it would within the whole; the other codecs keep their state
// from piece to piece.
void QTextDocView::decodePiece(int bytes)
{
    if (m_decoded)
        return;
    // Four bytes more, so that a UTF-8 piece can end before a lead byte.
    readTo(qint64(m_decodedFrom) + bytes + 4);
    const char *p = m_bytes.constData();
    const int size = m_bytes.size();
    const int before = m_text.size();
    int end = int(qMin<qint64>(qint64(m_decodedFrom) + bytes, size));
    if (m_decoder) {
        m_text.append(m_decoder->toUnicode(p + m_decodedFrom, end - m_decodedFrom));
        m_decodedFrom = end;
    } else if (size - m_decodedFrom >= 3 && std::memcmp(p + m_decodedFrom, "\xEF\xBB\xBF", 3) == 0) {
        // The decoder drops a mark at the start of its input as a
        // byte-order mark: one inside the text is kept here.
        m_text.append(QChar(0xFEFF));
        m_decodedFrom += 3;
    } else {
        const int cut = end;
        while (end < size && end > m_decodedFrom && (uchar(p[end]) & 0xC0) == 0x80)
            --end;
        // Nothing but stray continuation bytes: each is a fault of its own
        // wherever the piece ends.
        if (end == m_decodedFrom)
            end = cut;
        m_text.append(QString::fromUtf8(p + m_decodedFrom, end - m_decodedFrom));
        m_decodedFrom = end;
    }
    if (!m_hasMarks && hasMarks(m_text.constData() + before, m_text.size() - before)) {
        m_hasMarks = true;
        m_spacingStale = true;
    }
    if (m_readDone && m_decodedFrom >= m_bytes.size()) {
        m_decoded = true;
        // The encoding check needs the bytes until it is done.
        if (m_settled) {
            m_bytes = QByteArray();
            m_decodedFrom = 0;
        }
    }
    updateLength();
}

// Decodes until the text holds at least upTo characters or all of them.
void QTextDocView::decodeTo(int upTo)
{
    while (m_text.size() < upTo && !m_decoded)
        decodePiece(decodeBytes);
}

// The text's length: exact once all is decoded, else the characters so far
// and the bytes still to come at the rate so far.
void QTextDocView::updateLength()
{
    if (m_decoded) {
        m_length = m_text.size();
        return;
    }
    const qint64 total = qMax<qint64>(m_readDone ? m_bytes.size() : m_fileSize, m_decodedFrom);
    const qint64 rest = total - m_decodedFrom;
    const qint64 estimate = m_text.size() + (m_decodedFrom > 0 ? rest * m_text.size() / m_decodedFrom : rest);
    m_length = int(qBound<qint64>(m_text.size(), estimate, INT_MAX));
}

// Once all of a longer file's bytes are read, the encoding chosen from its
// start is checked against all of them; another answer decodes the text
// again and lays it out anew, at the same reading place. True then.
bool QTextDocView::settleEncoding()
{
    if (m_settled)
        return false;
    readTo(MaxFileSize);
    m_settled = true;
    QTextCodec *codec = codecForBytes(m_bytes);
    if (codec->name() == m_codec->name()) {
        if (m_decoded) {
            m_bytes = QByteArray();
            m_decodedFrom = 0;
        }
        return false;
    }
    const bool laidOut = m_layoutWidth != 0;
    startDecoding(codec);
    setupFont();
    if (laidOut)
        relayout();
    update();
    return true;
}

// Marks found after the font was set up may need a taller line spacing:
// then the text is laid out anew, at the same reading place. True then.
bool QTextDocView::settleLineSpacing()
{
    if (!m_spacingStale)
        return false;
    m_spacingStale = false;
    const int spacing = m_lineSpacing;
    const int width = m_layoutWidth;
    setupFont();
    if (m_lineSpacing == spacing) {
        m_layoutWidth = width;
        return false;
    }
    if (width != 0)
        relayout();
    update();
    return true;
}

const QString &QTextDocView::text()
{
    settleEncoding();
    decodeTo(INT_MAX);
    return m_text;
}

void QTextDocView::updateLoadState()
{
    emit stateChanged(Loaded);
}

int QTextDocView::pageMode()
{
    return 3;
}

bool QTextDocView::isPageModeSupported(int mode)
{
    return mode == 3;
}

bool QTextDocView::setPageMode(int mode)
{
    return mode == 3;
}

double QTextDocView::fitScaleFactor(int fitMode)
{
    return fitMode == 1 ? 22.0 : 14.0;
}

int QTextDocView::autoFitMode()
{
    return 3;
}

void QTextDocView::setAutoFitMode(int fitMode)
{
    if (fitMode == 2 || fitMode == 3)
        setScaleFactor(14.0, 0, 0);
}

double QTextDocView::zoomStep()
{
    return 2.0;
}

double QTextDocView::scaleFactor()
{
    return m_scale;
}

double QTextDocView::maximumScaleFactor()
{
    return 36.0;
}

bool QTextDocView::setScaleFactor(double factor, double dx, double dy)
{
    // A point size below 1 is no font; such a factor is not taken.
    if (factor != m_scale && factor >= 1.0) {
        m_scale = factor;
        setupFont();
        relayout();
        update();
        emit scaleFactorChanged(factor);
    }
    return dx == 0 && dy == 0;
}

void QTextDocView::setupFont()
{
    m_spacingStale = false;
    m_font = QFont(QStringLiteral("DejaVu Sans"));
    m_font.setPointSize(qMax(1, int(m_scale)));
    m_metrics = QFontMetrics(m_font);
    // Advances in 1/64 pixel: whole pixels would add up a rounding error of
    // up to half a pixel per character over a line.
    const QFontMetricsF exact(m_font);
    const auto advance = [&exact](QChar c) { return qRound(exact.horizontalAdvance(c) * widthUnit); };
    for (int c = 0; c < 256; ++c)
        m_charWidths[c] = advance(QChar(c));
    m_charWidths['\n'] = 0;
    m_charWidths['\r'] = 0;
    for (int i = 0; i < 8; ++i)
        m_quoteWidths[i] = advance(QChar(0x2018 + i));
    m_ideographWidth = advance(QChar(0x4E00));

    m_lineSpacing = m_metrics.lineSpacing();
    if (m_hasMarks) {
        QFont thai(QStringLiteral("Thai"));
        thai.setPointSize(m_font.pointSize());
        m_lineSpacing = qMax(m_lineSpacing, QFontMetrics(thai).lineSpacing());
    }
    m_lineSpacing = qMax(1, m_lineSpacing);

    m_layoutWidth = 0;
    // At least one line per page: a page without lines never ends.
    m_linesPerPage = qMax(1, height() / m_lineSpacing);
}

void QTextDocView::resizeEvent(QResizeEvent *event)
{
    QDocView::resizeEvent(event);
    const int before = m_linesPerPage;
    m_linesPerPage = qMax(1, height() / m_lineSpacing);
    if (width() != m_layoutWidth) {
        relayout();
    } else if (m_linesPerPage != before) {
        // Same lines, regrouped into pages: keep the reading place.
        restorePosition();
        update();
    }
}

void QTextDocView::relayout()
{
    if (width() == m_layoutWidth)
        return;
    m_layoutWidth = width();
    m_pageCounter = 0;
    m_layoutTimer.stop();
    m_lines.clear();
    m_lines.reserve(qMax(16, m_length / 32));
    m_lines.append(0);

    bool more = true;
    for (int i = 0; i < firstPages && more; ++i)
        more = layoutPage();
    if (more)
        m_layoutTimer.start(0, this);
    else if (settleEncoding() || settleLineSpacing())
        return;   // laid out anew

    // While the page of the reading place is still to come, show the busy
    // text rather than a page from elsewhere in the document.
    if (m_position >= 0 && m_layoutTimer.isActive() && pageForPosition(m_position) < 0)
        m_page = -1;
    restorePosition();
}

void QTextDocView::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_layoutTimer.timerId()) {
        QDocView::timerEvent(event);
        return;
    }
    // The file is read and decoded ahead of the layout, a piece per turn,
    // so that the text's length is soon known and the encoding checked.
    if (!m_decoded)
        decodePiece(backgroundBytes);
    if ((m_readDone && settleEncoding()) || settleLineSpacing())
        return;   // laid out anew
    bool more = true;
    for (int i = 0; i < pagesPerTick && more; ++i)
        more = layoutPage();
    if (!more) {
        if (settleEncoding() || settleLineSpacing())
            return;
        m_layoutTimer.stop();
    }
    restorePosition();
}

bool QTextDocView::layoutPage()
{
    if (m_linesPerPage < 1)
        return true;
    const int textWidth = width() - 2 * textMargin;
    const int average = qMax(1, m_metrics.averageCharWidth());
    const int limit = qMax(1, 3 * (textWidth / average));
    for (int n = 0; n < m_linesPerPage; ++n) {
        const int s = m_lines.last();
        // A line looks at most limit characters ahead, and at the one after.
        decodeTo(int(qMin<qint64>(qint64(s) + limit + 1, INT_MAX)));
        if (s >= m_text.size())
            return false;
        m_lines.append(lineEnd(s, textWidth, limit));
    }
    return true;
}

bool QTextDocView::isWordChar(QChar c)
{
    return !c.isSpace() && !c.isPunct() && !isCjk(c);
}

// The end of the line that starts at start: simple lines are measured from
// the width tables; lines with tabs or characters the tables do not cover go
// through a text layout.
int QTextDocView::lineEnd(int start, int textWidth, int limit) const
{
    // The text is decoded at least to the character after the candidate.
    const QChar *d = m_text.constData();
    const int length = m_text.size();
    int end = start + qMin(limit, length - start);
    for (int i = start; i < end; ++i) {
        if (d[i].unicode() == '\n') {
            end = i + 1;
            break;
        }
    }

    bool complex = false;
    bool allPunct = true;
    for (int i = start; i < end; ++i) {
        const QChar c = d[i];
        const ushort u = c.unicode();
        if (u <= 0xFF) {
            if (u == '\t' || u == 0x9C)
                complex = true;
            if (allPunct && !c.isSpace() && !c.isPunct())
                allPunct = false;
        } else if (isCjk(c)) {
            // measured with the ideograph width
        } else {
            if (!isQuote(u))
                complex = true;
            if (!c.isSpace() && !c.isPunct())
                allPunct = false;
        }
        // A line that opens with a bullet or a dash is no line of
        // punctuation: look on until a letter says so.
        if (complex && !allPunct)
            break;
    }
    if (complex)
        return complexLineEnd(start, end, textWidth, allPunct);

    const qint64 available = qint64(textWidth) * widthUnit;
    qint64 sum = 0;
    int b = start;
    for (; b < end; ++b) {
        const ushort u = d[b].unicode();
        const int w = u <= 0xFF ? m_charWidths[u] : isQuote(u) ? m_quoteWidths[u - 0x2018] : m_ideographWidth;
        if (sum + w > available)
            break;
        sum += w;
    }
    // Do not cut a word: break before it, unless it began the line.
    if (b < length && b > start && isWordChar(d[b]) && isWordChar(d[b - 1])) {
        int w = b;
        while (w > start && isWordChar(d[w - 1]))
            --w;
        if (w > start)
            b = w;
    }
    // The blanks a line breaks at stay at its end, where they show nothing,
    // so the next line starts with its word.
    while (b > start && b < end && d[b].unicode() == ' ')
        ++b;
    // A line holds at least one character, however narrow the view.
    return qMax(b, start + 1);
}

int QTextDocView::complexLineEnd(int start, int end, int textWidth, bool wrapAnywhere) const
{
    QTextLayout layout(m_text.mid(start, end - start), m_font);
    QTextOption option;
    option.setWrapMode(wrapAnywhere ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTabStopDistance(4 * m_metrics.horizontalAdvance(QLatin1Char(' ')));
    layout.setTextOption(option);
    layout.beginLayout();
    int n = 0;
    QTextLine line = layout.createLine();
    if (line.isValid()) {
        line.setLineWidth(qMax(1, textWidth));
        n = line.textLength();
    }
    layout.endLayout();
    return start + qBound(1, n, end - start);
}

void QTextDocView::restorePosition()
{
    if (m_position >= 0) {
        const int page = pageForPosition(m_position);
        if (page >= 0) {
            m_page = page;
            update();
        }
    }
    updatePageNumber();
}

// The line that holds a character offset, -1 when it is not laid out. The
// entry after the last laid-out line is where layout continues (or the end
// of the text), not a line of its own.
int QTextDocView::lineForPosition(int pos) const
{
    if (m_lines.isEmpty())
        return -1;
    if (pos == 0 && m_decoded && m_text.isEmpty())
        return 0;
    if (pos < 0 || pos >= m_text.size() || pos >= m_lines.last())
        return -1;
    const auto it = std::upper_bound(m_lines.constBegin(), m_lines.constEnd(), pos);
    return int(it - m_lines.constBegin()) - 1;
}

int QTextDocView::pageForPosition(int pos) const
{
    const int line = lineForPosition(pos);
    return line < 0 ? -1 : line / m_linesPerPage;
}

int QTextDocView::firstOffset(int page) const
{
    const qint64 index = qint64(page) * m_linesPerPage;
    return page >= 0 && index < m_lines.size() ? m_lines.at(int(index)) : -1;
}

// A line can be drawn once its end is known: every entry but the last one,
// and the last one (the empty end line) once the layout is complete.
bool QTextDocView::isLineLaidOut(int line) const
{
    if (line < 0 || line >= m_lines.size())
        return false;
    return line < m_lines.size() - 1 || !m_layoutTimer.isActive();
}

QString QTextDocView::lineText(int line) const
{
    const int start = m_lines.at(line);
    int end = line + 1 < m_lines.size() ? m_lines.at(line + 1) : m_text.size();
    while (end > start && (m_text.at(end - 1) == QLatin1Char('\n') || m_text.at(end - 1) == QLatin1Char('\r')))
        --end;
    return m_text.mid(start, end - start);
}

int QTextDocView::lineTop() const
{
    return (height() - m_linesPerPage * m_lineSpacing) / 2;
}

void QTextDocView::updatePageNumber()
{
    VelaPowerManager::delayOpMode(110);
    const int count = pageCount();
    if (m_layoutTimer.isActive()) {
        if (m_pageCounter++ % pageNumberEvery != 0)
            return;
        Vela::setScreenUpdateMode(0, true);
    } else if (m_page >= count) {
        m_page = qMax(count - 1, 0);
        update();
    }
    int p = qMin(m_page, count - 1);
    if (p < 1)
        p = 0;
    emit pageNumberChanged(p, p, count);
}

int QTextDocView::pageCount()
{
    return (m_lines.size() + m_linesPerPage - 1) / m_linesPerPage;
}

int QTextDocView::pageNumberForScreen(int *last)
{
    const int p = m_page < 1 ? 0 : m_page;
    if (last)
        *last = p;
    return p;
}

bool QTextDocView::nextScreen()
{
    if (m_page < 0)
        return false;
    if (!m_layoutTimer.isActive() && m_page + 1 >= pageCount())
        return false;
    ++m_page;
    m_position = firstOffset(m_page);
    updatePageNumber();
    update();
    return true;
}

bool QTextDocView::previousScreen()
{
    if (m_page <= 0)
        return false;
    --m_page;
    m_position = firstOffset(m_page);
    updatePageNumber();
    update();
    return true;
}

bool QTextDocView::gotoPage(int pos)
{
    if (m_layoutTimer.isActive())
        m_page = qMax(pos, 0);
    else
        m_page = qMax(0, qMin(pos, pageCount() - 1));
    m_position = firstOffset(m_page);
    updatePageNumber();
    update();
    return true;
}

void QTextDocView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), Qt::white);
    painter.setFont(m_font);
    painter.setPen(Qt::black);
    const qint64 first = qint64(m_page) * m_linesPerPage;
    if (m_page < 0 || first > INT_MAX || !isLineLaidOut(int(first))) {
        painter.drawText(rect().adjusted(textMargin, textMargin, -textMargin, -textMargin), Qt::AlignCenter,
                         tr("Calculate Page Numbers..."));
        return;
    }
    QTextOption option(Qt::AlignLeft | Qt::AlignVCenter);
    option.setWrapMode(QTextOption::NoWrap);
    option.setTabStopDistance(4 * m_metrics.horizontalAdvance(QLatin1Char(' ')));
    const int textWidth = width() - 2 * textMargin;
    int top = lineTop();
    for (int k = 0; k < m_linesPerPage; ++k, top += m_lineSpacing) {
        const int line = int(first) + k;
        if (!isLineLaidOut(line))
            break;
        painter.drawText(QRectF(textMargin, top, textWidth, m_lineSpacing), lineText(line), option);
    }
    paintOverlay(&painter, rect(), event->rect());
}

bool QTextDocView::renderThumbnail(QPaintDevice *device)
{
    if (!device)
        return false;
    const QPixmap picture = grab();
    if (picture.isNull() || device->width() <= 0 || device->height() <= 0)
        return true;
    const double s = qMin(double(device->width()) / picture.width(), double(device->height()) / picture.height());
    QRect target(0, 0, int(picture.width() * s), int(picture.height() * s));
    target.moveCenter(QPoint(device->width() / 2, device->height() / 2));
    QPainter painter(device);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(target, picture);
    return true;
}

// The offset a saved place must name: the first character of the page
// shown, or, while a jump still waits for its page, the place it goes to.
int QTextDocView::currentOffset() const
{
    if (m_jump >= 0)
        return m_jump >= m_length ? qMax(m_length - 1, 0) : int(m_jump);
    if (m_page < 0)
        return qMax(m_position, 0);
    return qMax(firstOffset(m_page), 0);
}

DocLocation *QTextDocView::bookmark()
{
    // The offset's share of the whole text needs the whole text's length.
    decodeTo(INT_MAX);
    const int p = currentOffset();
    auto *location = new DocLocation;
    location->page = m_page;
    location->pos = double(p) / qMax(m_length, 1);
    location->bookmark = QStringLiteral("pos=%1").arg(p);
    const QString excerpt = m_length - p > 200 ? m_text.mid(p, 200) + tr(" ...") : m_text.mid(p);
    location->text = excerpt.simplified();
    return location;
}

void QTextDocView::gotoBookmark(const QString &location)
{
    if (!location.startsWith(QLatin1String("pos=")))
        return;
    bool ok = false;
    const double value = location.mid(4).toDouble(&ok);
    m_jump = ok && !std::isnan(value) ? value : 0.0;
    QTimer::singleShot(0, this, &QTextDocView::jumpToPosition);
}

void QTextDocView::jumpToPosition()
{
    if (m_jump < 0)
        return;
    // A file that shrank since the location was saved: show its last page
    // rather than waiting for a page that never comes. The text is decoded
    // as far as the place first, to know whether the text reaches it.
    decodeTo(m_jump >= INT_MAX - 1 ? INT_MAX : int(m_jump) + 1);
    const int length = m_length;
    m_position = m_jump >= length ? qMax(length - 1, 0) : int(m_jump);
    m_page = -1;
    m_jump = -1.0;
    restorePosition();
}

void QTextDocView::positionForScreen(double *start, double *end)
{
    double s = 0.0, e = 0.0;
    const qint64 i = qint64(m_page) * m_linesPerPage;
    if (m_page >= 0 && m_length > 0 && i < m_lines.size()) {
        const double length = m_length;
        s = m_lines.at(int(i)) / length;
        e = (m_lines.at(int(qMin<qint64>(i + m_linesPerPage, m_lines.size() - 1))) - 1) / length;
    }
    if (start)
        *start = s;
    if (end)
        *end = e;
}

QString QTextDocView::pageText(int first, int last)
{
    if (first == 0 && last == -1)
        return text();
    if (m_lines.isEmpty())
        return QString();
    const qint64 top = m_lines.size() - 1;
    if (first == -1 && last == -1) {
        // The current page; none while a jump waits for its page.
        if (m_page < 0)
            return QString();
        first = last = m_page;
    } else if (last == -1) {
        last = INT_MAX - 1;   // to the end
    }
    const int a = int(qBound<qint64>(0, qint64(first) * m_linesPerPage, top));
    const int b = int(qBound<qint64>(0, (qint64(last) + 1) * m_linesPerPage, top));
    if (b <= a)
        return QString();
    return m_text.mid(m_lines.at(a), m_lines.at(b) - m_lines.at(a));
}

QString QTextDocView::wordAt(QPoint pos)
{
    if (m_page < 0 || !rect().contains(pos))
        return QString();
    const qint64 line = (pos.y() - lineTop()) / m_lineSpacing + qint64(m_linesPerPage) * m_page;
    if (line > INT_MAX || !isLineLaidOut(int(line)))
        return QString();
    const QString text = lineText(int(line));
    QTextLayout layout(text, m_font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTabStopDistance(4 * m_metrics.horizontalAdvance(QLatin1Char(' ')));
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine textLine = layout.createLine();
    int cursor = 0;
    if (textLine.isValid()) {
        textLine.setLineWidth(width());
        cursor = textLine.xToCursor(pos.x() - textMargin);
    }
    layout.endLayout();
    return wordAtPosition(text, cursor);
}

QDocView::SearchResult *QTextDocView::search(const QString &text, const QString &markup, bool wholeWord)
{
    return new QTextSearchResult(this, text, markup, wholeWord);
}

QTextSearchResult::QTextSearchResult(QTextDocView *view, const QString &text, const QString &markup, bool wholeWord)
    : m_text(text)
    , m_markup(markup)
    , m_wholeWord(wholeWord)
    , m_view(view)
{
}

QTextSearchResult::~QTextSearchResult()
{
    delete m_kept;
}

bool QTextSearchResult::hasNext()
{
    return find() != nullptr;
}

DocLocation *QTextSearchResult::next()
{
    DocLocation *hit = find();
    m_kept = nullptr;
    return hit;
}

DocLocation *QTextSearchResult::find()
{
    if (m_kept)
        return m_kept;
    // An empty search text would match at the same place for ever.
    if (!m_view || m_text.isEmpty() || m_start < 0)
        return nullptr;
    const QString &doc = m_view->text();
    const int n = m_text.size();
    int p;
    for (;;) {
        p = doc.indexOf(m_text, m_start, Qt::CaseInsensitive);
        if (p < 0) {
            m_start = -1;   // no further hits
            return nullptr;
        }
        if (m_wholeWord) {
            const bool before = p > 0 && QTextDocView::isWordChar(doc.at(p - 1));
            const bool after = p + n < doc.size() && QTextDocView::isWordChar(doc.at(p + n));
            if (before || after) {
                m_start = p + 1;
                continue;
            }
        }
        break;
    }

    // The excerpt is rich text when a markup frames the hit: the document's
    // own text must then not be read as markup.
    const bool rich = !m_markup.isEmpty();
    auto plain = [rich](const QString &s) { return rich ? s.toHtmlEscaped() : s; };
    QString excerpt;
    if (p > 0) {
        const int from = qMax(0, p - 10);
        excerpt = QTextDocView::tr(" ...") + plain(doc.mid(from, p - from));
    }
    if (rich)
        excerpt += QString(m_markup).replace(QLatin1String("%1"), m_text.toHtmlEscaped());
    else
        excerpt += m_text;
    if (p + n < doc.size())
        excerpt += plain(doc.mid(p + n, 40)) + QTextDocView::tr(" ...");

    auto *hit = new DocLocation;
    hit->page = m_view->pageForPosition(p);
    hit->pos = double(p) / qMax(doc.size(), 1);
    hit->bookmark = QStringLiteral("pos=%1").arg(p);
    hit->text = excerpt.simplified();
    m_start = p + n;
    m_kept = hit;
    return hit;
}
