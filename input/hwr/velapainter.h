#ifndef VELAPAINTER_H
#define VELAPAINTER_H

#include "input/hwr/hwrstroke.h"

#include <QImage>
#include <QPen>
#include <QPoint>
#include <QRect>
#include <QTimer>
#include <QWidget>

// Sends a panel request on the panel device "/dev/fb/0": cmd 100 a full
// refresh, 101 and 201/202 a partial one of (x, y, w, h) with the waveform
// a, 102 a flush, 111 the waveform table; other commands send nothing.
void update_panel(int cmd, int a, int b, int x, int y, int w, int h);
// A waveform-0 request for the whole panel.
void update_panel_full();

// The handwriting canvas: draws the ink, records the strokes of one
// character in a buffer of 16-bit words and, when the pen has stayed up for
// the character delay, hands the buffer over by sendStrokes().
class VelaPainter : public QWidget
{
    Q_OBJECT

public:
    enum { BufferWords = 16384, DefaultDelayMs = 1500, ThinningPx = 5 };

    explicit VelaPainter(QWidget *parent = nullptr);
    ~VelaPainter() override;

    // How long the pen must stay up before the character is complete.
    void setCharacterDelay(int ms) { m_delayMs = ms; }
    int characterDelay() const { return m_delayMs; }
    bool isWaiting() const { return m_timer.isActive(); }
    void stopStrokeTimer() { m_timer.stop(); }

    // The stroke buffer and its indexes, for inspection.
    const WORD *strokeBuffer() const { return m_buffer; }
    int writeIndex() const { return m_writeIndex; }
    int countIndex() const { return m_countIndex; }
    const QImage &inkImage() const { return m_image; }

signals:
    void addStroke(HWRStroke stroke);
    void sendStrokes(WORD *strokes);

public slots:
    void clearImage();
    void update_epd();

private slots:
    void setStrokes();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void appendPoint(const QPoint &p);
    bool pointFits() const { return m_writeIndex + 2 < BufferWords; }
    void drawLineTo(const QPoint &p);
    void emptyBuffer();

    QImage m_image;
    QPen m_pen;
    QPoint m_lastPoint;       // last drawing point
    QPoint m_penPoint;        // current pen point
    bool m_penDown = false;
    bool m_recording = false; // the current stroke has its own count word
    QPoint m_lastRecorded;
    QTimer m_timer;
    WORD *m_buffer;
    int m_writeIndex = 1;
    int m_countIndex = 1;
    int m_ghostCycle = 0;
    HWRStroke m_stroke;
    QRect m_pendingRect;
    bool m_pending = false;
    bool m_epdEnabled = true;
    int m_delayMs = DefaultDelayMs;
};

#endif
