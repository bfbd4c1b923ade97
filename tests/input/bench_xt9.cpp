// Cost per key of the Chinese input kit: addKey plus candidates for every
// key of fixed Pinyin, Zhuyin and stroke inputs. Run by hand; prints the
// mean and the slowest key per input kind, and the start-up of the kit.
#include "input/xt9/xt9chinesekit.h"
#include "input/xt9/xt9pinyinengine.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Measures an input engine key by key, timing addKey and candidates together as one step. The
// inputs are cut by chars into one-character keys. main installs the kit before it makes and
// starts the engine, then sends that one engine through three input kinds, each with its own
// language and mode. run resets the engine before each input, outside the timed span.
QStringList chars(const QString &s)
{
    QStringList l;
    for (QChar c : s)
        l.append(QString(c));
    return l;
}

void run(XT9PinyinEngine &engine, const char *name, int language, int mode, const QList<QStringList> &inputs)
{
    engine.setLanguage(language);
    engine.setMode(mode);
    QVector<QString> words;
    qint64 total = 0;
    qint64 worst = 0;
    int keys = 0;
    for (const QStringList &input : inputs) {
        engine.reset();
        for (const QString &key : input) {
            QElapsedTimer t;
            t.start();
            engine.addKey(key);
            engine.candidates(words);
            const qint64 ns = t.nsecsElapsed();
            total += ns;
            worst = qMax(worst, ns);
            ++keys;
        }
    }
    // The sums are in nanoseconds, so 3000000 ns over 6 keys prints a mean of 0.500 ms. The
    // division needs inputs that hold at least one key.
    std::printf("%-8s %4d keys  mean %.3f ms  slowest %.3f ms\n", name, keys, total / 1e6 / keys, worst / 1e6);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    // dir is declared before kit, so the folder of the user file is removed after the kit is
    // destroyed.
    XT9ChineseKit kit(QString(), dir.filePath(QStringLiteral("user.dat")));
    XT9PinyinEngine::installKit(&kit);
    XT9PinyinEngine engine;
    QElapsedTimer start;
    start.start();
    if (engine.init() != 0) {
        std::fprintf(stderr, "bench_xt9: the kit did not start\n");
        return 1;
    }
    std::printf("start    %.3f ms\n", start.nsecsElapsed() / 1e6);

    QList<QStringList> pinyin;
    for (const char *s : {"ni", "zhongguo", "women", "shenme", "xianzai", "zhongguorenmin", "beijing",
                          "shijian", "dianzishu", "yuedu"})
        pinyin.append(chars(QString::fromLatin1(s)));
    run(engine, "pinyin", 225, 1, pinyin);

    QList<QStringList> zhuyin;
    for (const char *s : {"ㄋㄧˇ", "ㄓㄨㄥ", "ㄍㄨㄛˊ", "ㄨㄛˇㄇㄣ˙", "ㄕㄣˊㄇㄜ˙", "ㄊㄞˊㄨㄢ", "ㄒㄧㄝˋ"})
        zhuyin.append(chars(QString::fromUtf8(s)));
    run(engine, "zhuyin", 224, 0, zhuyin);

    QList<QStringList> strokes;
    for (const char *s : {"一丨", "丨乛一", "丿丶", "一丨一", "丶丶一", "？丨", "一？？丨", "乛丿丶一丨丿"})
        strokes.append(chars(QString::fromUtf8(s)));
    run(engine, "strokes", 225, 2, strokes);

    // The installed pointer is cleared while the kit still exists; on return the engine goes
    // first, then the kit.
    XT9PinyinEngine::installKit(nullptr);
    return 0;
}
