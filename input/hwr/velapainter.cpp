/*
 * Turns pen movement into ink on an image and into a word buffer that describes one character. A
 * press opens a stroke, moves extend it, and a release closes it and starts the single-shot timer.
 * A new press stops the timer, so strokes collect until the pen rests. The timer then wipes the
 * ink, emits the buffer and empties it. Clearing the image alone leaves the recorded strokes in
 * place.
 */
#include "input/hwr/velapainter.h"

#include "device/vela.h"
#include "device/velanode.h"
#include "device/velaprocess.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMouseEvent>
#include <QPainter>

#include <fcntl.h>

namespace {

// The touch-panel tool and how long the canvas waits for it at most.
const char *const PanelTool = "/usr/local/sbin/panelfw";
const int PanelToolLimitMs = 3000;

void setPollingTime(int ms)
{
    // Polling time of the touch panel; the tool's result is not needed.
    VelaProcess::run(QString::fromLatin1(PanelTool), {QStringLiteral("2"), QString::number(ms)},
                     PanelToolLimitMs);
}

struct PanelUpdate
{
    qint32 waveform;
    qint32 mode;
    qint32 x;
    qint32 y;
    qint32 w;
    qint32 h;
    qint32 reserved;
};

} // namespace

void update_panel(int cmd, int a, int b, int x, int y, int w, int h)
{
    qDebug("HWR: in update_panel");
    // Event handlers may run here before the request goes out, so a caller must have its own state
    // settled before the call, as update_epd() does.
    if (QCoreApplication::instance() && QCoreApplication::hasPendingEvents())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 1000);
    // Shifts a rectangle that sticks out back onto the 1024 by 768 panel without changing its
    // size: x = 1000 with w = 100 becomes 924.
    int cx = qMax(0, x);
    if (cx + w >= 1024)
        cx = 1024 - w;
    int cy = qMax(0, y);
    if (cy + h >= 768)
        cy = 768 - h;
    VelaNode node;
    if (!node.open(QStringLiteral("/dev/fb/0"), O_RDWR))
        return;
    PanelUpdate r = {b, 0, 0, 0, 0, 0, 0};
    switch (cmd) {
    case 100:
        r = {b, 0, 0, 0, 1023, 767, 0};
        node.requestData(0x40044665, &r);
        break;
    case 101:
        r = {b, a, cx, cy, w, h, 0};
        node.requestData(0x40044665, &r);
        break;
    case 102:
        node.request(0x4666);
        break;
    case 111: {
        qint32 table = 15;
        node.requestData(0x40044671, &table);
        break;
    }
    case 201:
        r = {b, 0, cx, cy, w, h, 0};
        node.requestData(0x40044665, &r);
        break;
    case 202:
        r = {b, 1, cx, cy, w, h, 0};
        node.requestData(0x40044665, &r);
        break;
    default:
        break;
    }
}

void update_panel_full()
{
    update_panel(101, 0, 0, 0, 0, 1024, 768);
}

VelaPainter::VelaPainter(QWidget *parent)
    : QWidget(parent)
    , m_pen(Qt::black, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin)
    , m_buffer(new WORD[BufferWords])
{
    qRegisterMetaType<HWRStroke>("HWRStroke");
    setAttribute(Qt::WA_StaticContents);
    m_image = QImage(1, 1, QImage::Format_RGB32);
    m_image.fill(0xFFFFFFFF);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &VelaPainter::setStrokes);
    std::fill(m_buffer, m_buffer + BufferWords, WORD(0));
    emptyBuffer();
}

VelaPainter::~VelaPainter()
{
    m_timer.stop();
    // The base destructor cannot reach this class's hideEvent(), so its two mode calls are
    // repeated here for a canvas destroyed while visible.
    Vela::setScreenUpdateMode(-2, false);
    Vela::setScreenUpdateMode(0, true);
    delete[] m_buffer;
}

// Word 0 counts the strokes, and each stroke is a count word followed by x, y pairs. Zeroing words
// 0 and 1 is enough, since mouseReleaseEvent() zeroes the count word of the stroke that follows.
void VelaPainter::emptyBuffer()
{
    m_writeIndex = 1;
    m_countIndex = 1;
    m_buffer[0] = 0;
    m_buffer[1] = 0;
}

void VelaPainter::appendPoint(const QPoint &p)
{
    m_buffer[m_writeIndex] = WORD(p.x());
    m_buffer[m_writeIndex + 1] = WORD(p.y());
    ++m_buffer[m_countIndex];
    m_writeIndex += 2;
    m_lastRecorded = p;
}

void VelaPainter::drawLineTo(const QPoint &p)
{
    {
        QPainter painter(&m_image);
        painter.setPen(m_pen);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.drawLine(m_lastPoint, p);
    }
    const int grow = 3;   // half the pen width plus 2
    const QRect r = QRect(m_lastPoint, p).normalized().adjusted(-grow, -grow, grow, grow);
    update(r);
    if (m_pending) {
        m_pendingRect = m_pendingRect.united(r);
    } else {
        m_pendingRect = r;
        m_pending = true;
    }
    m_lastPoint = p;
}

void VelaPainter::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    Vela::setScreenUpdateMode(4, false);
    m_lastPoint = event->pos();
    m_stroke.count = 0;
    m_timer.stop();
    // Room for the count word, one point and the closing count word.
    m_recording = m_countIndex + 3 < BufferWords;
    if (m_recording) {
        m_writeIndex = m_countIndex + 1;
        appendPoint(event->pos());
    }
    m_penDown = true;
}

void VelaPainter::mouseMoveEvent(QMouseEvent *event)
{
    if ((event->modifiers() & Qt::MetaModifier) || !(event->buttons() & Qt::LeftButton) || !m_penDown)
        return;
    const QPoint p = event->pos();
    m_penPoint = p;
    if (m_recording && pointFits()) {
        // Measured from the last recorded point, not the last drawn one, so slow movement adds up.
        // After (100, 100), a move to (104, 103) is only drawn, and one to (105, 103) is recorded.
        const QPoint d = p - m_lastRecorded;
        if (qAbs(d.x()) >= ThinningPx || qAbs(d.y()) >= ThinningPx)
            appendPoint(p);
    }
    drawLineTo(p);
}

void VelaPainter::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_penDown)
        return;
    m_timer.stop();
    drawLineTo(event->pos());
    m_penDown = false;
    if (m_recording) {
        // The end point skips the thinning, so a tap is recorded as two equal points.
        if (pointFits())
            appendPoint(event->pos());
    } else if (m_countIndex + 1 < BufferWords) {
        // A stroke begun on a full buffer: counted with no points.
        m_writeIndex = m_countIndex + 1;
    } else {
        m_timer.start(m_delayMs);
        return;
    }
    // This zero is the count word of the next stroke and ends the list if none comes. A first
    // stroke of two points fills words 2 to 5, so the zero goes to word 6 and m_countIndex becomes
    // 6.
    m_buffer[m_writeIndex] = 0;
    ++m_buffer[0];
    m_countIndex = m_writeIndex;
    m_recording = false;
    m_timer.start(m_delayMs);
}

void VelaPainter::setStrokes()
{
    m_timer.stop();
    clearImage();
    // m_ghostCycle runs 0, 1, 2, so every third character gets refreshScreen(1) and the others
    // refreshScreen(0).
    if (m_ghostCycle < 2) {
        ++m_ghostCycle;
        Vela::refreshScreen(0);
    } else {
        m_ghostCycle = 0;
        Vela::refreshScreen(1);
    }
    // The buffer is emptied as soon as the signal returns, so a receiver must be done with it by
    // then; over a queued connection it would find no strokes.
    emit sendStrokes(m_buffer);
    emptyBuffer();
}

void VelaPainter::clearImage()
{
    Vela::setScreenUpdateMode(0, false);
    m_image.fill(0xFFFFFFFF);
    update();
    Vela::setScreenUpdateMode(-2, false);
}

void VelaPainter::update_epd()
{
    if (!m_pending || !m_epdEnabled)
        return;
    // Cleared, and the rectangle copied, before the call, since update_panel() can run event
    // handlers; ink drawn meanwhile then starts a new pending rectangle.
    m_pending = false;
    const QRect r = m_pendingRect;
    update_panel(101, 4, 0, r.left(), r.top(), r.width(), r.height());
}

void VelaPainter::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), m_image);
}

void VelaPainter::resizeEvent(QResizeEvent *event)
{
    // The image grows but never shrinks, so ink survives a smaller size. From 1 × 1, a 600 × 240
    // canvas gets 728 × 368, and the spare 128 pixels save a copy on small growth.
    if (width() > m_image.width() || height() > m_image.height()) {
        const int w = qMax(width() + 128, m_image.width());
        const int h = qMax(height() + 128, m_image.height());
        QImage bigger(w, h, QImage::Format_RGB32);
        bigger.fill(0xFFFFFFFF);
        QPainter painter(&bigger);
        painter.drawImage(QPoint(0, 0), m_image);
        painter.end();
        m_image = bigger;
        update();
    }
    QWidget::resizeEvent(event);
}

void VelaPainter::showEvent(QShowEvent *event)
{
    qDebug("set auto refresh false");
    Vela::refreshScreen(0);
    setPollingTime(50);
    QWidget::showEvent(event);
}

void VelaPainter::hideEvent(QHideEvent *event)
{
    qDebug("set auto refresh true");
    Vela::refreshScreen(1);
    Vela::setScreenUpdateMode(-2, false);
    Vela::setScreenUpdateMode(0, true);
    setPollingTime(20);
    QWidget::hideEvent(event);
}
