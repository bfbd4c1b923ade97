// Evaluates a handwriting model as the program uses it (the recognizer, then
// the more used of two look-alikes first) on samples the model tool does
// not train on:
// - held out: the tool's own sample maker with other distortion settings
//   and seeds;
// - loose hand: a writer of its own (hwrhand), with loose proportions, each
//   stroke sized and placed on its own, neighbouring strokes swapped or
//   joined (30 %), and curves written straight;
// - joined strokes: the same writer joining two neighbouring strokes in one
//   pen-down in every character of two strokes or more.
//
//   hwreval DATA_DIR ESSAY OPENCC_DIR MODEL [SAMPLES] [--unprepared] [--sweep] [--least-of=R]
//
// Recognises SAMPLES (default 1) samples of each of the 3,500 most used
// characters (Chinese filter 515) per set, and five of each letter (filter
// 32) and digit (filter 16), and prints top-1 and top-10 accuracy and the
// time per recognition. The model file is mapped, not read, as the
// program's built-in model is: the first recognition pays for the pages it
// reads unless the model was made ready first, as the program does when
// its handwriting panel is made (--unprepared leaves that out, as the
// program did before). Run it in a fresh process for the cold figures.
//
// Each set's line gives the processor time per recognition (the thread's:
// a busy machine's waits left out), its median and its worst, with the
// character, strokes and points of the worst. --least-of=R recognizes each
// sample R times and counts the least time (the first recognition still
// once): an input's own cost, apart from the moments a busy machine takes
// the processor or its caches away.
//
// --sweep first chooses, on hand-written sets of their own seed (a tuning
// set, never the reported one), the distance a template pays per stroke
// beyond the written ones and the distance within which the more used
// character goes first, and prints each setting's accuracy.
#include "hwrhand.h"
#include "hwrmodelfile.h"
#include "hwrsynth.h"

#include "input/xt9/xt9stroketable.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <random>
#include <vector>

namespace {

alignas(16) uint8_t work[36864];

struct Score
{
    int n = 0, top1 = 0, top10 = 0;
    qint64 ns = 0, worst = 0;       // wall time
    qint64 cpu = 0, worstCpu = 0;   // the thread's processor time (a busy machine's waits left out)
    QVector<qint64> cpus;           // each recognition's processor time
    // The recognition that took the most processor time: its character,
    // strokes and points as written.
    ushort worstCode = 0;
    int worstStrokes = 0, worstPoints = 0;
};

// The number of points of a stroke buffer.
int pointCount(const QVector<WORD> &s)
{
    int points = 0;
    for (int k = 0, i = 1; k < s.value(0) && i < s.size(); ++k) {
        points += s.at(i);
        i += 1 + 2 * s.at(i);
    }
    return points;
}

// The processor time in the middle of a score's recognitions.
qint64 median(QVector<qint64> v)
{
    if (v.isEmpty())
        return 0;
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v.at(v.size() / 2);
}

qint64 cpuNow()
{
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

struct Sample
{
    QVector<WORD> strokes;
    ushort code;
};

int g_within = HWR_USE_TIE;
// How many times each sample is recognized, the least time counted (1: the
// program's single recognition; more tells an input's own cost from the
// moments a busy machine takes the processor away).
int g_leastOf = 1;

// As the engine does: prepare, recognize with at most 10 candidates, then
// the more used of two look-alikes first.
void run(const QVector<WORD> &written, ushort code, int filter, Score &score)
{
    WORD result[1 + 2 * 10];
    const int strokes = written.value(0), points = pointCount(written);
    qint64 ns = 0, cpu = 0;
    int n = 0;
    for (int r = 0; r < g_leastOf; ++r) {
        QVector<WORD> s = written;
        QElapsedTimer t;
        t.start();
        const qint64 c0 = cpuNow();
        n = 0;
        result[0] = 0;
        if (hwr_set_workspace(work) && hwr_check_strokes(s.data()) == 0)
            n = hwr_recognize(s.data(), filter, 10, result);
        hwr_rank_by_use(result, g_within, xt9StrokeWeightOf, xt9StrokeCountOf);
        const qint64 took = t.nsecsElapsed(), tookCpu = cpuNow() - c0;
        ns = r == 0 ? took : qMin(ns, took);
        cpu = r == 0 ? tookCpu : qMin(cpu, tookCpu);
    }
    score.ns += ns;
    score.worst = qMax(score.worst, ns);
    score.cpu += cpu;
    if (cpu > score.worstCpu) {
        score.worstCpu = cpu;
        score.worstCode = code;
        score.worstStrokes = strokes;
        score.worstPoints = points;
    }
    score.cpus.append(cpu);
    ++score.n;
    for (int k = 0; k < n; ++k)
        if (result[1 + 2 * k] == code) {
            ++score.top10;
            if (k == 0)
                ++score.top1;
            break;
        }
}

Score runSet(const QVector<Sample> &set)
{
    Score s;
    for (const Sample &x : set)
        run(x.strokes, x.code, 515, s);
    return s;
}

void report(const char *what, const Score &s)
{
    std::printf("%-28s %6d samples  top-1 %5.1f %%  top-10 %5.1f %%  per recognition %.2f ms (worst %.2f), "
                "processor %.2f ms (median %.2f, worst %.2f: %s, %d strokes, %d points)\n",
                what, s.n, s.n ? 100.0 * s.top1 / s.n : 0.0, s.n ? 100.0 * s.top10 / s.n : 0.0,
                s.n ? s.ns / 1e6 / s.n : 0.0, s.worst / 1e6, s.n ? s.cpu / 1e6 / s.n : 0.0, median(s.cpus) / 1e6,
                s.worstCpu / 1e6, qPrintable(QString(QChar(s.worstCode))), s.worstStrokes, s.worstPoints);
}

// The hand-written samples of the most used characters: loose (the
// writer's own join rate) and joined (a join in every character it can
// have one).
void handSets(const QVector<const Glyph *> &chars, unsigned seed, int samples, QVector<Sample> &loose,
              QVector<Sample> &joined)
{
    HandStyle hand;
    HandStyle join = hand;
    join.joinChance = 1.0;
    std::mt19937 rng(seed), joinRng(seed + 1);
    for (const Glyph *g : chars)
        for (int s = 0; s < samples; ++s) {
            loose.append({handwrite(*g, rng, hand), g->code});
            if (g->strokes.size() >= 2)
                joined.append({handwrite(*g, joinRng, join), g->code});
        }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args;
    bool unprepared = false, sweep = false;
    int leastOf = 1;
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (a == QLatin1String("--unprepared"))
            unprepared = true;
        else if (a == QLatin1String("--sweep"))
            sweep = true;
        else if (a.startsWith(QLatin1String("--least-of=")))
            leastOf = qMax(1, a.mid(11).toInt());
        else
            args.append(a);
    }
    if (args.size() < 4) {
        std::fprintf(stderr, "usage: hwreval DATA_DIR ESSAY OPENCC_DIR MODEL [SAMPLES] [--unprepared] [--sweep] "
                             "[--least-of=R]\n");
        return 2;
    }
    // The model first, mapped, before anything else touches it.
    QFile f(args[3]);
    const uchar *model = f.open(QIODevice::ReadOnly) ? f.map(0, f.size()) : nullptr;
    if (!model || hwr_init(model) == 0) {
        std::fprintf(stderr, "hwreval: %s: not a model\n", qPrintable(args[3]));
        return 1;
    }
    QString error;
    const QVector<Glyph> glyphs = loadMedians(args[0], &error);
    const Ranking ranking = rankCharacters(args[1], args[2], &error);
    if (glyphs.isEmpty() || ranking.simplified.isEmpty()) {
        std::fprintf(stderr, "hwreval: %s\n", qPrintable(error));
        return 1;
    }
    const int samples = args.size() > 4 ? args[4].toInt() : 1;
    QHash<ushort, const Glyph *> byCode;
    for (const Glyph &g : glyphs)
        byCode.insert(g.code, &g);
    QVector<const Glyph *> chars;
    for (ushort c : ranking.simplified) {
        if (chars.size() == 3500)
            break;
        if (const Glyph *g = byCode.value(c))
            chars.append(g);
    }
    QVector<Sample> loose, joined;
    handSets(chars, 8675309, samples, loose, joined);

    // Cold: the program makes the model ready when its panel is made (the
    // work area bound, the model's pages read, the self test, the use
    // weights read); the first recognition comes after.
    QElapsedTimer t;
    if (!unprepared) {
        t.start();
        const qint64 c0 = cpuNow();
        const int selfTest = hwr_prepare(work);
        xt9StrokeWeightOf(0);
        xt9StrokeCountOf(0);
        std::printf("made ready in %.2f ms (processor %.2f ms), self test %d\n", t.nsecsElapsed() / 1e6,
                    (cpuNow() - c0) / 1e6, selfTest);
    }
    {
        Score first;
        run(loose.first().strokes, loose.first().code, 515, first);
        std::printf("first recognition (%s): %.2f ms (processor %.2f ms)\n",
                    unprepared ? "model not made ready" : "model made ready", first.ns / 1e6, first.cpu / 1e6);
    }
    // The first recognition is the cold one, once; the rest as asked.
    g_leastOf = leastOf;
    if (unprepared) {
        hwr_record()->command = HWR_CMD_SELFTEST;
        std::printf("self test: %d\n", hwr_command());
    }

    if (sweep) {
        // Tuned on sets of their own seed, never on the reported ones.
        QVector<Sample> tuneLoose, tuneJoined;
        handSets(chars, 1234567, samples, tuneLoose, tuneJoined);
        std::vector<uint8_t> copy(model, model + f.size());
        uint8_t *m = copy.data();
        const int modelExtra = model[228];
        std::printf("tuning sets (seed 1234567): distance per extra template stroke, in 16ths (model: %d)\n",
                    modelExtra);
        for (int extra : {0, 10, 15, 20, 25, 30, 40, 60}) {
            m[228] = uint8_t(extra);
            hwr_init(m);
            hwr_prepare(work);
            const Score a = runSet(tuneLoose), b = runSet(tuneJoined);
            std::printf("  extra %3d: loose top-1 %5.1f %% top-10 %5.1f %%   joined top-1 %5.1f %% top-10 %5.1f %%\n",
                        extra, 100.0 * a.top1 / a.n, 100.0 * a.top10 / a.n, 100.0 * b.top1 / b.n,
                        100.0 * b.top10 / b.n);
        }
        m[228] = uint8_t(modelExtra);
        const int modelJoin = model[229];
        std::printf("tuning sets: distance a written stroke read as two joined ones pays, in 16ths (model: %d)\n",
                    modelJoin);
        for (int join : {0, 5, 10, 15, 20, 30, 40}) {
            m[229] = uint8_t(join);
            hwr_init(m);
            hwr_prepare(work);
            const Score a = runSet(tuneLoose), b = runSet(tuneJoined);
            std::printf("  join %3d: loose top-1 %5.1f %% top-10 %5.1f %%   joined top-1 %5.1f %% top-10 %5.1f %%  "
                        "%.2f ms\n",
                        join, 100.0 * a.top1 / a.n, 100.0 * a.top10 / a.n, 100.0 * b.top1 / b.n,
                        100.0 * b.top10 / b.n, (a.ns + b.ns) / 1e6 / (a.n + b.n));
        }
        m[229] = uint8_t(modelJoin);
        hwr_init(m);
        hwr_prepare(work);
        std::printf("tuning sets: distance within which the more used character goes first (program: %d)\n",
                    int(HWR_USE_TIE));
        for (int within : {0, 200, 400, 600, 800, 1000, 1500, 2000}) {
            g_within = within;
            const Score a = runSet(tuneLoose), b = runSet(tuneJoined);
            std::printf("  within %3d: loose top-1 %5.1f %% top-10 %5.1f %%   joined top-1 %5.1f %% top-10 %5.1f %%\n",
                        within, 100.0 * a.top1 / a.n, 100.0 * a.top10 / a.n, 100.0 * b.top1 / b.n,
                        100.0 * b.top10 / b.n);
        }
        g_within = HWR_USE_TIE;
        hwr_init(model);
        hwr_prepare(work);
    }

    // Held out: other seeds, other distortion settings.
    Distortion held;
    held.heightMin = 120;
    held.heightMax = 240;
    held.aspect = 0.1;
    held.rotate = 0.07;
    held.slant = 0.14;
    held.strokeShift = 25;
    held.strokeLength = 0.1;
    held.affine = 0.05;
    held.jitter = 1.0;
    held.wobble = 11;
    held.spacingMin = 2;
    held.spacingMax = 11;
    std::mt19937 rng(424242);

    Score chars1;
    for (const Glyph *g : chars)
        for (int s = 0; s < samples; ++s)
            run(synthesise(*g, rng, held), g->code, 515, chars1);
    Score letters, digits;
    for (const Outline &o : outlines()) {
        if (o.mask != 0x20 && o.mask != 0x10)
            continue;
        for (int s = 0; s < 5; ++s)
            run(synthesise(o.glyph, rng, held), o.code, o.mask, o.mask == 0x20 ? letters : digits);
    }
    report("3,500 chars, held out", chars1);
    report("3,500 chars, loose hand", runSet(loose));
    report("3,500 chars, joined strokes", runSet(joined));
    report("letters", letters);
    report("digits", digits);
    return 0;
}
