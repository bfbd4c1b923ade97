// A real dictionary nobody here wrote (Debian's stardict-czech): for a
// table of its headwords, as written and with other capitals, our
// definitions equal those Debian's sdcv prints for the same folder.
#include "reader/dictionary/stardict.h"
#include "reader/dictionary/veladic.h"
#include "testroot.h"
#include "device/vela.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const char kFolder[] = "/usr/share/stardict/dic";
const char kName[] = "czech-cizi";
// Larger dictionaries would make the test slow; they are not used.
const qint64 kMaxBytes = 5 * 1024 * 1024;

} // namespace

class TestDictReal : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void headwordsAsSdcvPrintsThem();

private:
    // sdcv's items for each word: word -> (headword -> definition).
    QList<QHash<QString, QString>> sdcv(const QStringList &words);

    TestRoot m_root;
    QTemporaryDir m_sdcvHome;
    QString m_res;
};

void TestDictReal::initTestCase()
{
    const QString ifo = QStringLiteral("%1/%2.ifo").arg(kFolder, kName);
    if (!QFileInfo::exists(ifo))
        QSKIP("Debian's stardict-czech is not installed (scripts/install-deps installs it)");
    if (QStandardPaths::findExecutable("sdcv").isEmpty())
        QSKIP("Debian's sdcv is not installed (scripts/install-deps installs it)");
    qint64 bytes = 0;
    for (const QFileInfo &f : QDir(kFolder).entryInfoList({QStringLiteral("%1.*").arg(kName)}, QDir::Files))
        bytes += f.size();
    if (bytes > kMaxBytes)
        QSKIP(qPrintable(QStringLiteral("%1 takes %2 bytes, more than this test reads").arg(kName).arg(bytes)));
    QVERIFY(m_root.isValid() && m_sdcvHome.isValid());
    m_res = m_root.host("/usr/local/astrel/res");
    QVERIFY(QDir().mkpath(m_res + "/czech"));
    for (const QFileInfo &f : QDir(kFolder).entryInfoList({QStringLiteral("%1.*").arg(kName)}, QDir::Files))
        QVERIFY(QFile::copy(f.filePath(), m_res + "/czech/" + f.fileName()));
    Vela::settings()->setValue("setting/language", "en");
}

QList<QHash<QString, QString>> TestDictReal::sdcv(const QStringList &words)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", m_sdcvHome.path());
    env.insert("LC_ALL", "C.UTF-8");
    p.setProcessEnvironment(env);
    p.start("sdcv", QStringList{"-n", "-x", "-j", "-0", "-1", "-2", m_res + "/czech"} + words);
    p.waitForFinished(VelaTestTime::scaled(120000));
    QList<QHash<QString, QString>> out;
    for (const QByteArray &line : p.readAllStandardOutput().split('\n')) {
        if (line.trimmed().isEmpty())
            continue;
        QHash<QString, QString> items;
        for (const QJsonValue &v : QJsonDocument::fromJson(line).array()) {
            const QJsonObject o = v.toObject();
            if (!items.contains(o.value("word").toString()))
                items.insert(o.value("word").toString(), o.value("definition").toString());
        }
        out.append(items);
    }
    return out;
}

void TestDictReal::headwordsAsSdcvPrintsThem()
{
    // Headwords spread over the whole index, each the only key of its
    // folded spelling (so that one definition answers all its spellings).
    DictBook book;
    QVERIFY(book.load(QFile::encodeName(m_res + "/czech/czech-cizi.ifo").constData(), ""));
    QStringList headwords;
    for (int i = 1; i + 1 < book.wordcount(); i += 611) {
        const QByteArray before(book.key(i - 1)), after(book.key(i + 1));
        const QByteArray key(book.key(i));
        if (foldedCompare(before.constData(), key.constData()) == 0 || foldedCompare(after.constData(), key.constData()) == 0
            || key.contains('*') || key.contains('?') || key.startsWith('/'))
            continue;
        headwords << QString::fromUtf8(key);
    }
    QVERIFY(headwords.size() >= 20);
    QStringList words;
    for (const QString &h : headwords) {
        words << h << h.toUpper();
        words << h.left(1).toUpper() + h.mid(1);
    }
    const QList<QHash<QString, QString>> printed = sdcv(words);
    QCOMPARE(printed.size(), words.size());
    int compared = 0;
    for (int i = 0; i < words.size(); ++i) {
        const QString headword = headwords[i / 3];
        VelaDic dic;
        dic.lookup(words[i]);
        if (!printed[i].contains(headword)) {
            // sdcv's own fall-back search did not list the headword for this
            // spelling; only spellings it finds are compared.
            QVERIFY2(i % 3 != 0, qPrintable(words[i]));
            continue;
        }
        QVERIFY2(dic.getOutput() == printed[i].value(headword),
                 qPrintable(QStringLiteral("%1\nours: %2\nsdcv: %3").arg(words[i], dic.getOutput(), printed[i].value(headword))));
        ++compared;
    }
    qInfo("%d spellings of %d headwords compared", compared, int(headwords.size()));
    QVERIFY(compared >= headwords.size() * 2);
}

QTEST_MAIN(TestDictReal)
#include "tst_dictreal.moc"
