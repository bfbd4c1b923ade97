// Speed of one look-up on Debian's stardict-czech against Debian's sdcv in
// the same run, each in a fresh process with its own home folder, so that
// neither reads the other's cache files. Run by hand:
//   bench_dictionary [rounds]
// Figures: the first look-up after start (no cache yet), a later start
// (caches there), and look-ups after the first inside one process.
#include "reader/dictionary/veladic.h"
#include "device/vela.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cstdio>

namespace {

const char kFolder[] = "/usr/share/stardict/dic";
const QStringList kWords = {"fax", "abstrakce", "kompetence", "meteorologie", "paradoxní",
                            "revoluce", "kapitál", "tolerance", "variace", "mentor"};

bool copyDictionary(const QString &to)
{
    QDir().mkpath(to);
    for (const QFileInfo &f : QDir(kFolder).entryInfoList({"czech-cizi.*"}, QDir::Files)) {
        if (!QFile::copy(f.filePath(), to + "/" + f.fileName()))
            return false;
    }
    return true;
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

// In the child: look-ups one after the other; prints the time of each.
int child(const QString &root, const QStringList &words)
{
    qputenv("VELA_ROOT", QFile::encodeName(root));
    // The program has its settings and its widgets long before the first
    // look-up.
    Vela::settings();
    delete new QWidget;
    QTextStream out(stdout);
    for (const QString &w : words) {
        QElapsedTimer t;
        t.start();
        VelaDic dic;
        dic.lookup(w);
        const QString text = dic.getOutput();
        out << t.nsecsElapsed() / 1e6 << " " << text.size() << "\n";
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("VELA_DEBUG", "0");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 3 && args[1] == "--child")
        return child(args[2], args.mid(3));
    if (!QFileInfo::exists(QString(kFolder) + "/czech-cizi.ifo")) {
        std::fprintf(stderr, "stardict-czech is not installed\n");
        return 1;
    }
    const int rounds = args.size() > 1 ? std::max(1, args[1].toInt()) : 5;
    QVector<double> oursColdLookup, oursColdProcess, oursWarmLookup, oursWarmProcess, oursLater;
    QVector<double> sdcvCold, sdcvWarm, sdcvLater;
    for (int r = 0; r < rounds; ++r) {
        const QString word = kWords[r % kWords.size()];
        QTemporaryDir ours, theirs;
        const QString root = ours.path() + "/root";
        copyDictionary(root + "/usr/local/astrel/res/czech");
        copyDictionary(theirs.path() + "/dic");
        QDir().mkpath(theirs.path() + "/home");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("VELA_DEBUG", "0");
        QProcessEnvironment sdcvEnv = env;
        sdcvEnv.insert("HOME", theirs.path() + "/home");
        const QStringList sdcvArgs = {"-n", "-x", "-2", theirs.path() + "/dic"};

        for (int pass = 0; pass < 2; ++pass) { // cold, then with caches
            QByteArray out;
            const double process = timed(app.applicationFilePath(), {"--child", root, word}, env, &out);
            const double lookup = out.split(' ').value(0).toDouble();
            (pass ? oursWarmProcess : oursColdProcess).append(process);
            (pass ? oursWarmLookup : oursColdLookup).append(lookup);
            (pass ? sdcvWarm : sdcvCold).append(timed("sdcv", sdcvArgs + QStringList{word}, sdcvEnv, nullptr));
        }
        // Ten look-ups in one process, after the first.
        QByteArray out;
        timed(app.applicationFilePath(), QStringList{"--child", root} + kWords, env, &out);
        const QList<QByteArray> lines = out.trimmed().split('\n');
        QVector<double> later;
        for (int i = 1; i < lines.size(); ++i)
            later.append(lines[i].split(' ').value(0).toDouble());
        oursLater.append(median(later));
        const double one = timed("sdcv", sdcvArgs + kWords.mid(0, 1), sdcvEnv, nullptr);
        const double ten = timed("sdcv", sdcvArgs + kWords, sdcvEnv, nullptr);
        sdcvLater.append((ten - one) / (kWords.size() - 1));
    }
    std::printf("stardict-czech, %d rounds, medians in ms\n", rounds);
    std::printf("first look-up, no cache:   ours %.2f (whole process %.2f), sdcv process %.2f\n",
                median(oursColdLookup), median(oursColdProcess), median(sdcvCold));
    std::printf("first look-up, with cache: ours %.2f (whole process %.2f), sdcv process %.2f\n",
                median(oursWarmLookup), median(oursWarmProcess), median(sdcvWarm));
    std::printf("later look-ups in one process: ours %.2f, sdcv %.2f (extra time per word)\n",
                median(oursLater), median(sdcvLater));
    return 0;
}
