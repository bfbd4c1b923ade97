// Makes the handwriting recognizer's model from stroke medians.
//
//   hwrmodelgen DATA_DIR ESSAY OPENCC_DIR MODEL_OUT MINI_OUT
//
// DATA_DIR holds the "<char>.json" files of the hanzi-writer-data package,
// ESSAY the word list of rime-essay (character ranking), OPENCC_DIR the
// OpenCC configurations. Pen samples are synthesised from the medians; the
// recognizer's own feature code turns them into counters; a linear map of
// the counters to 96 dimensions (discriminant analysis) is fitted on them
// and quantised to the model's index bytes and weights; the templates are
// cluster centres of each character's samples. The samples are distorted
// in the tool's own ways, loose writing included (strokes sized and placed
// on their own, curves through their corners, neighbouring strokes swapped
// or joined); the simplest common characters also get templates of a neat
// hand (straight, level strokes). The more used a character, the more
// templates it has. MINI_OUT gets a model of a few characters for the unit
// tests, with the same projection.
#include "hwrmodelfile.h"
#include "hwrsynth.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>

extern "C" void dsyev_(const char *jobz, const char *uplo, const int *n, double *a, const int *lda, double *w,
                       double *work, const int *lwork, int *info);

namespace {

const int Dims = 96;
const int Counters = 1024;

// Samples per class for the projection fit; samples and templates per most
// used character (the model's first group: one template more for the
// 1,000 most used, one less past the 2,500th), per further character;
// the NeatRank most used characters of at most SimpleStrokes strokes get
// NeatTemplates more from NeatSamples samples in a neat hand.
const int FitSamples = 32;
const int CommonSamples = 100;
const int CommonTemplates = 5;
const int FurtherTemplates = 2;
const int SimpleStrokes = 6;
const int NeatSamples = 80;
const int NeatTemplates = 5;
const int NeatRank = 2500;   // of the most used that many
// The distance (in 16ths) a Chinese template pays per stroke it has beyond
// the written ones. Chosen with hwreval --sweep on hand-written sets of
// their own seed: it helps neat writing of few strokes (十 before 斗), but
// every stroke joined in writing makes the right template pay it too.
const int ExtraStroke = 20;
// The distance (in 16ths) a character pays when found in the written
// strokes read with one of them as two joined in one pen-down (the straight
// piece between them taken for the pen's way up). Chosen with hwreval
// --sweep as above: joined strokes gain most from a small one.
const int Join = 5;

struct Class
{
    ushort code;
    int mask;
    Glyph glyph;
    int samples;    // samples for its templates
    int templates;  // templates made from them
    int neat = 0;   // further samples in a neat hand (straight, level strokes)
};

// Eigen-decomposition of a symmetric matrix (row-major, n x n): eigenvalues
// ascending, eigenvectors as columns of a (column-major from LAPACK's view,
// so row k of the returned array is eigenvector k).
bool eigen(std::vector<double> &a, int n, std::vector<double> &values)
{
    values.assign(size_t(n), 0.0);
    int info = 0, lwork = -1;
    double query = 0;
    dsyev_("V", "U", &n, a.data(), &n, values.data(), &query, &lwork, &info);
    lwork = int(query);
    std::vector<double> w(static_cast<size_t>(lwork), 0.0);
    dsyev_("V", "U", &n, a.data(), &n, values.data(), w.data(), &lwork, &info);
    return info == 0;
}

void fail(const QString &what)
{
    std::fprintf(stderr, "hwrmodel: %s\n", qPrintable(what));
    std::exit(1);
}

// Nibble of a projected value for one dimension's 15 thresholds.
int quantise(const int *thresholds, int v)
{
    int q = 0;
    while (q < 15 && v >= thresholds[q])
        ++q;
    return q;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 6) {
        std::fprintf(stderr, "usage: hwrmodelgen DATA_DIR ESSAY OPENCC_DIR MODEL_OUT MINI_OUT\n");
        return 2;
    }
    QString error;
    const QVector<Glyph> glyphs = loadMedians(QString::fromLocal8Bit(argv[1]), &error);
    if (glyphs.isEmpty())
        fail(error);
    const Ranking ranking = rankCharacters(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), &error);
    if (ranking.simplified.isEmpty())
        fail(error);

    // Groups of the characters: the most used, further ones with the
    // traditional forms of the most used, the rest.
    QHash<ushort, const Glyph *> byCode;
    for (const Glyph &g : glyphs)
        byCode.insert(g.code, &g);
    const int CommonCount = 4000, FurtherCount = 1600;
    QHash<ushort, int> mask;
    QHash<ushort, int> rank;   // place among the common characters
    int common = 0, further = 0;
    for (ushort c : ranking.simplified) {
        if (!byCode.contains(c) || mask.contains(c))
            continue;
        if (common < CommonCount) {
            mask.insert(c, 0x01);
            rank.insert(c, common);
            ++common;
        } else if (further < FurtherCount) {
            mask.insert(c, 0x02);
            ++further;
        }
    }
    for (auto it = mask.constBegin(); it != mask.constEnd(); ++it) {
        const ushort t = ranking.traditional.value(it.key());
        if (it.value() == 0x01 && t && byCode.contains(t) && !mask.contains(t))
            mask.insert(t, 0x02);
    }
    QVector<Class> classes;
    for (const Glyph &g : glyphs) {
        // Components and radicals of the data are no characters to write.
        if (g.code < 0x3400 || (g.code >= 0x2E80 && g.code < 0x3000))
            continue;
        const int m = mask.value(g.code, 0x80);
        // The more used a character, the more templates: of two look-alikes
        // the more used one is the likelier to come first.
        const int r = rank.value(g.code, CommonCount);
        const int commonTemplates = r < 1000 ? CommonTemplates + 1 : r < 2500 ? CommonTemplates : CommonTemplates - 1;
        classes.append({g.code, m, g, m == 0x01 ? CommonSamples : (m == 0x02 ? 10 : 6),
                        m == 0x01 ? commonTemplates : (m == 0x02 ? FurtherTemplates : 1)});
        // The simple common characters are often written neatly, each
        // stroke a straight line: templates of their own for that.
        if (m == 0x01 && g.strokes.size() <= SimpleStrokes && r < NeatRank) {
            classes.last().neat = NeatSamples;
            classes.last().templates += NeatTemplates;
        }
    }
    for (const Outline &o : outlines())
        classes.append({o.code, o.mask, o.glyph, 10, 2});
    std::fprintf(stderr, "hwrmodel: %d classes (%d common, %d further)\n", int(classes.size()), common, further);

    // A model without projection yet: the counters only.
    ModelParts parts;
    std::vector<uint8_t> model = layoutModel(parts);

    // Training samples: the tool's own distortions, with loose writing too
    // (strokes sized on their own, curves through their corners, strokes
    // swapped or joined).
    Distortion train;
    train.aspect = 0.12;
    train.strokeShift = 40;
    train.strokeScale = 0.15;
    train.cornerChance = 0.4;
    train.levelChance = 0.3;
    train.swapChance = 0.3;
    train.joinChance = 0.12;
    // The neat hand: strokes straight through their corners, level or
    // upright where nearly so, each placed and sized on its own.
    Distortion neat = train;
    neat.cornerChance = 1;
    neat.levelChance = 1;
    neat.swapChance = 0;
    neat.joinChance = 0;
    neat.wobble = 2;
    neat.strokeShift = 60;
    neat.strokeScale = 0.3;

    std::mt19937 rng(20240611);

    // 1. Counters of training samples: the common characters and the
    // outlines, FitSamples each.
    std::vector<std::vector<uint8_t>> rawSamples;
    std::vector<int> rawClass;
    QVector<int> fitClasses;
    for (int c = 0; c < classes.size(); ++c)
        if (classes[c].mask != 0x02 && classes[c].mask != 0x80)
            fitClasses.append(c);
    for (int c : fitClasses) {
        for (int s = 0; s < FitSamples; ++s) {
            SampleFeatures f;
            if (!sampleFeatures(model.data(), synthesise(classes[c].glyph, rng, train), &f))
                continue;
            rawSamples.emplace_back(f.raw, f.raw + Counters);
            rawClass.push_back(c);
        }
    }
    const int N = int(rawSamples.size());
    std::fprintf(stderr, "hwrmodel: %d samples for the projection\n", N);

    // 2. Scatter matrices: within the classes and between them.
    std::vector<double> total(size_t(Counters) * Counters, 0.0), mean(Counters, 0.0);
    for (const auto &x : rawSamples) {
        int nz[Counters], n = 0;
        for (int i = 0; i < Counters; ++i)
            if (x[size_t(i)]) {
                nz[n++] = i;
                mean[size_t(i)] += x[size_t(i)];
            }
        for (int a = 0; a < n; ++a) {
            const double xa = x[size_t(nz[a])];
            double *row = &total[size_t(nz[a]) * Counters];
            for (int b = a; b < n; ++b)
                row[nz[b]] += xa * x[size_t(nz[b])];
        }
    }
    QHash<int, std::vector<double>> classMean;
    QHash<int, int> classCount;
    for (int k = 0; k < N; ++k) {
        std::vector<double> &m = classMean[rawClass[size_t(k)]];
        if (m.empty())
            m.assign(Counters, 0.0);
        for (int i = 0; i < Counters; ++i)
            m[size_t(i)] += rawSamples[size_t(k)][size_t(i)];
        ++classCount[rawClass[size_t(k)]];
    }
    std::vector<double> between(size_t(Counters) * Counters, 0.0);
    for (auto it = classMean.begin(); it != classMean.end(); ++it) {
        const double n = classCount.value(it.key());
        std::vector<double> &m = it.value();
        int nz[Counters], cnt = 0;
        for (int i = 0; i < Counters; ++i) {
            m[size_t(i)] /= n;
            if (m[size_t(i)] != 0)
                nz[cnt++] = i;
        }
        for (int a = 0; a < cnt; ++a) {
            double *row = &between[size_t(nz[a]) * Counters];
            const double ma = n * m[size_t(nz[a])];
            for (int b = a; b < cnt; ++b)
                row[nz[b]] += ma * m[size_t(nz[b])];
        }
    }
    for (int i = 0; i < Counters; ++i)
        mean[size_t(i)] /= N;
    std::vector<double> within(size_t(Counters) * Counters);
    double trace = 0;
    for (int a = 0; a < Counters; ++a)
        for (int b = a; b < Counters; ++b) {
            const size_t ab = size_t(a) * Counters + size_t(b);
            const double w = (total[ab] - between[ab]) / N;
            between[ab] = (between[ab] - N * mean[size_t(a)] * mean[size_t(b)]) / N;
            within[ab] = w;
            within[size_t(b) * Counters + size_t(a)] = w;
            between[size_t(b) * Counters + size_t(a)] = between[ab];
            if (a == b)
                trace += w;
        }
    total.clear();
    total.shrink_to_fit();
    const double ridge = 0.02 * trace / Counters + 1e-6;
    for (int i = 0; i < Counters; ++i)
        within[size_t(i) * Counters + size_t(i)] += ridge;

    // 3. Whitening by the within-class scatter, then the main directions of
    // the class means.
    std::vector<double> lambda;
    if (!eigen(within, Counters, lambda))
        fail(QStringLiteral("eigen-decomposition failed"));
    // within row k = eigenvector k; W = U diag(1/sqrt(lambda)).
    std::vector<double> wt(size_t(Counters) * Counters);   // wt[k][i] = U[i][k] / sqrt(l_k)
    for (int k = 0; k < Counters; ++k) {
        const double s = 1.0 / std::sqrt(std::max(lambda[size_t(k)], 1e-12));
        for (int i = 0; i < Counters; ++i)
            wt[size_t(k) * Counters + size_t(i)] = within[size_t(k) * Counters + size_t(i)] * s;
    }
    // M = W^T B W: tmp = B W (column k of W is row k of wt), M[k][l] = wt_k . (B wt_l).
    std::vector<double> bw(size_t(Counters) * Counters, 0.0);   // bw[l][i] = (B wt_l)[i]
    for (int l = 0; l < Counters; ++l) {
        const double *v = &wt[size_t(l) * Counters];
        double *o = &bw[size_t(l) * Counters];
        for (int i = 0; i < Counters; ++i) {
            const double *row = &between[size_t(i) * Counters];
            double s = 0;
            for (int j = 0; j < Counters; ++j)
                s += row[j] * v[j];
            o[i] = s;
        }
    }
    std::vector<double> mm(size_t(Counters) * Counters);
    for (int k = 0; k < Counters; ++k)
        for (int l = k; l < Counters; ++l) {
            const double *a = &wt[size_t(k) * Counters];
            const double *b = &bw[size_t(l) * Counters];
            double s = 0;
            for (int i = 0; i < Counters; ++i)
                s += a[i] * b[i];
            mm[size_t(k) * Counters + size_t(l)] = s;
            mm[size_t(l) * Counters + size_t(k)] = s;
        }
    std::vector<double> mu;
    if (!eigen(mm, Counters, mu))
        fail(QStringLiteral("eigen-decomposition failed"));
    // Projection P[i][j] = sum_k wt[k][i] V[k][j], V's columns the last 96
    // eigenvectors of M.
    std::vector<double> proj(size_t(Counters) * Dims, 0.0);
    for (int j = 0; j < Dims; ++j) {
        const double *v = &mm[size_t(Counters - 1 - j) * Counters];
        for (int k = 0; k < Counters; ++k) {
            const double vk = v[k];
            if (vk == 0)
                continue;
            const double *w = &wt[size_t(k) * Counters];
            for (int i = 0; i < Counters; ++i)
                proj[size_t(i) * Dims + size_t(j)] += vk * w[i];
        }
    }

    // 4. Scale each dimension into the projected range and quantise the map
    // to 256 shared weight levels.
    std::vector<double> zsum(Dims, 0.0), zsq(Dims, 0.0);
    for (const auto &x : rawSamples)
        for (int j = 0; j < Dims; ++j) {
            double z = 0;
            for (int i = 0; i < Counters; ++i)
                if (x[size_t(i)])
                    z += x[size_t(i)] * proj[size_t(i) * Dims + size_t(j)];
            zsum[size_t(j)] += z;
            zsq[size_t(j)] += z * z;
        }
    std::vector<double> u(size_t(Counters) * Dims);
    for (int j = 0; j < Dims; ++j) {
        const double m = zsum[size_t(j)] / N;
        const double sd = std::sqrt(std::max(zsq[size_t(j)] / N - m * m, 1e-12));
        const double s = 60.0 * 128.0 / (std::fabs(m) + 3 * sd);
        for (int i = 0; i < Counters; ++i)
            u[size_t(i) * Dims + size_t(j)] = s * proj[size_t(i) * Dims + size_t(j)];
    }
    std::vector<double> sorted(u);
    std::sort(sorted.begin(), sorted.end());
    double levels[256];
    for (int k = 0; k < 256; ++k)
        levels[k] = sorted[size_t((k + 0.5) / 256.0 * sorted.size())];
    for (int v = 1; v <= 10; ++v)
        for (int k = 0; k < 256; ++k)
            parts.weights[v - 1][k] = int16_t(std::lround(std::max(-32768.0, std::min(32767.0, v * levels[k]))));
    for (int j = 0; j < Dims; ++j)
        for (int i = 0; i < Counters; ++i) {
            const double x = u[size_t(i) * Dims + size_t(j)];
            const int k = int(std::lower_bound(levels, levels + 256, x) - levels);
            int best = std::min(k, 255);
            if (k > 0 && (k == 256 || std::fabs(levels[k - 1] - x) < std::fabs(levels[best] - x)))
                best = k - 1;
            parts.projIndex[size_t(j) * Counters + size_t(i)] = uint8_t(best);
        }
    rawSamples.clear();
    model = layoutModel(parts);

    // 5. Nibble tables from the projected values the recognizer computes:
    // sixteen bins of equal share per dimension, their means as values.
    std::vector<std::vector<int>> projected(Dims);
    for (int c : fitClasses) {
        SampleFeatures f;
        if (!sampleFeatures(model.data(), synthesise(classes[c].glyph, rng, train), &f))
            continue;
        for (int j = 0; j < Dims; ++j)
            projected[size_t(j)].push_back(f.projected[j]);
    }
    int thresholds[Dims][15];
    int centre[Dims][16];
    for (int j = 0; j < Dims; ++j) {
        std::vector<int> &v = projected[size_t(j)];
        std::sort(v.begin(), v.end());
        for (int q = 0; q < 15; ++q) {
            int t = v[size_t((q + 1) * v.size() / 16)];
            if (q > 0 && t <= thresholds[j][q - 1])
                t = thresholds[j][q - 1] + 1;
            thresholds[j][q] = t;
        }
        double sum[16] = {};
        int cnt[16] = {};
        for (int x : v) {
            const int q = quantise(thresholds[j], x);
            sum[q] += x;
            ++cnt[q];
        }
        for (int q = 0; q < 16; ++q) {
            const int lo = q == 0 ? 0 : thresholds[j][q - 1];
            const int hi = q == 15 ? 127 : thresholds[j][q] - 1;
            centre[j][q] = cnt[q] ? int(std::lround(sum[q] / cnt[q])) : std::min(127, (lo + hi) / 2);
        }
    }
    for (int i = 0; i < 48; ++i) {
        for (int v = 0; v < 128; ++v)
            parts.nibble[i][v] = uint8_t((quantise(thresholds[2 * i], v) << 4) | quantise(thresholds[2 * i + 1], v));
        for (int q = 0; q < 16; ++q) {
            parts.values[i][q] = uint8_t(centre[2 * i][q]);
            parts.values[i][16 + q] = uint8_t(centre[2 * i + 1][q]);
        }
    }
    for (int d = 0; d < 256; ++d)
        parts.fineWeight[d] = uint16_t(std::min((d * d + 1) / 2, 330));
    model = layoutModel(parts);

    // 6. Templates: cluster centres of each class's samples, per dimension
    // the nibble nearest to the cluster's values.
    auto makeTemplates = [&](const Class &cl, std::mt19937 &r, QVector<ModelTemplate> &out) {
        QVector<SampleFeatures> fs;
        for (int s = 0; s < cl.samples + cl.neat; ++s) {
            SampleFeatures f;
            if (sampleFeatures(model.data(), synthesise(cl.glyph, r, s < cl.samples ? train : neat), &f))
                fs.append(f);
        }
        if (fs.isEmpty())
            return;
        // Nibble of each sample per dimension and its value.
        auto nib = [&](const SampleFeatures &f, int j) {
            return j % 2 == 0 ? (f.packed[j / 2] >> 4) : (f.packed[j / 2] & 15);
        };
        auto val = [&](int j, int q) { return int(parts.values[j / 2][(j % 2) * 16 + q]); };
        const int k = std::min(cl.templates, int(fs.size()));
        QVector<int> assign(fs.size(), 0);
        // Farthest-first seeds, then a few rounds of assignment.
        QVector<QVector<double>> centres;
        auto dist = [&](const SampleFeatures &f, const QVector<double> &c) {
            double d = 0;
            for (int j = 0; j < Dims; ++j) {
                const double e = val(j, nib(f, j)) - c[j];
                d += e * e;
            }
            return d;
        };
        auto asVector = [&](const SampleFeatures &f) {
            QVector<double> c(Dims);
            for (int j = 0; j < Dims; ++j)
                c[j] = val(j, nib(f, j));
            return c;
        };
        centres.append(asVector(fs[0]));
        while (centres.size() < k) {
            int far = 0;
            double farD = -1;
            for (int s = 0; s < fs.size(); ++s) {
                double m = 1e300;
                for (const auto &c : centres)
                    m = std::min(m, dist(fs[s], c));
                if (m > farD) {
                    farD = m;
                    far = s;
                }
            }
            centres.append(asVector(fs[far]));
        }
        for (int round = 0; round < 5; ++round) {
            for (int s = 0; s < fs.size(); ++s) {
                int best = 0;
                for (int c = 1; c < k; ++c)
                    if (dist(fs[s], centres[c]) < dist(fs[s], centres[best]))
                        best = c;
                assign[s] = best;
            }
            for (int c = 0; c < k; ++c) {
                QVector<double> sum(Dims, 0.0);
                int n = 0;
                for (int s = 0; s < fs.size(); ++s)
                    if (assign[s] == c) {
                        const QVector<double> v = asVector(fs[s]);
                        for (int j = 0; j < Dims; ++j)
                            sum[j] += v[j];
                        ++n;
                    }
                if (n)
                    for (int j = 0; j < Dims; ++j)
                        centres[c][j] = sum[j] / n;
            }
        }
        for (int c = 0; c < k; ++c) {
            ModelTemplate t;
            t.code = cl.code;
            t.mask = cl.mask;
            int strokesSum = 0, n = 0;
            int nibs[Dims];
            for (int j = 0; j < Dims; ++j) {
                int best = 0;
                long bestCost = -1;
                for (int q = 0; q < 16; ++q) {
                    long cost = 0;
                    for (int s = 0; s < fs.size(); ++s)
                        if (assign[s] == c)
                            cost += parts.fineWeight[std::abs(val(j, q) - val(j, nib(fs[s], j)))];
                    if (bestCost < 0 || cost < bestCost) {
                        bestCost = cost;
                        best = q;
                    }
                }
                nibs[j] = best;
            }
            for (int s = 0; s < fs.size(); ++s)
                if (assign[s] == c) {
                    strokesSum += fs[s].strokes;
                    ++n;
                }
            if (!n)
                continue;
            t.strokes = cl.mask & 0x70 ? int(std::lround(double(strokesSum) / n)) : cl.glyph.strokes.size();
            for (int i = 0; i < 48; ++i)
                t.packed[i] = uint8_t(nibs[2 * i] | (nibs[2 * i + 1] << 4));
            out.append(t);
        }
    };
    QVector<ModelTemplate> all;
    for (const Class &cl : classes)
        makeTemplates(cl, rng, all);
    std::fprintf(stderr, "hwrmodel: %d templates\n", int(all.size()));
    // The code locators reach 128 chunks of 256 templates.
    if (all.size() > 32768)
        fail(QStringLiteral("%1 templates: the model holds at most 32768").arg(all.size()));

    // 7. The self test: a stored sample of the first common character.
    auto finish = [&](ModelParts p, const Glyph &g, const QString &file) {
        std::mt19937 r(7);
        QVector<WORD> s = synthesise(g, r, train);
        hwr_check_strokes(s.data());
        int words = 1;
        for (int k = 0; k < s[0]; ++k)
            words += 1 + 2 * s[words];
        p.selfTestStrokes = s.mid(0, words);
        p.selfTestCode = g.code;
        p.selfTestByte = 0;
        std::vector<uint8_t> m = layoutModel(p);
        static uint8_t work[36864];
        hwr_init(m.data());
        hwr_set_workspace(work);
        HwrCommandRecord *rec = hwr_record();
        rec->command = HWR_CMD_SELFTEST;
        const int got = hwr_command();
        p.selfTestByte = uint8_t(got);
        m = layoutModel(p);
        hwr_init(m.data());
        hwr_set_workspace(work);
        rec->command = HWR_CMD_SELFTEST;
        if (hwr_command() != 0)
            fail(QStringLiteral("self test of %1 does not pass").arg(file));
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly) || f.write(reinterpret_cast<const char *>(m.data()), qint64(m.size())) != qint64(m.size()))
            fail(QStringLiteral("cannot write %1").arg(file));
        std::fprintf(stderr, "hwrmodel: %s: %d bytes, %d templates\n", qPrintable(file), int(m.size()),
                     int(p.templates.size()));
    };
    ModelParts full = parts;
    full.templates = all;
    full.extraStroke = uint8_t(ExtraStroke);
    full.join = uint8_t(Join);
    const Glyph *first = byCode.value(ranking.simplified.value(0));
    finish(full, first ? *first : glyphs.first(), QString::fromLocal8Bit(argv[4]));

    // The mini model: a few characters, digits, letters and symbols.
    ModelParts mini = parts;
    // 一二三十 in the first group, 口人大中 in the second.
    const QString miniChars = QStringLiteral("一二三十口人大中");
    const QString miniOthers = QStringLiteral("17LTO+-");
    std::mt19937 mr(99);
    for (const Class &cl : classes) {
        const bool chinese = (cl.mask & 0x83) && miniChars.contains(QChar(cl.code));
        const bool other = (cl.mask & 0x70) && miniOthers.contains(QChar(cl.code));
        if (!chinese && !other)
            continue;
        Class c = cl;
        c.mask = chinese ? (miniChars.indexOf(QChar(cl.code)) < 4 ? 0x01 : 0x02) : cl.mask;
        c.templates = 2;
        c.samples = 8;
        makeTemplates(c, mr, mini.templates);
    }
    finish(mini, *byCode.value(QChar(0x4E2D).unicode()), QString::fromLocal8Bit(argv[5]));
    return 0;
}
