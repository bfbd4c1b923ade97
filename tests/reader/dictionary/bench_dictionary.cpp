// Speed of the dictionary against Debian's sdcv, in one run. Run by hand:
//   bench_dictionary [rounds]          look-ups in fresh processes
//   bench_dictionary --device [taps]   tapped words on the simulated device
//   bench_dictionary --generate DIR    only writes the generated dictionary
//
// Two dictionaries: one of 120,000 words and about 30 MB of definitions that
// the benchmark generates into a temporary folder and compresses with
// Debian's dictzip, and Debian's stardict-czech. For each, rounds turn the
// order in which three fresh processes run: this benchmark as a console
// program that opens the dictionaries as the reading screen does and looks
// one word up, the same with the widget toolkit started and the look-up
// made through a VelaDic widget, and `sdcv -n --data-dir DIR WORD`; each
// side has its own home folder. The first pass of a round is cold (no cache
// file of either side), the second finds the cache files the first wrote.
//
// --device starts the program on the simulated device with the generated
// dictionary installed, opens the sample text book, enters dictionary mode
// and taps words: the time from the pen records to the panel update that
// shows the definition (the first tap opens the dictionary; the later ones
// find it open), and for a word in no dictionary.
#include "reader/dictionary/veladic.h"
#include "device/vela.h"
#include "readerdevice.h"
#include "stardictfixtures.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cstdio>

using namespace StarDictFixtures;

namespace {

const char kCzech[] = "/usr/share/stardict/dic";
const QStringList kCzechWords = {"fax", "abstrakce", "kompetence", "meteorologie", "paradoxní",
                                 "revoluce", "kapitál", "tolerance", "variace", "mentor"};
// The words of the sample text book's pages, so that a tap on any of them
// finds a definition; "would" is left out, for a word in no dictionary.
const char kBookText[] = "chapter this is a sample text book of the simulated device page through it with the "
                         "keys or stroke pen panel shows each as welcome";
const int kWords = 120000;

// A small random generator of its own, so that every run makes the same words.
struct Random
{
    quint64 state = 0x9E3779B97F4A7C15ull;
    quint32 next()
    {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return quint32(state >> 33);
    }
    int below(int n) { return int(next() % quint32(n)); }
};

// Consonant-vowel words of 3 to 6 syllables; without w, l, d, h, y none of
// them is within the fuzzy search's reach of "would".
QByteArray syllables(Random &r, int count)
{
    static const char consonants[] = "bcfgkmnprstvz";
    static const char vowels[] = "aeiou";
    QByteArray w;
    for (int i = 0; i < count; ++i) {
        w += consonants[r.below(int(sizeof consonants) - 1)];
        w += vowels[r.below(int(sizeof vowels) - 1)];
    }
    return w;
}

QByteArray be32(quint32 v)
{
    const char b[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    return QByteArray(b, 4);
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// 120,000 headwords (the book's words among them) with definitions of about
// 250 bytes each, written into folder as generated.ifo, .idx and .dict.dz.
QString generate(const QString &folder, QStringList *sampleWords, qint64 *definitionBytes)
{
    Random r;
    QVector<QByteArray> vocabulary;
    for (int i = 0; i < 3000; ++i)
        vocabulary << syllables(r, 1 + r.below(4));
    QSet<QByteArray> seen;
    for (const QByteArray &w : QByteArray(kBookText).split(' '))
        seen.insert(w);
    while (seen.size() < kWords)
        seen.insert(syllables(r, 3 + r.below(4)));
    QList<QByteArray> keys = seen.values();
    std::sort(keys.begin(), keys.end());
    QByteArray idx, dict;
    for (const QByteArray &k : keys) {
        QByteArray meaning = k + ": ";
        const int n = 14 + r.below(55);
        for (int i = 0; i < n; ++i)
            meaning += vocabulary[r.below(vocabulary.size())] + (i % 9 == 8 ? ". " : " ");
        idx += k + '\0' + be32(quint32(dict.size())) + be32(quint32(meaning.size()));
        dict += meaning;
    }
    for (int i = 0; i < 10; ++i)
        *sampleWords << QString::fromLatin1(keys[(i * 7919 + 13) % keys.size()]);
    *definitionBytes = dict.size();
    const QString base = folder + "/generated.";
    const QByteArray ifo = "StarDict's dict ifo file\nversion=2.4.2\nbookname=Generated\nwordcount="
                           + QByteArray::number(keys.size()) + "\nidxfilesize=" + QByteArray::number(idx.size())
                           + "\nsametypesequence=m\n";
    if (!QDir().mkpath(folder) || !writeFile(base + "ifo", ifo) || !writeFile(base + "idx", idx)
        || !writeFile(base + "dict", dict) || !dictzipTool(base + "dict"))
        return QString();
    return base + "ifo";
}

bool copyFiles(const QString &from, const QString &pattern, const QString &to)
{
    QDir().mkpath(to);
    for (const QFileInfo &f : QDir(from).entryInfoList({pattern}, QDir::Files)) {
        QFile::remove(to + "/" + f.fileName());
        if (!QFile::copy(f.filePath(), to + "/" + f.fileName()))
            return false;
    }
    return true;
}

// Cache files a look-up leaves: ours in the home folder or beside the
// index, sdcv's beside the index or under its home.
void removeCaches(const QString &folder)
{
    QDirIterator it(folder, {"*.oft", "*.clt"}, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        QFile::remove(it.next());
}

double median(QVector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v[v.size() / 2];
}

// Runs program and gives its wall time in ms (and its output).
double timed(const QString &program, const QStringList &args, const QProcessEnvironment &env, QByteArray *out)
{
    QProcess p;
    p.setProcessEnvironment(env);
    QElapsedTimer t;
    t.start();
    p.start(program, args);
    p.waitForFinished(-1);
    const double ms = t.nsecsElapsed() / 1e6;
    if (out)
        *out = p.readAllStandardOutput();
    return ms;
}

// In the child: one look-up as the reading screen makes it; prints its time
// and the length of the text it gave. The console child runs the look-up
// the reading screen's VelaDic runs without starting the widget toolkit;
// the GUI child starts it and looks up through a VelaDic widget.
int child(const QString &root, const QString &word, bool gui)
{
    qputenv("VELA_ROOT", QFile::encodeName(root));
    Vela::settings();
    QElapsedTimer t;
    t.start();
    QString text;
    if (gui) {
        VelaDic dic;
        dic.lookup(word);
        text = dic.getOutput();
    } else {
        text = VelaDic::lookupText(word);
    }
    std::printf("%.3f %d\n", t.nsecsElapsed() / 1e6, int(text.size()));
    return 0;
}

struct Side
{
    QVector<double> process[2]; // cold, with caches
    QVector<double> lookup[2];
};

int processes(const QString &self, int rounds)
{
    QTemporaryDir work;
    QStringList generatedWords;
    QElapsedTimer made;
    made.start();
    qint64 definitions = 0;
    if (!haveDictzipTool() || generate(work.filePath("generated"), &generatedWords, &definitions).isEmpty()) {
        std::fprintf(stderr, "could not generate the dictionary (is dictzip installed?)\n");
        return 1;
    }
    qint64 bytes = 0;
    for (const QFileInfo &f : QDir(work.filePath("generated")).entryInfoList(QDir::Files))
        bytes += f.size();
    std::printf("generated: %d words, %.1f MB of definitions, %.1f MB in files (%.1f s)\n", kWords,
                definitions / 1048576.0, bytes / 1048576.0, made.elapsed() / 1000.0);
    struct Set
    {
        QString name, from, pattern;
        QStringList words;
    };
    QList<Set> sets{{"generated, 120,000 words", work.filePath("generated"), "generated.*", generatedWords}};
    if (QFileInfo::exists(QString(kCzech) + "/czech-cizi.ifo"))
        sets.append({"stardict-czech", kCzech, "czech-cizi.*", kCzechWords});
    else
        std::printf("stardict-czech is not installed: left out\n");

    for (const Set &set : sets) {
        // Each side has a device root (or home) of its own, so that none
        // finds the cache files another wrote.
        const QString root = work.filePath("ours/console");
        const QString guiRoot = work.filePath("ours/gui");
        const QString theirs = work.filePath("theirs");
        QDir(work.filePath("ours")).removeRecursively();
        QDir(theirs).removeRecursively();
        if (!copyFiles(set.from, set.pattern, root + "/usr/local/astrel/res/dic")
            || !copyFiles(set.from, set.pattern, guiRoot + "/usr/local/astrel/res/dic")
            || !copyFiles(set.from, set.pattern, theirs + "/dic"))
            return 1;
        QDir().mkpath(theirs + "/home");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("VELA_DEBUG", "0");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        // The debug lines go where the program's log level sends them: nowhere.
        env.insert("QT_LOGGING_RULES", "*.debug=false");
        QProcessEnvironment sdcvEnv = env;
        sdcvEnv.insert("HOME", theirs + "/home");
        sdcvEnv.insert("XDG_CACHE_HOME", theirs + "/home/.cache");
        sdcvEnv.insert("LC_ALL", "C.UTF-8");
        Side console, gui, sdcv;
        int found[3] = {0, 0, 0};
        for (int r = 0; r < rounds; ++r) {
            const QString word = set.words[r % set.words.size()];
            removeCaches(work.filePath("ours"));
            removeCaches(theirs);
            // Each pass runs the three in an order that turns with the
            // round, so each of them runs first in a third of the rounds.
            for (int pass = 0; pass < 2; ++pass) {
                for (int turn = 0; turn < 3; ++turn) {
                    const int who = (turn + r) % 3;
                    QByteArray out;
                    if (who == 2) {
                        sdcv.process[pass] << timed("sdcv", {"-n", "--data-dir", theirs + "/dic", word}, sdcvEnv, &out);
                        found[2] += out.contains("-->") ? 1 : 0;
                        continue;
                    }
                    Side &side = who == 0 ? console : gui;
                    side.process[pass] << timed(self, {who == 0 ? "--child" : "--child-gui", who == 0 ? root : guiRoot, word},
                                                env, &out);
                    const QList<QByteArray> f = out.trimmed().split(' ');
                    side.lookup[pass] << f.value(0).toDouble();
                    found[who] += f.value(1).toInt() > 0 && !out.contains("Nothing found") ? 1 : 0;
                }
            }
        }
        // The program's own start, without a dictionary to open.
        QVector<double> start;
        for (int r = 0; r < rounds; ++r)
            start << timed(self, {"--child", work.filePath("empty"), "word"}, env, nullptr);
        std::printf("\n%s, %d rounds, medians in ms (found: console %d, GUI %d, sdcv %d of %d)\n",
                    qPrintable(set.name), rounds, found[0], found[1], found[2], 2 * rounds);
        std::printf("  the console process with no dictionary to open: %.1f\n", median(start));
        for (int pass = 0; pass < 2; ++pass) {
            const double s = median(sdcv.process[pass]);
            std::printf("  %s sdcv process %.1f\n", pass ? "with caches:" : "cold:       ", s);
            std::printf("    ours, console process %.1f (look-up %.1f): %.2f x sdcv\n", median(console.process[pass]),
                        median(console.lookup[pass]), s > 0 ? median(console.process[pass]) / s : 0);
            std::printf("    ours, GUI process     %.1f (look-up %.1f): %.2f x sdcv\n", median(gui.process[pass]),
                        median(gui.lookup[pass]), s > 0 ? median(gui.process[pass]) / s : 0);
        }
    }
    return 0;
}

// The time from a tap to the panel update that follows the look-up's end.
double tapToPanel(ReaderDevice &device, const QPoint &p, QString *result)
{
    QProcess &app = device.process();
    const int from = device.output().size();
    QElapsedTimer t;
    t.start();
    device.tap(p);
    static const QRegularExpression update("VelaScreen::updatePanel");
    while (t.elapsed() < 20000) {
        app.waitForReadyRead(2);
        const QString out = device.output().mid(from);
        const int end = out.indexOf("end search word");
        if (end >= 0 && out.indexOf(update, end) >= 0) {
            const double ms = t.nsecsElapsed() / 1e6;
            const int at = out.indexOf("search word output = ");
            *result = out.mid(at + 21, qMax(0, qMin(60, end - at - 21))).simplified();
            return ms;
        }
    }
    std::fprintf(stderr, "no definition on the panel; the program's output ends with:\n%s\n",
                 qPrintable(device.output().mid(from).right(1500)));
    return -1;
}

int onDevice(int taps)
{
    QTemporaryDir work;
    QStringList unused;
    qint64 definitions = 0;
    if (!haveDictzipTool() || generate(work.filePath("generated"), &unused, &definitions).isEmpty()) {
        std::fprintf(stderr, "could not generate the dictionary (is dictzip installed?)\n");
        return 1;
    }
    ReaderDevice device;
    if (!device.root().isValid() || !device.makeDevice()
        || !copyFiles(work.filePath("generated"), "generated.*", device.root().host("/usr/local/astrel/res/generated")))
        return 1;
    if (!device.start() || !device.openFromLibrary(QStringLiteral("Welcome.txt"))) {
        std::fprintf(stderr, "the book did not open\n%s\n", qPrintable(device.output().right(2000)));
        return 1;
    }
    // The menu, its dictionary entry, the panel.
    device.key(KEY_MENU);
    device.waitForPanel([](const QImage &p) { return ink(p, QRect(131, 442, 338, 34)) > 2000; });
    const int mark = device.mark();
    device.tap(187, 598);
    if (!device.waitForOutput("handleDictionary", mark)) {
        std::fprintf(stderr, "no dictionary mode\n");
        return 1;
    }
    device.waitForPanel([](const QImage &p) { return ink(p, QRect(14, 592, 460, 56)) > 60; });
    // Words of the first lines of the page: "Chapter", "This", "sample",
    // "book", "simulated", "device", "Page", "through", "keys", "stroke",
    // "pen", "panel", "shows"; "would" is in no dictionary.
    const QList<QPoint> words{{40, 110},  {145, 110}, {260, 110}, {372, 110}, {60, 135},  {150, 135}, {240, 135},
                              {330, 135}, {560, 135}, {140, 160}, {265, 160}, {340, 160}, {420, 160}};
    const QPoint would(170, 185);
    QVector<double> found, missing;
    QString text;
    const double first = tapToPanel(device, words[0], &text);
    std::printf("first tap (opens the dictionary): %.1f ms  [%s]\n", first, qPrintable(text));
    for (int i = 0; i < taps; ++i) {
        const double ms = tapToPanel(device, words[(i + 1) % words.size()], &text);
        if (ms >= 0)
            found << ms;
        if (i < words.size())
            std::printf("  tap %d: %.1f ms  [%s]\n", i + 1, ms, qPrintable(text));
        const double none = tapToPanel(device, would, &text);
        if (none >= 0)
            missing << none;
        if (i == 0)
            std::printf("  word in no dictionary: %.1f ms  [%s]\n", none, qPrintable(text));
    }
    if (found.isEmpty() || missing.isEmpty())
        return 1;
    std::printf("tapped word to its definition on the panel, dictionary open: median %.1f ms, worst %.1f ms of %d "
                "(goal 30)\n",
                median(found), *std::max_element(found.begin(), found.end()), int(found.size()));
    std::printf("word not found to its text on the panel: median %.1f ms, worst %.1f ms of %d (goal 60)\n",
                median(missing), *std::max_element(missing.begin(), missing.end()), int(missing.size()));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    qputenv("VELA_DEBUG", "0");
    if (mode == "--device") {
        QCoreApplication app(argc, argv);
        return onDevice(argc > 2 ? std::max(1, atoi(argv[2])) : 20);
    }
    if (mode == "--child" && argc >= 4) {
        QCoreApplication app(argc, argv);
        return child(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), false);
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (mode == "--child-gui" && args.size() >= 4)
        return child(args[2], args[3], true);
    if (mode == "--generate" && args.size() >= 3) {
        // Only the dictionary, into a folder, for a look at it by hand.
        QStringList words;
        qint64 definitions = 0;
        return generate(args[2], &words, &definitions).isEmpty() ? 1 : 0;
    }
    return processes(app.applicationFilePath(), args.size() > 1 ? std::max(1, args[1].toInt()) : 5);
}
