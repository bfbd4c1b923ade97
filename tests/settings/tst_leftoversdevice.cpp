// Temporary files that writes killed half-way leave beside the stores: which
// names are theirs, and the program removing them, and nothing else, when it
// starts on the simulated device.
#include "device/velaleftovers.h"
#include "devicetest.h"

#include <QDir>
#include <QFile>
#include <QtTest>

// The two name tests only call the matching functions with tables of names; the third starts the
// program on a prepared device and looks at what remains on disk.
class TestLeftoversDevice : public QObject
{
    Q_OBJECT

private slots:
    void temporaryNames_data();
    void temporaryNames();
    void infoTemporaryNames_data();
    void infoTemporaryNames();
    void programStartRemovesLeftovers();
};

// A temporary name is the store's name, a dot and exactly six ASCII letters or digits. The false
// rows each depart from that in the ending, the separator or the store's name.
void TestLeftoversDevice::temporaryNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("temporary");
    QTest::newRow("mkstemp") << "velaapp.keys.aZ09xQ" << true;
    QTest::newRow("letters only") << "velaapp.keys.AbCdEf" << true;
    QTest::newRow("the store itself") << "velaapp.keys" << false;
    QTest::newRow("five characters") << "velaapp.keys.aZ09x" << false;
    // Catches a match that looks only at the start of the name and ignores what follows the sixth
    // character.
    QTest::newRow("seven characters") << "velaapp.keys.aZ09xQ1" << false;
    QTest::newRow("backup") << "velaapp.keys.bak" << false;
    QTest::newRow("lock") << "velaapp.keys.lock" << false;
    QTest::newRow("other character") << "velaapp.keys.aZ-9xQ" << false;
    QTest::newRow("not a dot") << "velaapp.keys_aZ09xQ" << false;
    QTest::newRow("longer store name") << "velaapp.keysx.aZ09xQ" << false;
    QTest::newRow("other store") << "other.keys.aZ09xQ" << false;
    QTest::newRow("prefix before the name") << "xvelaapp.keys.aZ09xQ" << false;
    // Unicode counts this as a letter, so a check with QChar::isLetterOrNumber() alone would take
    // the name for a temporary one.
    QTest::newRow("non-ASCII letter") << QStringLiteral("velaapp.keys.aZ09x\u00E9") << false;
}

void TestLeftoversDevice::temporaryNames()
{
    QFETCH(QString, name);
    QFETCH(bool, temporary);
    QCOMPARE(VelaLeftovers::isTemporaryOf(name, QStringLiteral("velaapp.keys")), temporary);
}

// Here the store's name is open: something, then ".info", a dot and six ASCII letters or digits.
void TestLeftoversDevice::infoTemporaryNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("temporary");
    QTest::newRow("QSaveFile") << "a.epub.info.AbCdEf" << true;
    // Spaces, digits and further dots in the book's name do not matter.
    QTest::newRow("digits") << "Book 1.txt.info.aZ09xQ" << true;
    QTest::newRow("info file") << "a.epub.info" << false;
    // Six good characters are not enough here, because the part for the book's name is empty.
    QTest::newRow("nothing before the suffix") << ".info.AbCdEf" << false;
    QTest::newRow("not an info file") << "a.epub.AbCdEf" << false;
    QTest::newRow("longer suffix") << "a.epub.infox.AbCdEf" << false;
    QTest::newRow("five characters") << "a.epub.info.AbCdE" << false;
    QTest::newRow("seven characters") << "a.epub.info.AbCdEfG" << false;
    QTest::newRow("backup") << "a.epub.info.bak" << false;
    QTest::newRow("other character") << "a.epub.info.Ab-dEf" << false;
}

// Any book's info file has temporary names of its own.
void TestLeftoversDevice::infoTemporaryNames()
{
    QFETCH(QString, name);
    QFETCH(bool, temporary);
    QCOMPARE(VelaLeftovers::isTemporaryOfAny(name, QStringLiteral(".info")), temporary);
}

// Older copies of the key store and of the settings, planted as a killed
// write leaves them, are gone once the program has started; files that only
// look like them stay, and so do the stores.
void TestLeftoversDevice::programStartRemovesLeftovers()
{
    DeviceTest device;
    QVERIFY(device.makeDevice());
    TestRoot &root = device.root();
    // Two leftovers of the same store show that the search does not stop at the first one.
    const QStringList leftovers = {QStringLiteral("velaapp.keys.Ab3xYz"), QStringLiteral("velaapp.keys.q1W2e3"),
                                   QStringLiteral("velaapp.ini.Qw12Er")};
    // These miss by length (three, five or seven characters), by a hyphen, by another store's
    // name, or by being the store itself.
    const QStringList lookAlikes = {QStringLiteral("velaapp.keys.bak"),   QStringLiteral("velaapp.keys.Ab3xY"),
                                    QStringLiteral("velaapp.keys.Ab3xYz1"), QStringLiteral("velaapp.ini.lock1"),
                                    QStringLiteral("velaapp.ini.Qw-2Er"), QStringLiteral("other.keys.Ab3xYz"),
                                    QStringLiteral("velaapp.keys")};
    for (const QString &name : leftovers + lookAlikes)
        QVERIFY(root.writeFile(QStringLiteral("/home/settings/") + name, "HomeNet*\told key\n"));
    // A folder and a link under a leftover's name are no leftovers.
    QVERIFY(QDir().mkpath(root.host(QStringLiteral("/home/settings/velaapp.keys.Dir123"))));
    // The link's name has six fitting characters, so only its being a link can save it. Its target
    // is one of the look-alikes that must also survive.
    QVERIFY(QFile::link(root.host(QStringLiteral("/home/settings/velaapp.keys.bak")),
                        root.host(QStringLiteral("/home/settings/velaapp.keys.Lnk123"))));

    // The supplicant's configuration of a WPA network, with its key.
    const QStringList dataLeftovers = {QStringLiteral("/home/data/wpa-psk.conf.Ab3xYz")};
    // The last name has six fitting characters but no dot before them.
    const QStringList dataLookAlikes = {QStringLiteral("/home/data/wpa-psk.conf"),
                                        QStringLiteral("/home/data/wpa-psk.conf.bak"),
                                        QStringLiteral("/home/data/wpa-psk.confAb3xYz")};
    // Info files of books: beside the books, in a sub-folder, and under the
    // data folder (where the info files of a folder that cannot be written
    // go).
    QString unwritable = root.host(QStringLiteral("/home/books/locked"));
    // The folder's whole host path becomes one folder name, with underscores for slashes:
    // /tmp/r/home/books/locked turns into _tmp_r_home_books_locked below /home/data/.info/.
    unwritable.replace(QLatin1Char('/'), QLatin1Char('_'));
    const QString fallback = QStringLiteral("/home/data/.info/") + unwritable;
    const QStringList infoLeftovers = {QStringLiteral("/home/books/.info/a.txt.info.Qw12Er"),
                                       QStringLiteral("/home/books/sub/.info/b.txt.info.ZxCvBn"),
                                       fallback + QStringLiteral("/c.txt.info.Ab3xYz")};
    // Name and place both count: a.txt.Qw12Er lies in an .info folder but lacks the ".info" part,
    // while notes.info.Qw12Er has a fitting name but lies outside such a folder.
    const QStringList infoLookAlikes = {QStringLiteral("/home/books/.info/a.txt.info"),
                                        QStringLiteral("/home/books/.info/a.txt.info.bak"),
                                        QStringLiteral("/home/books/.info/a.txt.Qw12Er"),
                                        QStringLiteral("/home/books/sub/notes.info.Qw12Er"),
                                        fallback + QStringLiteral("/c.txt.info")};
    // The books exist, so the info files that must stay do not belong to missing books.
    QVERIFY(root.writeFile(QStringLiteral("/home/books/a.txt"), "A book.\n"));
    QVERIFY(root.writeFile(QStringLiteral("/home/books/sub/b.txt"), "Another book.\n"));
    QVERIFY(root.writeFile(QStringLiteral("/home/books/locked/c.txt"), "A third book.\n"));
    for (const QString &path : dataLeftovers + dataLookAlikes + infoLeftovers + infoLookAlikes)
        QVERIFY(root.writeFile(path, "psk=old key\n"));

    // Everything has to be planted by now, since the removal is part of the program's start.
    QVERIFY(device.start());
    // These may go some time after start() returns, hence the wait. It also has to come before the
    // look-alike checks: a file that survives proves little until the removal has reached these
    // folders.
    for (const QString &path : dataLeftovers + infoLeftovers)
        QTRY_VERIFY2_WITH_TIMEOUT(!QFile::exists(root.host(path)), qPrintable(path), device.scaled(30000));
    for (const QString &path : dataLookAlikes + infoLookAlikes)
        QVERIFY2(QFile::exists(root.host(path)), qPrintable(path));
    // No wait here: leftovers in the settings folder must be gone by the time the checks above are
    // through.
    for (const QString &name : leftovers)
        QVERIFY2(!QFile::exists(root.host(QStringLiteral("/home/settings/") + name)), qPrintable(name));
    for (const QString &name : lookAlikes)
        QVERIFY2(QFile::exists(root.host(QStringLiteral("/home/settings/") + name)), qPrintable(name));
    QVERIFY(QFileInfo(root.host(QStringLiteral("/home/settings/velaapp.keys.Dir123"))).isDir());
    // isSymLink() looks at the link itself, whereas QFile::exists() would follow it and answer for
    // the target.
    QVERIFY(QFileInfo(root.host(QStringLiteral("/home/settings/velaapp.keys.Lnk123"))).isSymLink());
    // The settings file was not among the planted files, so it is checked separately from the
    // look-alikes.
    QVERIFY(QFile::exists(root.host(QStringLiteral("/home/settings/velaapp.ini"))));
    // The removal must also be reported by file name in the program's output, which tells it apart
    // from a file that vanished for another reason.
    QVERIFY(device.output().contains(QStringLiteral("velaapp.keys.Ab3xYz, left by a write cut short")));
}

QTEST_MAIN(TestLeftoversDevice)
#include "tst_leftoversdevice.moc"
