// The screens in Chinese on a simulated device: started with "zh_CN" or
// "zh_TW" as its language, the program walks the home screen, library,
// reading screen and its menu, settings, Wi-Fi list, music, images, file
// manager and browser, and none of them shows a text made only of Latin
// letters (names of books, songs, files and networks, and units, aside).
// Switching the language on the language page takes effect at the next
// start.
#include "devicetest.h"

#include <QDir>
#include <QRegularExpression>
#include <QSettings>
#include <QtTest>

#include <linux/input.h>

class TestChineseScreens : public QObject
{
    Q_OBJECT

private slots:
    void screens_data();
    void screens();
    void languagePageSwitch();

private:
    // The texts shown now, as the program lists them on "<debug.texts>".
    static QStringList textsShown(DeviceTest &d);
    // The shown texts that read as English.
    static QStringList english(const QStringList &texts);
    static void setLanguage(DeviceTest &d, const QString &language);
    static bool backHome(DeviceTest &d);
};

QStringList TestChineseScreens::textsShown(DeviceTest &d)
{
    const int from = d.mark();
    if (!d.command("<debug.texts>") || !d.waitForOutput(QStringLiteral("[texts] end"), from))
        return {QStringLiteral("(no list of texts)")};
    QStringList texts;
    const QStringList lines = d.output().mid(from).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        const int at = line.indexOf(QLatin1String("[texts] "));
        if (at < 0)
            continue;
        const QString entry = line.mid(at + 8);
        if (entry == QLatin1String("end"))
            break;
        texts << entry;
    }
    return texts;
}

QStringList TestChineseScreens::english(const QStringList &texts)
{
    // Words that stay as they are in every language: names of standards and
    // units, the keyboard's mode keys, the brand.
    static const QRegularExpression kept(QStringLiteral(
        "^(Wi-Fi|IP|DNS|MAC|ID|SD|USB|WEP|WPA2?|TKIP|AES|EPD|LUT|TCON|u-boot|KB|MB|GB|abc|ABC|sym|Vela|A[+-]|En|"
        "http|https|www|com|org|bin)$"));
    // Names of books, songs, pictures and files (they carry an extension),
    // and addresses.
    static const QRegularExpression name(QStringLiteral("\\.[A-Za-z0-9]{2,4}\\b|://|/"));
    QStringList found;
    for (const QString &entry : texts) {
        const QString text = entry.section(QLatin1String(": "), 1);
        const QString widget = entry.section(QLatin1String(": "), 0, 0);
        if (text.contains(name))
            continue;
        bool latinOnly = true;
        bool hasWord = false;
        for (const QChar c : text) {
            if (c.unicode() > 0x7e)
                latinOnly = false;
        }
        static const QRegularExpression words(QStringLiteral("[A-Za-z][A-Za-z-]*[A-Za-z]"));
        auto it = words.globalMatch(text);
        while (it.hasNext()) {
            if (!kept.match(it.next().captured(0)).hasMatch())
                hasWord = true;
        }
        if (latinOnly && hasWord)
            found << widget + QStringLiteral(": ") + text;
    }
    return found;
}

void TestChineseScreens::setLanguage(DeviceTest &d, const QString &language)
{
    QSettings s(d.root().host(QStringLiteral("/home/settings/velaapp.ini")), QSettings::IniFormat);
    s.setValue(QStringLiteral("setting/language"), language);
}

bool TestChineseScreens::backHome(DeviceTest &d)
{
    for (int i = 0; i < 4; ++i) {
        if (DeviceTest::homeScreen(d.panel()))
            return true;
        if (!d.key(KEY_BACK))
            return false;
        if (d.waitForPanel(DeviceTest::homeScreen, 3000))
            return true;
    }
    return d.waitForPanel(DeviceTest::homeScreen);
}

void TestChineseScreens::screens_data()
{
    QTest::addColumn<QString>("language");
    QTest::newRow("zh_CN") << QStringLiteral("zh_CN");
    QTest::newRow("zh_TW") << QStringLiteral("zh_TW");
}

void TestChineseScreens::screens()
{
    QFETCH(QString, language);
    DeviceTest d;
    QVERIFY(d.makeDevice());
    setLanguage(d, language);
    QVERIFY(d.start());

    QStringList problems;
    const auto check = [&](const QString &screen) {
        const QStringList shown = textsShown(d);
        if (shown.isEmpty())
            problems << screen + QStringLiteral(": no text at all");
        for (const QString &t : english(shown))
            problems << screen + QStringLiteral(": ") + t;
    };
    check(QStringLiteral("home"));

    // The library, then a book and the reading screen's menu.
    int from = d.mark();
    QVERIFY(d.tap(160, 120));
    QVERIFY(d.waitForOutput(QStringLiteral("VelaListBrowser::activateForm"), from));
    check(QStringLiteral("library"));
    from = d.mark();
    QVERIFY(d.tap(300, 165 + 2 * 83));   // "Welcome.txt"
    QVERIFY(d.waitForOutput(QStringLiteral("VelaReader::finishDialog"), from));
    check(QStringLiteral("reading screen"));
    from = d.mark();
    QVERIFY(d.key(KEY_MENU));
    QVERIFY(d.waitForOutput(QStringLiteral("VelaSubMenu"), from));
    check(QStringLiteral("reader menu"));
    QVERIFY(d.key(KEY_BACK));
    QVERIFY(backHome(d));

    // Settings and its Wi-Fi list.
    from = d.mark();
    QVERIFY(d.tap(440, 500));
    QVERIFY(d.waitForOutput(QStringLiteral("QSettingList"), from));
    check(QStringLiteral("settings"));
    from = d.mark();
    QVERIFY(d.tap(300, 160));
    QVERIFY(d.waitForOutput(QStringLiteral("Timer for wifi poweroff"), from));
    check(QStringLiteral("Wi-Fi list"));
    QVERIFY(backHome(d));

    from = d.mark();
    QVERIFY(d.tap(440, 130));
    QVERIFY(d.waitForOutput(QStringLiteral("[QMusicBrowser::activateForm]"), from));
    check(QStringLiteral("music"));
    QVERIFY(backHome(d));

    from = d.mark();
    QVERIFY(d.tap(160, 500));
    QVERIFY(d.waitForOutput(QStringLiteral("[QImageBrowser::activateForm]"), from));
    check(QStringLiteral("images"));
    QVERIFY(backHome(d));

    // The file manager, from the library's menu bar.
    from = d.mark();
    QVERIFY(d.tap(160, 130));
    QVERIFY(d.waitForOutput(QStringLiteral("VelaListBrowser::activateForm"), from));
    QVERIFY(d.tap(570, 754));
    from = d.mark();
    QVERIFY(d.tap(162, 754));
    QVERIFY(d.waitForOutput(QStringLiteral("QFileManager"), from));
    check(QStringLiteral("file manager"));
    QVERIFY(backHome(d));

    from = d.mark();
    QVERIFY(d.tap(440, 310));
    QVERIFY(d.waitForOutput(QStringLiteral("VelaWebView::recoverTitle"), from));
    check(QStringLiteral("browser"));

    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    if (!qEnvironmentVariableIsEmpty("VELA_TEST_PANELS"))
        d.panel().save(QDir(qEnvironmentVariable("VELA_TEST_PANELS")).filePath(language + QStringLiteral(".png")));
}

// English to Traditional Chinese and back through the settings file and
// the language page: each start shows the home screen's title in its
// language.
void TestChineseScreens::languagePageSwitch()
{
    const auto shows = [](DeviceTest &d, const QString &text) {
        return d.waitFor([&] {
            for (const QString &t : textsShown(d)) {
                if (t.endsWith(QStringLiteral(": ") + text))
                    return true;
            }
            return false;
        });
    };
    DeviceTest d;
    QVERIFY(d.makeDevice());
    setLanguage(d, QStringLiteral("zh_TW"));
    QVERIFY(d.start());
    QVERIFY(shows(d, QStringLiteral("首頁")));

    // Settings, its "Language" row (the third), then "English", the first
    // row of the list: the choice is stored and the program ends.
    int from = d.mark();
    QVERIFY(d.tap(440, 500));
    QVERIFY(d.waitForOutput(QStringLiteral("QSettingList"), from));
    QVERIFY(d.tap(300, 40 + 2 * 80 + 40));
    QVERIFY(shows(d, QStringLiteral("語言")));
    QVERIFY(d.tap(300, 40 + 34));
    QVERIFY(d.waitFor([&] {
        return QSettings(d.root().host(QStringLiteral("/home/settings/velaapp.ini")), QSettings::IniFormat)
                   .value(QStringLiteral("setting/language")) == QStringLiteral("en");
    }));
    QVERIFY(d.waitForFinished());
    QCOMPARE(d.process().exitCode(), 0);

    // The next start reads English.
    QVERIFY(d.start());
    QVERIFY(shows(d, QStringLiteral("Home")));
}

QTEST_MAIN(TestChineseScreens)
#include "tst_chinesescreens.moc"
