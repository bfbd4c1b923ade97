/*
 * Writes one character by hand in two stages: each stroke is deformed on its own in the 1024 box
 * and two neighbours may change places or join, then the whole is scaled onto the canvas and
 * walked by a simulated pen. The two helpers reduce a curve to its corners before scaling, so
 * their tolerance is in box units. Random values come from the caller's generator in turn, so a
 * draw added or removed changes the samples after it.
 */
#include "hwrhand.h"

#include <QPoint>

#include <algorithm>
#include <cmath>

namespace {

using Path = QVector<QPointF>;

double distanceToLine(QPointF p, QPointF a, QPointF b)
{
    const double dx = b.x() - a.x(), dy = b.y() - a.y();
    const double len = std::hypot(dx, dy);
    // When both ends coincide there is no line to measure from, so the distance to that point
    // counts.
    if (len < 1e-9)
        return std::hypot(p.x() - a.x(), p.y() - a.y());
    return std::fabs(dy * (p.x() - a.x()) - dx * (p.y() - a.y())) / len;
}

// The corners of a path: the points that stand more than tolerance off the
// straight line between the corners around them.
void corners(const Path &p, int from, int to, double tolerance, Path &out)
{
    double worst = -1;
    int at = -1;
    for (int i = from + 1; i < to; ++i) {
        const double d = distanceToLine(p[i], p[from], p[to]);
        if (d > worst) {
            worst = d;
            at = i;
        }
    }
    if (at >= 0 && worst > tolerance) {
        corners(p, from, at, tolerance, out);
        corners(p, at, to, tolerance, out);
    } else {
        // Only the end point is added, so the caller must put the first one in; each split thus
        // adds its corner once.
        out.append(p[to]);
    }
}

Path straightened(const Path &p, double tolerance)
{
    if (p.size() < 3)
        return p;
    Path out{p.first()};
    corners(p, 0, p.size() - 1, tolerance, out);
    return out;
}

} // namespace

QVector<WORD> handwrite(const Glyph &g, std::mt19937 &rng, const HandStyle &style)
{
    std::uniform_real_distribution<double> uni(0.0, 1.0);
    std::normal_distribution<double> gauss(0.0, 1.0);
    auto between = [&](double a, double b) { return a + (b - a) * uni(rng); };

    // Strokes in the 1024 box, each with its own size, turn and place.
    QVector<Path> strokes;
    for (const Path &s : g.strokes) {
        QPointF c;
        for (const QPointF &p : s)
            c += p;
        // The centre is the mean of the points, so a stroke needs at least one.
        c /= s.size();
        const double kx = 1 + between(-style.strokeSize, style.strokeSize);
        const double ky = 1 + between(-style.strokeSize, style.strokeSize);
        const double turn = style.strokeTurn * gauss(rng);
        const QPointF move(style.strokeShift * 1024 * gauss(rng), style.strokeShift * 1024 * gauss(rng));
        Path out;
        for (const QPointF &p : s) {
            const double x = (p.x() - c.x()) * kx, y = (p.y() - c.y()) * ky;
            out.append(c + move + QPointF(x * std::cos(turn) - y * std::sin(turn), x * std::sin(turn) + y * std::cos(turn)));
        }
        if (uni(rng) < style.straightChance)
            out = straightened(out, 45);
        strokes.append(out);
    }
    if (strokes.size() >= 2 && uni(rng) < style.swapChance) {
        // The draw stays below 1, so i + 1 is a valid index: with 4 strokes i is at most 2.
        const int i = int(uni(rng) * (strokes.size() - 1));
        std::swap(strokes[i], strokes[i + 1]);
    }
    if (strokes.size() >= 2 && uni(rng) < style.joinChance) {
        const int i = int(uni(rng) * (strokes.size() - 1));
        // The pen walks straight from the first stroke's end to the next one's start, so the link
        // is drawn too.
        strokes[i] += strokes[i + 1];
        strokes.remove(i + 1);
    }

    // The box on the canvas: loose proportions, somewhere near the middle.
    double left = 1e9, top = 1e9, right = -1e9, bottom = -1e9;
    for (const Path &s : strokes)
        for (const QPointF &p : s) {
            left = std::min(left, p.x());
            right = std::max(right, p.x());
            top = std::min(top, p.y());
            bottom = std::max(bottom, p.y());
        }
    const double height = between(style.heightMin, style.heightMax);
    const double ratio = std::exp(between(-style.proportion, style.proportion));
    const double k = height / 1024.0;
    // One axis grows as the other shrinks: a ratio of 1.2 makes width over height 1.44 times as
    // large and keeps the area.
    const double sx = k * ratio, sy = k / ratio;
    const double cx = 190 + between(-25, 25), cy = 125 + between(-12, 12);
    const QPointF mid((left + right) / 2, (top + bottom) / 2);
    auto place = [&](QPointF p) { return QPointF(cx + (p.x() - mid.x()) * sx, cy + (p.y() - mid.y()) * sy); };

    // The pen: reports along the path at an uneven pace (the first and the
    // last always), kept as the canvas keeps them.
    QVector<WORD> out{0};
    for (const Path &s : strokes) {
        Path path;
        for (const QPointF &p : s)
            path.append(place(p));
        QVector<QPoint> reports;
        auto report = [&](QPointF p) {
            reports.append(QPoint(std::clamp(int(std::lround(p.x() + style.noise * gauss(rng))), 0, 379),
                                  std::clamp(int(std::lround(p.y() + style.noise * gauss(rng))), 0, 249)));
        };
        report(path.first());
        const double step = between(style.stepMin, style.stepMax);
        double next = step;
        double walked = 0;
        for (int i = 1; i < path.size(); ++i) {
            const QPointF a = path[i - 1], b = path[i];
            const double len = std::hypot(b.x() - a.x(), b.y() - a.y());
            while (next <= walked + len) {
                // Distances run on across corners: with 10 walked, a piece of 8 and the next
                // report due at 12, it falls a quarter along.
                report(a + (b - a) * ((next - walked) / std::max(len, 1e-9)));
                next += step * between(0.6, 1.4);
            }
            walked += len;
        }
        report(path.last());
        appendCanvasStroke(reports, out);
    }
    out.append(0);
    return out;
}
