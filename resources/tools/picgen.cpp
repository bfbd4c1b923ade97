// Draws the system's pictures from the lists in resources/pictures and
// writes them with a resource collection file for rcc.
//
// List lines: <resource path> <width> <height> <kind>[@<group>] [<caption ...>]
// Blank lines and lines starting with '#' are skipped. The resource path is
// taken as written (blanks are written as "%20" in the list and may be kept
// in the name; case is kept). Captions of the pictures of one group (the
// entries of one menu) are all drawn at one size: the largest at which each
// of them fits its picture, wrapped between words where it needs to. Kinds:
//   frame     framed button, caption centred
//   frame-off framed button in grey: an entry that is not available now
//   button    filled dark button, caption in white
//   panel     framed panel with a title strip and the caption
//   icon      line icon: a symbol chosen by the caption (see drawSymbol)
//   level     bar gauge: caption "<n>/<max>" filled cells (battery, antenna)
//   fill      plain grey: caption is the grey value 0-255
//   text      caption only, black on white
//   digit     one large bold character (a digit, "/" or ":"), black on white
//   digithl   the same, white on a dark box (the selected digit)
//   picture   a full screen picture: frame, caption large in the middle
//
// With --captions FILE before OUTDIR the pictures of one language are made:
// FILE holds lines "<caption><TAB><translated caption>" ("\n" for a line
// break); every picture that draws its caption as text and has a
// translation is drawn with it, and only those pictures are written (the
// language's bundle; the others come from the general one). Groups are sized
// with their translated captions.
//
// With --c-source OUTFILE LIST... the pictures are written instead as C
// arrays of 4-bit grey pixels (two a byte, the low nibble the left pixel),
// named by the list's first field. Extra kinds for them:
//   calsheet  framed sheet: heading, a crossed-out circle over a hand and a
//             mains plug, a line at the bottom ("heading\nbottom line")
//   caldone   underlined heading, an 80 x 80 frame at 80, 60 holding the
//             second line, the rest below it ("heading\nsign\nlines...")
//   lines     lines of text left-aligned, one under the other
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHash>
#include <QSet>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>
#include <QTextStream>
#include <QUrl>

#include <cmath>
#include <cstdio>

namespace {

const QColor ink(0x20, 0x20, 0x20);
const QColor mid(0x80, 0x80, 0x80);
const QColor light(0xd8, 0xd8, 0xd8);

// The caption size of a group, when the picture being drawn belongs to one.
int s_groupPixels = 0;

// The size a caption starts from in a picture of height h.
int largestCaption(int h)
{
    return qMax(8, qMin(h * 5 / 10, 28));
}

// The pieces of a caption that a line never breaks: words, and each Han
// character with the signs that follow it (a Chinese caption breaks between
// its characters, "音量+" never before its sign).
QStringList unbreakable(const QString &text)
{
    QStringList units;
    QString unit;
    const auto han = [](QChar c) { return c.unicode() >= 0x3400 && c.unicode() <= 0x9fff; };
    for (const QChar c : text) {
        if (c.isSpace()) {
            if (!unit.isEmpty())
                units << unit;
            unit.clear();
            continue;
        }
        if (han(c) && !unit.isEmpty()) {
            units << unit;
            unit.clear();
        }
        unit += c;
    }
    if (!unit.isEmpty())
        units << unit;
    return units;
}

// The caption with a word joiner inside each of those pieces, so that the
// text layout, too, breaks a line only between them ("音量+" never before
// its sign, as "音量-" never after the character).
QString joined(const QString &text)
{
    const auto han = [](QChar c) { return c.unicode() >= 0x3400 && c.unicode() <= 0x9fff; };
    QString out;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (i > 0 && !c.isSpace() && !text.at(i - 1).isSpace() && !han(c))
            out += QChar(0x2060);
        out += c;
    }
    return out;
}

// Whether a caption fits its room at the font's size, wrapped between the
// pieces a line may break at.
bool captionFits(const QFont &f, const QRect &room, const QString &text)
{
    const QFontMetrics m(f);
    for (const QString &unit : unbreakable(text)) {
        if (m.horizontalAdvance(unit) > room.width())
            return false;
    }
    const QRect used = m.boundingRect(room, Qt::AlignCenter | Qt::TextWordWrap, joined(text));
    return used.width() <= room.width() && used.height() <= room.height();
}

QFont captionFont(int h, int w, const QString &text, bool bold = false)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setBold(bold);
    if (s_groupPixels > 0) {
        f.setPixelSize(s_groupPixels);
        return f;
    }
    // As large as it fits, on two lines (or more) rather than smaller.
    int px = largestCaption(h);
    f.setPixelSize(px);
    while (px > 7) {
        f.setPixelSize(px);
        if (captionFits(f, QRect(0, 0, w - 6, h), text))
            break;
        --px;
    }
    return f;
}

void drawCaption(QPainter &p, const QRect &r, const QString &text, const QColor &c, bool bold = false)
{
    if (text.isEmpty())
        return;
    p.setPen(c);
    p.setFont(captionFont(r.height(), r.width(), text, bold));
    p.drawText(r, Qt::AlignCenter | Qt::TextWordWrap, joined(text));
}

// Simple line symbols, all drawn in a square centred in the picture.
void drawSymbol(QPainter &p, const QRect &box, const QString &name)
{
    const int s = qMin(box.width(), box.height());
    const QRectF r(box.center().x() - s / 2.0 + s * 0.12, box.center().y() - s / 2.0 + s * 0.12,
                   s * 0.76, s * 0.76);
    QPen pen(ink, qMax(1.5, s / 14.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const QPointF c = r.center();
    const qreal w = r.width(), h = r.height();
    if (name == QLatin1String("left") || name == QLatin1String("right")
        || name == QLatin1String("up") || name == QLatin1String("down")) {
        QPolygonF tri;
        if (name == QLatin1String("left"))
            tri << QPointF(r.right(), r.top()) << QPointF(r.left(), c.y()) << QPointF(r.right(), r.bottom());
        else if (name == QLatin1String("right"))
            tri << QPointF(r.left(), r.top()) << QPointF(r.right(), c.y()) << QPointF(r.left(), r.bottom());
        else if (name == QLatin1String("up"))
            tri << QPointF(r.left(), r.bottom()) << QPointF(c.x(), r.top()) << QPointF(r.right(), r.bottom());
        else
            tri << QPointF(r.left(), r.top()) << QPointF(c.x(), r.bottom()) << QPointF(r.right(), r.top());
        p.setBrush(ink);
        p.drawPolygon(tri);
    } else if (name == QLatin1String("book")) {
        p.drawRect(QRectF(r.left(), r.top() + h * 0.1, w * 0.48, h * 0.8));
        p.drawRect(QRectF(c.x() + w * 0.02, r.top() + h * 0.1, w * 0.48, h * 0.8));
    } else if (name == QLatin1String("music") || name == QLatin1String("note")) {
        p.drawEllipse(QRectF(r.left(), r.bottom() - h * 0.3, w * 0.35, h * 0.3));
        p.drawLine(QPointF(r.left() + w * 0.35, r.bottom() - h * 0.15), QPointF(r.left() + w * 0.35, r.top()));
        p.drawLine(QPointF(r.left() + w * 0.35, r.top()), QPointF(r.right(), r.top() + h * 0.2));
    } else if (name == QLatin1String("image") || name == QLatin1String("picture")) {
        p.drawRect(r);
        QPolygonF m;
        m << QPointF(r.left(), r.bottom()) << QPointF(r.left() + w * 0.35, c.y())
          << QPointF(r.left() + w * 0.6, r.bottom() - h * 0.25) << QPointF(r.right(), r.bottom());
        p.drawPolyline(m);
        p.drawEllipse(QPointF(r.right() - w * 0.22, r.top() + h * 0.25), w * 0.08, w * 0.08);
    } else if (name == QLatin1String("broken")) {
        // A picture torn in two: the frame's halves apart along a jagged
        // tear, the lower one crossed out.
        QPolygonF upper, lower;
        upper << QPointF(r.left(), r.top() + h * 0.55) << r.topLeft() << r.topRight()
              << QPointF(r.right(), r.top() + h * 0.3) << QPointF(r.left() + w * 0.7, r.top() + h * 0.45)
              << QPointF(r.left() + w * 0.45, r.top() + h * 0.35) << QPointF(r.left() + w * 0.2, r.top() + h * 0.55)
              << QPointF(r.left(), r.top() + h * 0.55);
        p.drawPolyline(upper);
        const QPointF down(0, h * 0.14);
        lower << QPointF(r.left(), r.top() + h * 0.55) + down << QPointF(r.left() + w * 0.2, r.top() + h * 0.55) + down
              << QPointF(r.left() + w * 0.45, r.top() + h * 0.35) + down
              << QPointF(r.left() + w * 0.7, r.top() + h * 0.45) + down
              << QPointF(r.right(), r.top() + h * 0.3) + down << QPointF(r.right(), r.bottom() + h * 0.1)
              << QPointF(r.left(), r.bottom() + h * 0.1) << QPointF(r.left(), r.top() + h * 0.55) + down;
        p.drawPolyline(lower);
        p.drawEllipse(QPointF(r.right() - w * 0.22, r.top() + h * 0.17), w * 0.07, w * 0.07);
        const QPointF x(c.x(), r.top() + h * 0.82);
        const qreal k = w * 0.12;
        p.drawLine(x + QPointF(-k, -k), x + QPointF(k, k));
        p.drawLine(x + QPointF(-k, k), x + QPointF(k, -k));
    } else if (name == QLatin1String("folder")) {
        QPolygonF f;
        f << QPointF(r.left(), r.bottom()) << QPointF(r.left(), r.top() + h * 0.15)
          << QPointF(r.left() + w * 0.4, r.top() + h * 0.15) << QPointF(r.left() + w * 0.5, r.top() + h * 0.3)
          << QPointF(r.right(), r.top() + h * 0.3) << QPointF(r.right(), r.bottom());
        p.drawPolygon(f);
    } else if (name == QLatin1String("gear") || name == QLatin1String("settings")) {
        p.drawEllipse(c, w * 0.3, h * 0.3);
        p.drawEllipse(c, w * 0.1, h * 0.1);
        for (int i = 0; i < 8; ++i) {
            p.save();
            p.translate(c);
            p.rotate(i * 45);
            p.drawLine(QPointF(0, -h * 0.3), QPointF(0, -h * 0.48));
            p.restore();
        }
    } else if (name == QLatin1String("globe") || name == QLatin1String("web")) {
        p.drawEllipse(r);
        p.drawEllipse(QRectF(c.x() - w * 0.2, r.top(), w * 0.4, h));
        p.drawLine(QPointF(r.left(), c.y()), QPointF(r.right(), c.y()));
    } else if (name == QLatin1String("search")) {
        p.drawEllipse(QRectF(r.left(), r.top(), w * 0.65, h * 0.65));
        p.drawLine(QPointF(r.left() + w * 0.55, r.top() + h * 0.55), r.bottomRight());
    } else if (name == QLatin1String("home")) {
        QPolygonF hs;
        hs << QPointF(r.left(), c.y()) << QPointF(c.x(), r.top()) << QPointF(r.right(), c.y());
        p.drawPolyline(hs);
        p.drawRect(QRectF(r.left() + w * 0.15, c.y(), w * 0.7, h * 0.5));
    } else if (name == QLatin1String("check") || name == QLatin1String("ok")) {
        QPolygonF ck;
        ck << QPointF(r.left(), c.y()) << QPointF(r.left() + w * 0.4, r.bottom()) << QPointF(r.right(), r.top());
        p.drawPolyline(ck);
    } else if (name == QLatin1String("cross") || name == QLatin1String("close")) {
        p.drawLine(r.topLeft(), r.bottomRight());
        p.drawLine(r.topRight(), r.bottomLeft());
    } else if (name == QLatin1String("warning") || name == QLatin1String("alert")) {
        QPolygonF t;
        t << QPointF(c.x(), r.top()) << QPointF(r.right(), r.bottom()) << QPointF(r.left(), r.bottom());
        p.drawPolygon(t);
        p.drawLine(QPointF(c.x(), r.top() + h * 0.35), QPointF(c.x(), r.top() + h * 0.7));
        p.drawPoint(QPointF(c.x(), r.top() + h * 0.85));
    } else if (name == QLatin1String("info")) {
        p.drawEllipse(r);
        p.drawLine(QPointF(c.x(), r.top() + h * 0.42), QPointF(c.x(), r.bottom() - h * 0.2));
        p.drawPoint(QPointF(c.x(), r.top() + h * 0.25));
    } else if (name == QLatin1String("clock") || name == QLatin1String("busy")) {
        p.drawEllipse(r);
        p.drawLine(c, QPointF(c.x(), r.top() + h * 0.18));
        p.drawLine(c, QPointF(c.x() + w * 0.25, c.y()));
    } else if (name == QLatin1String("plug") || name == QLatin1String("charge")) {
        QPolygonF bolt;
        bolt << QPointF(c.x() + w * 0.1, r.top()) << QPointF(r.left() + w * 0.2, c.y() + h * 0.05)
             << QPointF(c.x(), c.y() + h * 0.05) << QPointF(c.x() - w * 0.1, r.bottom())
             << QPointF(r.right() - w * 0.2, c.y() - h * 0.05) << QPointF(c.x(), c.y() - h * 0.05);
        p.setBrush(ink);
        p.drawPolygon(bolt);
    } else if (name == QLatin1String("usb")) {
        p.drawLine(QPointF(c.x(), r.top()), QPointF(c.x(), r.bottom()));
        p.drawLine(QPointF(c.x(), c.y()), QPointF(r.left() + w * 0.2, c.y() - h * 0.2));
        p.drawLine(QPointF(c.x(), c.y() + h * 0.15), QPointF(r.right() - w * 0.2, c.y() - h * 0.05));
        p.drawEllipse(QPointF(c.x(), r.bottom() - h * 0.05), w * 0.08, w * 0.08);
    } else if (name == QLatin1String("card") || name == QLatin1String("sd")) {
        QPolygonF sd;
        sd << QPointF(r.left() + w * 0.15, r.top()) << QPointF(r.right() - w * 0.1, r.top())
           << QPointF(r.right() - w * 0.1, r.bottom()) << QPointF(r.left() + w * 0.1, r.bottom())
           << QPointF(r.left() + w * 0.1, r.top() + h * 0.15);
        p.drawPolygon(sd);
    } else if (name == QLatin1String("padlock") || name == QLatin1String("lock")) {
        // A filled body with a keyhole, under the shackle's arch.
        const QRectF body(r.left(), r.top() + h * 0.42, w, h * 0.58);
        const qreal sw = w * 0.62;
        p.drawArc(QRectF(c.x() - sw / 2, r.top(), sw, h * 0.6), 0, 180 * 16);
        p.drawLine(QPointF(c.x() - sw / 2, r.top() + h * 0.3), QPointF(c.x() - sw / 2, body.top()));
        p.drawLine(QPointF(c.x() + sw / 2, r.top() + h * 0.3), QPointF(c.x() + sw / 2, body.top()));
        p.setBrush(ink);
        p.drawRoundedRect(body, w * 0.08, w * 0.08);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(c.x(), body.top() + body.height() * 0.4), w * 0.09, w * 0.09);
        p.drawRect(QRectF(c.x() - w * 0.04, body.top() + body.height() * 0.4, w * 0.08, body.height() * 0.35));
    } else if (name == QLatin1String("moon") || name == QLatin1String("sleep")) {
        QPainterPath a;
        a.addEllipse(r);
        QPainterPath b;
        b.addEllipse(r.translated(w * 0.3, -h * 0.15));
        p.drawPath(a.subtracted(b));
    } else if (name == QLatin1String("power")) {
        p.drawArc(r, 120 * 16, 300 * 16);
        p.drawLine(QPointF(c.x(), r.top() - h * 0.05), QPointF(c.x(), c.y()));
    } else if (name == QLatin1String("speaker") || name == QLatin1String("volume")
               || name == QLatin1String("mute")) {
        QPolygonF sp;
        sp << QPointF(r.left(), c.y() - h * 0.15) << QPointF(r.left() + w * 0.25, c.y() - h * 0.15)
           << QPointF(r.left() + w * 0.5, r.top()) << QPointF(r.left() + w * 0.5, r.bottom())
           << QPointF(r.left() + w * 0.25, c.y() + h * 0.15) << QPointF(r.left(), c.y() + h * 0.15);
        p.drawPolygon(sp);
        if (name == QLatin1String("mute")) {
            p.drawLine(QPointF(c.x() + w * 0.15, c.y() - h * 0.15), QPointF(r.right(), c.y() + h * 0.15));
            p.drawLine(QPointF(c.x() + w * 0.15, c.y() + h * 0.15), QPointF(r.right(), c.y() - h * 0.15));
        } else {
            p.drawArc(QRectF(c.x() - w * 0.1, c.y() - h * 0.2, w * 0.4, h * 0.4), -60 * 16, 120 * 16);
        }
    } else if (name == QLatin1String("star") || name == QLatin1String("favorite")) {
        QPolygonF st;
        for (int i = 0; i < 10; ++i) {
            const qreal rad = (i % 2 ? 0.2 : 0.5) * w;
            const qreal a = -M_PI / 2 + i * M_PI / 5;
            st << QPointF(c.x() + rad * std::cos(a), c.y() + rad * std::sin(a));
        }
        p.drawPolygon(st);
    } else if (name == QLatin1String("calendar") || name == QLatin1String("daily")) {
        p.drawRect(r);
        p.drawLine(QPointF(r.left(), r.top() + h * 0.25), QPointF(r.right(), r.top() + h * 0.25));
        for (int i = 1; i < 3; ++i)
            p.drawLine(QPointF(r.left() + w * i / 3, r.top() + h * 0.25), QPointF(r.left() + w * i / 3, r.bottom()));
    } else if (name == QLatin1String("pen") || name == QLatin1String("edit")) {
        p.drawLine(r.bottomLeft(), r.topRight());
        p.drawLine(QPointF(r.left(), r.bottom()), QPointF(r.left() + w * 0.2, r.bottom()));
    } else if (name == QLatin1String("list")) {
        for (int i = 0; i < 4; ++i)
            p.drawLine(QPointF(r.left(), r.top() + h * (0.1 + 0.27 * i)), QPointF(r.right(), r.top() + h * (0.1 + 0.27 * i)));
    } else if (name == QLatin1String("dot")) {
        p.setBrush(ink);
        p.drawEllipse(c, w * 0.2, h * 0.2);
    } else if (name == QLatin1String("circle")) {
        p.drawEllipse(c, w * 0.35, h * 0.35);
    } else if (name == QLatin1String("wifi") || name == QLatin1String("antenna")) {
        for (int i = 1; i <= 3; ++i) {
            const qreal rad = w * 0.17 * i;
            p.drawArc(QRectF(c.x() - rad, r.bottom() - rad, 2 * rad, 2 * rad), 45 * 16, 90 * 16);
        }
    } else if (name == QLatin1String("nofunction")) {
        p.drawEllipse(r);
        p.drawLine(QPointF(r.left() + w * 0.15, r.top() + h * 0.15), QPointF(r.right() - w * 0.15, r.bottom() - h * 0.15));
    } else {
        // Unknown symbol: its first letter in a frame.
        p.drawRoundedRect(r, w * 0.1, h * 0.1);
        drawCaption(p, r.toRect(), name.left(1).toUpper(), ink, true);
    }
}

QImage draw(int w, int h, const QString &kind, const QString &caption);

QFont textFont(int px, bool bold = false)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(px);
    f.setBold(bold);
    return f;
}

// A flat hand seen from the palm, filled: four fingers, a thumb to the left.
void drawHand(QPainter &p, const QRectF &r)
{
    const qreal w = r.width(), h = r.height();
    QPainterPath hand;
    hand.setFillRule(Qt::WindingFill);
    hand.addRoundedRect(QRectF(r.left() + w * 0.25, r.top() + h * 0.45, w * 0.6, h * 0.55), w * 0.1, w * 0.1);
    const qreal tops[4] = {0.12, 0.0, 0.04, 0.16};
    for (int i = 0; i < 4; ++i) {
        const qreal fx = r.left() + w * (0.25 + i * 0.155);
        hand.addRoundedRect(QRectF(fx, r.top() + h * tops[i], w * 0.125, h * 0.6), w * 0.06, w * 0.06);
    }
    QTransform t;
    t.translate(r.left() + w * 0.3, r.top() + h * 0.75);
    t.rotate(-40);
    QPainterPath thumb;
    thumb.addRoundedRect(QRectF(-w * 0.07, -h * 0.42, w * 0.14, h * 0.42), w * 0.07, w * 0.07);
    hand.addPath(t.map(thumb));
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawPath(hand);
    p.restore();
}

// A mains plug, filled: body with two prongs and its cable.
void drawPlug(QPainter &p, const QRectF &r)
{
    const qreal w = r.width(), h = r.height();
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawRoundedRect(QRectF(r.left() + w * 0.15, r.top() + h * 0.28, w * 0.7, h * 0.4), w * 0.08, w * 0.08);
    p.drawRect(QRectF(r.left() + w * 0.3, r.top(), w * 0.1, h * 0.3));
    p.drawRect(QRectF(r.left() + w * 0.6, r.top(), w * 0.1, h * 0.3));
    p.restore();
    QPainterPath cable;
    cable.moveTo(r.left() + w * 0.5, r.top() + h * 0.68);
    cable.cubicTo(r.left() + w * 0.5, r.top() + h * 0.95, r.left() + w * 0.9, r.top() + h * 0.8, r.right(), r.bottom());
    p.drawPath(cable);
}

void drawCalibrationSheet(QPainter &p, const QRect &all, const QStringList &text)
{
    const int w = all.width(), h = all.height();
    p.setPen(QPen(Qt::black, 4));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(all).adjusted(3, 3, -3, -3), 12, 12);
    p.setFont(textFont(h / 16, true));
    p.drawText(QRect(0, h / 20, w, h / 8), Qt::AlignCenter, text.value(0));
    p.setPen(QPen(Qt::black, 3));
    p.drawLine(QPointF(w * 0.12, h * 0.19), QPointF(w * 0.88, h * 0.19));
    // The crossed-out circle over a hand and a plug.
    const qreal d = qMin(w, h) * 0.6;
    const QRectF circle(w / 2.0 - d / 2, h * 0.24, d, d);
    p.setPen(QPen(Qt::black, 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    drawHand(p, QRectF(circle.left() + d * 0.12, circle.top() + d * 0.22, d * 0.36, d * 0.5));
    drawPlug(p, QRectF(circle.left() + d * 0.56, circle.top() + d * 0.3, d * 0.28, d * 0.42));
    // The bar across, with a white edge so it stands out over the drawing.
    const qreal k = d / 2 * 0.7071;
    const QPointF from(circle.center().x() - k, circle.center().y() - k);
    const QPointF to(circle.center().x() + k, circle.center().y() + k);
    p.setPen(QPen(Qt::white, 24, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(from, to);
    p.setPen(QPen(Qt::black, 12, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(from, to);
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(circle);
    p.setPen(Qt::black);
    p.setFont(textFont(h / 22));
    p.drawText(QRect(0, h * 82 / 100, w, h / 10), Qt::AlignCenter, text.value(1));
}

void drawCalibrationDone(QPainter &p, const QRect &all, const QStringList &text)
{
    const int w = all.width();
    p.setPen(Qt::black);
    QFont heading = textFont(22, true);
    p.setFont(heading);
    const QRect headRect(0, 6, w, 36);
    p.drawText(headRect, Qt::AlignCenter, text.value(0));
    const int tw = QFontMetrics(heading).horizontalAdvance(text.value(0));
    p.setPen(QPen(Qt::black, 2));
    p.drawLine(QPointF((w - tw) / 2.0, 42), QPointF((w + tw) / 2.0, 42));
    // The OK sign: an 80 x 80 frame at 80, 60.
    p.setPen(QPen(Qt::black, 4));
    p.drawRect(QRectF(82, 62, 76, 76));
    p.setFont(textFont(30, true));
    p.drawText(QRect(80, 60, 80, 80), Qt::AlignCenter, text.value(1));
    p.setFont(textFont(13));
    p.setPen(Qt::black);
    p.drawText(QRect(0, 146, w, 54), Qt::AlignCenter | Qt::TextWordWrap, text.mid(2).join(QLatin1Char(' ')));
}

// Where the caption of a framed or filled button goes, and whether it is bold.
QRect buttonCaptionRect(int w, int h)
{
    // Clear of the frame, with a margin so that no caption runs edge to edge.
    const int border = qMax(1, qMin(w, h) / 24);
    const int margin = border * 2 + w / 16;
    return QRect(0, 0, w, h).adjusted(margin, 0, -margin, 0);
}

QImage draw(int w, int h, const QString &kind, const QString &caption)
{
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    const QRect all(0, 0, w, h);
    const int border = qMax(1, qMin(w, h) / 24);
    // A frame's line covers whole pixels, the outer `border` rows and
    // columns: a line half a pixel off would leave a mid-grey column along
    // each edge, which a stretched picture turns into a row or column that
    // is neither line nor paper.
    const QRectF frameLine = QRectF(all).adjusted(border / 2.0, border / 2.0, -border / 2.0, -border / 2.0);
    if (kind == QLatin1String("frame")) {
        p.setPen(QPen(ink, border));
        p.setBrush(Qt::white);
        p.drawRoundedRect(frameLine, 4, 4);
        drawCaption(p, buttonCaptionRect(w, h), caption, ink);
    } else if (kind == QLatin1String("frame-off")) {
        p.setPen(QPen(light, border));
        p.setBrush(Qt::white);
        p.drawRoundedRect(frameLine, 4, 4);
        drawCaption(p, buttonCaptionRect(w, h), caption, mid);
    } else if (kind == QLatin1String("button")) {
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        p.drawRoundedRect(QRectF(all), 4, 4);
        drawCaption(p, buttonCaptionRect(w, h), caption, Qt::white, true);
    } else if (kind == QLatin1String("panel")) {
        p.setPen(QPen(ink, 2));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(all).adjusted(1, 1, -1, -1));
        const int strip = qMin(40, h / 5);
        p.fillRect(QRect(2, 2, w - 4, strip), light);
        drawCaption(p, QRect(0, 0, w, strip), caption, ink, true);
    } else if (kind == QLatin1String("icon")) {
        drawSymbol(p, all, caption);
    } else if (kind == QLatin1String("level")) {
        const QStringList parts = caption.split(QLatin1Char('/'));
        const int n = parts.value(0).toInt();
        const int max = qMax(1, parts.value(1).toInt());
        const int body = w - w / 8;
        p.setPen(QPen(ink, qMax(1, h / 10)));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRect(1, 1, body - 2, h - 3));
        p.fillRect(QRect(body - 1, h / 3, w - body, h / 3), ink);
        const int cell = (body - 6) / max;
        for (int i = 0; i < n && i < max; ++i)
            p.fillRect(QRect(4 + i * cell, 4, cell - 2, h - 9), ink);
    } else if (kind == QLatin1String("fill")) {
        const int g = caption.isEmpty() ? 128 : caption.toInt();
        img.fill(QColor(g, g, g));
    } else if (kind == QLatin1String("digit") || kind == QLatin1String("digithl")) {
        const bool hl = kind == QLatin1String("digithl");
        if (hl) {
            p.setPen(Qt::NoPen);
            p.setBrush(ink);
            p.drawRoundedRect(QRectF(all), 4, 4);
        }
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setBold(true);
        f.setPixelSize(qMax(8, qMin(h * 8 / 10, w * 13 / 10)));
        p.setFont(f);
        p.setPen(hl ? QColor(Qt::white) : ink);
        p.drawText(all, Qt::AlignCenter, caption);
    } else if (kind == QLatin1String("text")) {
        drawCaption(p, all, caption, ink);
    } else if (kind == QLatin1String("picture")) {
        p.setPen(QPen(ink, 6));
        p.drawRect(QRect(20, 20, w - 40, h - 40));
        // The caption stays inside the frame with a margin: a line too long
        // for it makes the font smaller.
        const QRect inside(40, 40, w - 80, h - 80);
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPixelSize(qMax(12, w / 14));
        f.setBold(true);
        const QStringList lines = caption.split(QLatin1Char('\n'));
        auto widest = [&lines](const QFont &font) {
            int widest = 0;
            for (const QString &line : lines)
                widest = qMax(widest, QFontMetrics(font).horizontalAdvance(line));
            return widest;
        };
        while (f.pixelSize() > 12 && widest(f) > inside.width())
            f.setPixelSize(f.pixelSize() - 1);
        p.setFont(f);
        p.drawText(inside, Qt::AlignCenter | Qt::TextWordWrap, caption);
    } else if (kind == QLatin1String("calsheet")) {
        drawCalibrationSheet(p, all, caption.split(QLatin1Char('\n')));
    } else if (kind == QLatin1String("caldone")) {
        drawCalibrationDone(p, all, caption.split(QLatin1Char('\n')));
    } else if (kind == QLatin1String("lines")) {
        const QStringList lines = caption.split(QLatin1Char('\n'));
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPixelSize(qMax(8, h / qMax(1, lines.size()) * 6 / 10));
        p.setFont(f);
        p.setPen(Qt::black);
        const int lineH = h / qMax(1, lines.size());
        for (int i = 0; i < lines.size(); ++i)
            p.drawText(QRect(4, i * lineH, w - 8, lineH), Qt::AlignLeft | Qt::AlignVCenter, lines.at(i));
    } else {
        std::fprintf(stderr, "picgen: unknown kind %s\n", qPrintable(kind));
    }
    p.end();
    return img;
}

// One list line: the fields after the first three, and its caption.
struct ListEntry
{
    QString name;
    int w = 0;
    int h = 0;
    QString kind;
    QString group; // empty: the caption is sized for its picture alone
    QString caption;
};

// The largest caption size at which every caption of a group fits its
// picture, wrapped between words where needed (a word is never cut).
int groupPixels(const QList<ListEntry> &entries, const QString &group)
{
    int px = 28;
    for (const ListEntry &e : entries) {
        if (e.group == group)
            px = qMin(px, largestCaption(e.h));
    }
    for (; px > 7; --px) {
        bool fit = true;
        for (const ListEntry &e : entries) {
            if (e.group != group || e.caption.isEmpty())
                continue;
            QFont f(QStringLiteral("DejaVu Sans"));
            f.setBold(e.kind == QLatin1String("button"));
            f.setPixelSize(px);
            // The picture's frame line takes room above and below too.
            const QRect room = buttonCaptionRect(e.w, e.h).adjusted(0, 2 * qMax(1, qMin(e.w, e.h) / 24), 0,
                                                                    -2 * qMax(1, qMin(e.w, e.h) / 24));
            fit = fit && captionFits(f, room, e.caption);
            if (!fit)
                break;
        }
        if (fit)
            break;
    }
    return px;
}

// The picture of a list entry, its caption at its group's size.
QImage drawEntry(const ListEntry &e, const QHash<QString, int> &groupSizes)
{
    s_groupPixels = e.group.isEmpty() ? 0 : groupSizes.value(e.group);
    const QImage img = draw(e.w, e.h, e.kind, e.caption);
    s_groupPixels = 0;
    return img;
}

QHash<QString, int> groupSizes(const QList<ListEntry> &entries)
{
    QHash<QString, int> sizes;
    for (const ListEntry &e : entries) {
        if (!e.group.isEmpty() && !sizes.contains(e.group))
            sizes.insert(e.group, groupPixels(entries, e.group));
    }
    return sizes;
}

bool readList(const QString &file, QList<ListEntry> &entries)
{
    QFile list(file);
    if (!list.open(QIODevice::ReadOnly | QIODevice::Text)) {
        std::fprintf(stderr, "picgen: cannot read %s\n", qPrintable(file));
        return false;
    }
    int lineNo = 0;
    while (!list.atEnd()) {
        ++lineNo;
        const QString line = QString::fromUtf8(list.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList f = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (f.size() < 4) {
            std::fprintf(stderr, "%s:%d: too few fields\n", qPrintable(file), lineNo);
            return false;
        }
        ListEntry e;
        e.name = QUrl::fromPercentEncoding(f.at(0).toUtf8());
        e.w = f.at(1).toInt();
        e.h = f.at(2).toInt();
        e.kind = f.at(3).section(QLatin1Char('@'), 0, 0);
        e.group = f.at(3).section(QLatin1Char('@'), 1);
        e.caption = QUrl::fromPercentEncoding(f.mid(4).join(QLatin1Char(' ')).toUtf8())
                        .replace(QLatin1String("\\n"), QLatin1String("\n"));
        if (e.w <= 0 || e.h <= 0) {
            std::fprintf(stderr, "%s:%d: bad size\n", qPrintable(file), lineNo);
            return false;
        }
        entries << e;
    }
    return true;
}

// Kinds that draw their caption as words (the others read it as a value or
// a symbol's name).
bool drawsWords(const QString &kind)
{
    static const QStringList kinds = {QStringLiteral("frame"), QStringLiteral("frame-off"), QStringLiteral("button"),
                                      QStringLiteral("panel"), QStringLiteral("text"), QStringLiteral("picture")};
    return kinds.contains(kind);
}

bool readCaptions(const QString &file, QHash<QString, QString> &captions)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        std::fprintf(stderr, "picgen: cannot read %s\n", qPrintable(file));
        return false;
    }
    int lineNo = 0;
    while (!f.atEnd()) {
        ++lineNo;
        QString line = QString::fromUtf8(f.readLine());
        line.chop(line.endsWith(QLatin1Char('\n')) ? 1 : 0);
        if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList f2 = line.split(QLatin1Char('\t'));
        if (f2.size() != 2 || f2.at(0).isEmpty() || f2.at(1).trimmed().isEmpty()) {
            std::fprintf(stderr, "%s:%d: expected caption<TAB>translation\n", qPrintable(file), lineNo);
            return false;
        }
        const QString nl = QStringLiteral("\\n");
        captions.insert(QString(f2.at(0)).replace(nl, QLatin1String("\n")),
                        QString(f2.at(1)).replace(nl, QLatin1String("\n")));
    }
    return true;
}

// The pictures as C arrays of 4-bit pixels.
int writeCSource(const QString &outFile, const QStringList &lists)
{
    QList<ListEntry> entries;
    for (const QString &l : lists) {
        if (!readList(l, entries))
            return 1;
    }
    QFile out(outFile);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return 1;
    QTextStream os(&out);
    const QHash<QString, int> sizes = groupSizes(entries);
    os << "/* Drawn by the picture generator at build time. 4 bits a pixel, two\n"
          " * pixels a byte, the low nibble the left one; 0 black, 15 white. */\n";
    for (const ListEntry &e : entries) {
        if (e.w % 2) {
            std::fprintf(stderr, "picgen: %s: odd width\n", qPrintable(e.name));
            return 1;
        }
        const QImage img = drawEntry(e, sizes).convertToFormat(QImage::Format_Grayscale8);
        const int bytes = e.w * e.h / 2;
        os << "\n/* " << e.w << " x " << e.h << " */\n";
        os << "const unsigned char " << e.name << "[" << bytes << "] = {";
        int n = 0;
        for (int y = 0; y < e.h; ++y) {
            const uchar *line = img.constScanLine(y);
            for (int x = 0; x < e.w; x += 2) {
                const int b = (line[x] >> 4) | ((line[x + 1] >> 4) << 4);
                os << (n % 24 ? "" : "\n    ") << "0x" << QString::number(b, 16).rightJustified(2, QLatin1Char('0'))
                   << ",";
                ++n;
            }
        }
        os << "\n};\n";
    }
    return out.flush() && os.status() == QTextStream::Ok ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QStringList args = app.arguments();
    QHash<QString, QString> captions;
    const bool oneLanguage = args.size() >= 3 && args.at(1) == QLatin1String("--captions");
    if (oneLanguage) {
        if (!readCaptions(args.at(2), captions))
            return 1;
        args.erase(args.begin() + 1, args.begin() + 3);
    }
    if (args.size() >= 4 && args.at(1) == QLatin1String("--c-source"))
        return writeCSource(args.at(2), args.mid(3));
    if (args.size() < 4) {
        std::fprintf(stderr, "usage: picgen [--captions FILE] OUTDIR QRCFILE LIST...\n");
        return 2;
    }
    const QDir out(args.at(1));
    QDir().mkpath(out.path());
    QFile qrc(args.at(2));
    if (!qrc.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return 1;
    QTextStream qs(&qrc);
    qs << "<!DOCTYPE RCC><RCC version=\"1.0\">\n<qresource prefix=\"/\">\n";
    QList<ListEntry> entries;
    for (int i = 3; i < args.size(); ++i) {
        if (!readList(args.at(i), entries))
            return 1;
    }
    QList<bool> translated;
    for (ListEntry &e : entries) {
        const auto t = drawsWords(e.kind) ? captions.constFind(e.caption) : captions.constEnd();
        translated << (t != captions.constEnd());
        if (translated.last())
            e.caption = t.value();
    }
    // A group with a translated caption is drawn whole in the language's
    // bundle, so that its untranslated captions ("A+", "|<<") take the
    // group's size there too.
    QSet<QString> translatedGroups;
    for (int i = 0; i < entries.size(); ++i) {
        if (translated.at(i) && !entries.at(i).group.isEmpty())
            translatedGroups.insert(entries.at(i).group);
    }
    for (int i = 0; i < entries.size(); ++i) {
        if (!translated.at(i) && drawsWords(entries.at(i).kind) && !entries.at(i).caption.isEmpty()
            && translatedGroups.contains(entries.at(i).group))
            translated[i] = true;
    }
    const QHash<QString, int> sizes = groupSizes(entries);
    // The size each button's caption is drawn at, for the tests.
    QFile report(out.filePath(QStringLiteral("caption-sizes.txt")));
    if (!report.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return 1;
    QTextStream rs(&report);
    rs.setCodec("UTF-8");
    for (int i = 0; i < entries.size(); ++i) {
        const ListEntry &e = entries.at(i);
        const bool button = e.kind == QLatin1String("frame") || e.kind == QLatin1String("frame-off")
            || e.kind == QLatin1String("button");
        if (!button || e.caption.isEmpty() || (oneLanguage && !translated.at(i)))
            continue;
        const QRect r = buttonCaptionRect(e.w, e.h);
        s_groupPixels = e.group.isEmpty() ? 0 : sizes.value(e.group);
        const int px = captionFont(r.height(), r.width(), e.caption, e.kind == QLatin1String("button")).pixelSize();
        s_groupPixels = 0;
        rs << e.name << '\t' << px << '\t' << QString(e.caption).replace(QLatin1Char('\n'), QLatin1String("\\n")) << '\n';
    }
    rs.flush();
    report.close();
    int count = 0;
    QStringList seen;
    for (int i = 0; i < entries.size(); ++i) {
        const ListEntry &e = entries.at(i);
        QString path = e.name;
        if (path.startsWith(QLatin1String(":/")))
            path = path.mid(2);
        // Pictures shared by several screens may be listed by each of
        // them; the first listing is drawn.
        if (seen.contains(path))
            continue;
        seen << path;
        if (oneLanguage && !translated.at(i))
            continue;
        // Greyscale, like the panel.
        const QImage img = drawEntry(e, sizes).convertToFormat(QImage::Format_Grayscale8);
        const QString file = QStringLiteral("p%1.png").arg(++count, 4, 10, QLatin1Char('0'));
        if (!img.save(out.filePath(file), "PNG")) {
            std::fprintf(stderr, "picgen: cannot write %s\n", qPrintable(file));
            return 1;
        }
        qs << "  <file alias=\"" << path.toHtmlEscaped() << "\">" << out.filePath(file) << "</file>\n";
    }
    qs << "</qresource>\n</RCC>\n";
    return 0;
}
