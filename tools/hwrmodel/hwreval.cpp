// Evaluates a handwriting model on two sets of samples the model tool does
// not train on:
// - held out: the tool's own sample maker with other distortion settings
//   and seeds;
// - loose hand: a writer of its own (hwrhand), with loose proportions, each
//   stroke sized and placed on its own, neighbouring strokes swapped or
//   joined, and curves written straight.
//
//   hwreval DATA_DIR ESSAY OPENCC_DIR MODEL [SAMPLES]
//
// Recognises SAMPLES (default 1) samples of each of the 3,500 most used
// characters (Chinese filter 515) per set, and five of each letter (filter
// 32) and digit (filter 16), and prints top-1 and top-10 accuracy and the
// time per recognition.
#include "hwrhand.h"
#include "hwrmodelfile.h"
#include "hwrsynth.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>

#include <cstdio>
#include <random>

namespace {

alignas(16) uint8_t work[36864];

struct Score
{
    int n = 0, top1 = 0, top10 = 0;
    qint64 ns = 0;
};

void run(QVector<WORD> s, ushort code, int filter, Score &score)
{
    WORD result[1 + 2 * 10];
    QElapsedTimer t;
    t.start();
    // As the engine does: prepare, then recognize with at most 10 candidates.
    int n = 0;
    result[0] = 0;
    if (hwr_set_workspace(work) && hwr_check_strokes(s.data()) == 0)
        n = hwr_recognize(s.data(), filter, 10, result);
    score.ns += t.nsecsElapsed();
    ++score.n;
    for (int k = 0; k < n; ++k)
        if (result[1 + 2 * k] == code) {
            ++score.top10;
            if (k == 0)
                ++score.top1;
            break;
        }
}

void report(const char *what, const Score &s)
{
    std::printf("%-28s %6d samples  top-1 %5.1f %%  top-10 %5.1f %%  %.2f ms per recognition\n", what, s.n,
                s.n ? 100.0 * s.top1 / s.n : 0.0, s.n ? 100.0 * s.top10 / s.n : 0.0,
                s.n ? s.ns / 1e6 / s.n : 0.0);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 5) {
        std::fprintf(stderr, "usage: hwreval DATA_DIR ESSAY OPENCC_DIR MODEL [SAMPLES]\n");
        return 2;
    }
    QString error;
    const QVector<Glyph> glyphs = loadMedians(QString::fromLocal8Bit(argv[1]), &error);
    const Ranking ranking = rankCharacters(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), &error);
    QFile f(QString::fromLocal8Bit(argv[4]));
    if (glyphs.isEmpty() || ranking.simplified.isEmpty() || !f.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "hwreval: %s\n", qPrintable(error.isEmpty() ? f.errorString() : error));
        return 1;
    }
    const QByteArray modelBytes = f.readAll();
    std::vector<uint8_t> model(modelBytes.begin(), modelBytes.end());
    const int samples = argc > 5 ? QByteArray(argv[5]).toInt() : 1;
    if (hwr_init(model.data()) == 0 || !hwr_set_workspace(work)) {
        std::fprintf(stderr, "hwreval: not a model\n");
        return 1;
    }
    hwr_record()->command = HWR_CMD_SELFTEST;
    std::printf("self test: %d\n", hwr_command());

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

    QHash<ushort, const Glyph *> byCode;
    for (const Glyph &g : glyphs)
        byCode.insert(g.code, &g);
    HandStyle hand;
    std::mt19937 handRng(8675309);

    Score chars, loose;
    int taken = 0;
    for (ushort c : ranking.simplified) {
        if (taken == 3500)
            break;
        const Glyph *g = byCode.value(c);
        if (!g)
            continue;
        ++taken;
        for (int s = 0; s < samples; ++s) {
            run(synthesise(*g, rng, held), c, 515, chars);
            run(handwrite(*g, handRng, hand), c, 515, loose);
        }
    }
    Score letters, digits;
    for (const Outline &o : outlines()) {
        if (o.mask != 0x20 && o.mask != 0x10)
            continue;
        for (int s = 0; s < 5; ++s)
            run(synthesise(o.glyph, rng, held), o.code, o.mask, o.mask == 0x20 ? letters : digits);
    }
    report("3,500 chars, held out", chars);
    report("3,500 chars, loose hand", loose);
    report("letters", letters);
    report("digits", digits);
    return 0;
}
