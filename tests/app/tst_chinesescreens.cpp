// The screens in Chinese on a simulated device: started with "zh_CN" or
// "zh_TW" as its language, the program walks the home screen, library,
// reading screen and its menu, settings, Wi-Fi list, music, images, file
// manager and browser, and none of them shows a text made only of Latin
// letters (names of books, songs, files and networks, and units, aside).
// Switching the language on the language page takes effect at the next
// start.
#include "../browser/simulatedlink.h"
#include "devicetest.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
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
    // The rows of the item views shown now, from "<debug.widgets>": the
    // view, the row's rectangle on screen and its text.
    struct Row
    {
        QString view;
        QRect rect;
        QString text;
    };
    static QList<Row> rowsShown(DeviceTest &d);
    // The shown texts that read as English.
    static QStringList english(const QStringList &texts);
    static void setLanguage(DeviceTest &d, const QString &language);
    // Back until the home screen is up: on the panel, and in the program,
    // whose title is the home screen's again.
    static bool backHome(DeviceTest &d, const QString &homeTitle);
    static QString titleShown(DeviceTest &d);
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

QList<TestChineseScreens::Row> TestChineseScreens::rowsShown(DeviceTest &d)
{
    const int from = d.mark();
    if (!d.command("<debug.widgets>") || !d.waitForOutput(QStringLiteral("[widgets] end"), from))
        return {{QStringLiteral("(no list of widgets)"), QRect(), QStringLiteral("(no list of widgets)")}};
    // "[widgets] row CLASS#NAME ROW X Y W H ENABLED: TEXT"
    static const QRegularExpression line(
        QStringLiteral("\\[widgets\\] row (\\S+) \\d+ (-?\\d+) (-?\\d+) (\\d+) (\\d+) [01]: (.*)$"));
    QList<Row> rows;
    for (const QString &l : d.output().mid(from).split(QLatin1Char('\n'))) {
        if (l.contains(QLatin1String("[widgets] end")))
            break;
        const QRegularExpressionMatch m = line.match(l);
        if (m.hasMatch())
            rows << Row{m.captured(1), QRect(m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).toInt(),
                                             m.captured(5).toInt()),
                        m.captured(6)};
    }
    return rows;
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

QString TestChineseScreens::titleShown(DeviceTest &d)
{
    const QString head = QStringLiteral("VelaLabel#title: ");
    for (const QString &t : textsShown(d))
        if (t.startsWith(head))
            return t.mid(head.size());
    return QString();
}

bool TestChineseScreens::backHome(DeviceTest &d, const QString &homeTitle)
{
    const auto home = [&] { return DeviceTest::homeScreen(d.panel()) && titleShown(d) == homeTitle; };
    for (int i = 0; i < 4; ++i) {
        if (home())
            return true;
        if (!d.key(KEY_BACK))
            return false;
        if (d.waitFor(home, 3000))
            return true;
    }
    return d.waitFor(home);
}

void TestChineseScreens::screens_data()
{
    // The language and the titles of the screens it shows.
    QTest::addColumn<QString>("language");
    QTest::addColumn<QStringList>("titles");   // library, settings, Wi-Fi, music, images, files
    QTest::newRow("zh_CN") << QStringLiteral("zh_CN")
                           << QStringList{QStringLiteral("书籍列表"), QStringLiteral("设置"), QStringLiteral("Wi-Fi 设置"),
                                          QStringLiteral("音乐"), QStringLiteral("图片"), QStringLiteral("文件管理")};
    QTest::newRow("zh_TW") << QStringLiteral("zh_TW")
                           << QStringList{QStringLiteral("書籍列表"), QStringLiteral("設定"), QStringLiteral("Wi-Fi 設定"),
                                          QStringLiteral("音樂"), QStringLiteral("圖片"), QStringLiteral("檔案管理")};
}

void TestChineseScreens::screens()
{
    QFETCH(QString, language);
    QFETCH(QStringList, titles);
    DeviceTest d;
    QVERIFY(d.makeDevice());
    setLanguage(d, language);
    QVERIFY(setSimulatedLink(d.root(), true));
    QVERIFY(d.start());
    const QString homeTitle = titleShown(d);
    QVERIFY(!homeTitle.isEmpty());

    // Names of the sample books, songs, pictures and folders (in storage
    // and on the cards, also those the program makes) are shown as they are.
    const auto names = [&] {
        QStringList found;
        for (const char *top : {"/home", "/mnt"}) {
            QDirIterator files(d.root().host(QLatin1String(top)), QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot,
                               QDirIterator::Subdirectories);
            while (files.hasNext())
                found << QFileInfo(files.next()).completeBaseName();
        }
        return found;
    };
    QStringList problems;
    const auto check = [&](const QString &screen) {
        QStringList shown = textsShown(d);
        // The rows item views draw are shown texts too.
        for (const Row &row : rowsShown(d))
            shown << row.view + QStringLiteral(" row: ") + row.text;
        if (shown.isEmpty())
            problems << screen + QStringLiteral(": no text at all");
        for (const QString &t : english(shown)) {
            const QString widget = t.section(QLatin1String(": "), 0, 0);
            const QString text = t.section(QLatin1String(": "), 1);
            // The player's line names the song playing.
            if (!names().contains(text) && !widget.endsWith(QLatin1String("#displayBtn")))
                problems << screen + QStringLiteral(": ") + t;
        }
    };
    const auto titled = [&](const QString &title) {
        return d.waitFor([&] { return textsShown(d).contains(QStringLiteral("VelaLabel#title: ") + title); });
    };
    check(QStringLiteral("home"));

    // The library, then a book and the reading screen's menu.
    QVERIFY(d.tap(160, 120));
    QVERIFY(titled(titles.at(0)));
    check(QStringLiteral("library"));
    int from = d.mark();
    QVERIFY(d.tap(300, 165 + 2 * 83));   // "Welcome.txt"
    QVERIFY(d.waitForOutput(QStringLiteral("VelaReader::finishDialog"), from));
    check(QStringLiteral("reading screen"));
    const int before = d.panelUpdates();
    QVERIFY(d.key(KEY_MENU));
    QVERIFY(d.waitForUpdate(before));
    check(QStringLiteral("reader menu"));
    QVERIFY(backHome(d, homeTitle));

    // Settings and its Wi-Fi list.
    QVERIFY(d.tap(440, 500));
    QVERIFY(titled(titles.at(1)));
    check(QStringLiteral("settings"));
    QVERIFY(d.tap(300, 160));
    QVERIFY(titled(titles.at(2)));
    check(QStringLiteral("Wi-Fi list"));
    QVERIFY(backHome(d, homeTitle));

    // The time zones: the regions, then the places of the first region.
    QVERIFY(d.tap(440, 500));
    QVERIFY(titled(titles.at(1)));
    const QList<Row> settingRows = rowsShown(d);
    QVERIFY(!settingRows.isEmpty());
    QVERIFY(d.tap(300, 40 + 4 * 75 + 37));
    QVERIFY(d.waitFor([&] {
        const QList<Row> rows = rowsShown(d);
        return !rows.isEmpty() && rows.first().text != settingRows.first().text;
    }));
    check(QStringLiteral("time zone regions"));
    const QList<Row> regions = rowsShown(d);
    QVERIFY(d.tap(regions.first().rect.center().x(), regions.first().rect.center().y()));
    QVERIFY(d.waitFor([&] {
        const QList<Row> rows = rowsShown(d);
        return !rows.isEmpty() && rows.first().text != regions.first().text;
    }));
    check(QStringLiteral("time zone places"));
    QVERIFY(backHome(d, homeTitle));

    QVERIFY(d.tap(440, 120));
    QVERIFY(titled(titles.at(3)));
    check(QStringLiteral("music"));
    QVERIFY(backHome(d, homeTitle));

    QVERIFY(d.tap(160, 500));
    QVERIFY(titled(titles.at(4)));
    check(QStringLiteral("images"));
    QVERIFY(backHome(d, homeTitle));

    // The file manager, from the library's menu bar.
    QVERIFY(d.tap(160, 120));
    QVERIFY(titled(titles.at(0)));
    QVERIFY(d.tap(570, 754));
    QVERIFY(d.tap(162, 754));
    QVERIFY(titled(titles.at(5)));
    check(QStringLiteral("file manager"));
    QVERIFY(backHome(d, homeTitle));

    from = d.mark();
    QVERIFY(d.tap(440, 310));
    QVERIFY(d.waitForOutput(QStringLiteral("VelaWebView::recoverTitle"), from));
    check(QStringLiteral("browser"));

    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
}

// English to Traditional Chinese, to Simplified Chinese and back to
// English, all on the language page: each choice ends the program and the
// next start shows the home screen's title in the language chosen.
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
    const auto stored = [](DeviceTest &d) {
        return QSettings(d.root().host(QStringLiteral("/home/settings/velaapp.ini")), QSettings::IniFormat)
            .value(QStringLiteral("setting/language"))
            .toString();
    };
    // Settings, its "Language" row (the third), then a row of the list's
    // page: rows of 68 pixels under the title, ten to a page.
    const auto choose = [&](DeviceTest &d, const QString &settings, const QString &language, int page, int row,
                            const QString &code) {
        if (!d.tap(440, 500) || !shows(d, settings) || !d.tap(300, 40 + 2 * 80 + 40) || !shows(d, language))
            return false;
        for (int i = 0; i < page; ++i) {
            const int before = d.panelUpdates();
            if (!d.key(KEY_PAGEDOWN) || !d.waitForUpdate(before))
                return false;
        }
        return d.tap(300, 40 + row * 68 + 34) && d.waitFor([&] { return stored(d) == code; }) && d.waitForFinished()
            && d.process().exitCode() == 0;
    };
    DeviceTest d;
    QVERIFY(d.makeDevice());
    setLanguage(d, QStringLiteral("en"));
    QVERIFY(d.start());
    QVERIFY(shows(d, QStringLiteral("Home")));
    // 繁體中文, the last row of the third page.
    QVERIFY(choose(d, QStringLiteral("Settings"), QStringLiteral("Language"), 2, 5, QStringLiteral("zh_TW")));
    QVERIFY(d.start());
    QVERIFY(shows(d, QStringLiteral("首頁")));
    // 简体中文, the row above it.
    QVERIFY(choose(d, QStringLiteral("設定"), QStringLiteral("語言"), 2, 4, QStringLiteral("zh_CN")));
    QVERIFY(d.start());
    QVERIFY(shows(d, QStringLiteral("首页")));
    // English, the first row.
    QVERIFY(choose(d, QStringLiteral("设置"), QStringLiteral("语言"), 0, 0, QStringLiteral("en")));
    QVERIFY(d.start());
    QVERIFY(shows(d, QStringLiteral("Home")));
}

QTEST_MAIN(TestChineseScreens)
#include "tst_chinesescreens.moc"
