// The reader menu and the page-mode pop-up on their own: entries, pictures,
// the op-mode switch, keys and results.
#include "readerstack.h"
#include "testroot.h"

#include "device/vela.h"
#include "power/velapowerstate.h"
#include "reader/veladoclayout.h"
#include "reader/velasubmenu.h"

#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QtTest>

#include <algorithm>

namespace {

// Builds the exact one-rule style sheet an entry is expected to carry. The tests compare whole
// strings, so picture("menu-unmark") matches only if the button's sheet holds this rule and
// nothing else.
QString picture(const QString &name)
{
    return QStringLiteral("border-image: url(:/reader/%1);").arg(name);
}

// The name must be the object name of a QPushButton below w, since the lookup's result is used
// unchecked.
QString styleOf(QWidget *w, const char *name)
{
    return w->findChild<QPushButton *>(QLatin1String(name))->styleSheet();
}

// Clicks the middle of the named button. The events are delivered before the call returns, so
// callers can look at pictures, settings or visibility straight after it.
void press(QWidget *w, const char *name)
{
    QTest::mouseClick(w->findChild<QPushButton *>(QLatin1String(name)), Qt::LeftButton);
}

} // namespace

// Each test builds its own menu or pop-up over the shared m_parent. The op-mode switch outlives
// them, in the global opModeEnabled and in the settings, so a test that turns it sets both back to
// off at its end.
class TestReaderMenu : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void layout();
    void entryCaptionsOfOneSize();
    void entries_data();
    void entries();
    void closing_data();
    void closing();
    void disabledEntries_data();
    void disabledEntries();
    void bookmarkedEntryStillActs();
    void opModeEntry_data();
    void opModeEntry();
    void keysDoNothing();

    void pageModeMarks_data();
    void pageModeMarks();
    void pageModeSupport();
    void pageModePresses_data();
    void pageModePresses();
    void pageModeKeys();

private:
    TestRoot m_root;
    // A widget as a member needs the application object to exist first; QTEST_MAIN creates it
    // before it constructs this class.
    QWidget m_parent;
};

void TestReaderMenu::initTestCase()
{
    QVERIFY(m_root.isValid());
    registerPictureBundle();
    const QString base = QFileInfo(QCoreApplication::applicationFilePath()).baseName();
    // The ini file takes the test executable's base name and is written here, before any test
    // reads Vela::settings().
    m_root.writeFile("/home/settings/" + base + ".ini", "[setting]\ninitial=false\n");
    m_parent.resize(600, 760);
    m_parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&m_parent));
}

void TestReaderMenu::layout()
{
    VelaSubMenu menu(&m_parent);
    QCOMPARE(menu.size(), QSize(338, 280));
    QVERIFY(menu.windowFlags() & Qt::SplashScreen);
    auto *grid = menu.findChild<QGridLayout *>("gridLayout");
    QVERIFY(grid);
    // Each QPoint holds row and column, not x and y: {4, 2} is row 4, column 2. Entries sit in
    // rows 0, 4 and 10 and columns 0, 2 and 4, with the grid positions between them left free.
    const QList<QPair<const char *, QPoint>> cells{
        {"subMenuNote", {0, 0}},       {"subMenuAddMark", {0, 2}}, {"subMenuMark", {0, 4}},
        {"subMenuDictionary", {4, 0}}, {"subMenuInfo", {4, 2}},    {"subMenuGoToPage", {4, 4}},
        {"subMenuToc", {10, 0}},       {"subMenuLayout", {10, 2}}, {"subMenuOpMode", {10, 4}}};
    for (const auto &cell : cells) {
        const int index = grid->indexOf(menu.findChild<QWidget *>(QLatin1String(cell.first)));
        // indexOf() gives -1 for a widget outside the grid, and getItemPosition() would then leave
        // the four variables below unset.
        QVERIFY2(index >= 0, cell.first);
        int row, column, rows, columns;
        grid->getItemPosition(index, &row, &column, &rows, &columns);
        QCOMPARE(QPoint(row, column), cell.second);
    }
    // Every entry is drawn: the grid's empty rows and columns take no room.
    menu.show();
    // The heights mean something only after show(), which makes the layout place the buttons.
    for (const auto &cell : cells)
        QVERIFY(menu.findChild<QWidget *>(QLatin1String(cell.first))->height() > 50);
}

// The height of a caption's first letter (a capital in every entry): the
// first glyph of its first line, inside the picture's frame.
int firstLetterHeight(const QImage &picture)
{
    const QImage g = picture.convertToFormat(QImage::Format_Grayscale8);
    // Six pixels on each side are skipped so that the frame is not taken for lettering.
    const int inset = 6;
    // On the 0 to 255 grey scale anything darker than 200 counts, which takes in the softened
    // edges of a letter as well as its core.
    auto ink = [&](int x, int y) { return qGray(g.pixel(x, y)) < 200; };
    auto rowInk = [&](int y, int from, int to) {
        for (int x = from; x <= to; ++x) {
            if (ink(x, y))
                return true;
        }
        return false;
    };
    const int left = inset, right = g.width() - 1 - inset;
    // Finds the first line of text as the rows from top up to, but not including, bottom. The
    // first blank row ends it, so the second line of a wrapped label is left out.
    int top = inset;
    while (top < g.height() - inset && !rowInk(top, left, right))
        ++top;
    int bottom = top;
    while (bottom < g.height() - inset && rowInk(bottom, left, right))
        ++bottom;
    auto columnInk = [&](int x) {
        for (int y = top; y < bottom; ++y) {
            if (ink(x, y))
                return true;
        }
        return false;
    };
    int x = left;
    while (x <= right && !columnInk(x))
        ++x;
    // The limits start swapped so that the first dark pixel replaces both. With text rows 20 to
    // 33, high starts at 34 and low at 20; a letter covering rows 20 to 32 ends with 20 and 32,
    // giving 13. A picture without ink keeps the swapped values and yields 1, which fails the
    // minimum asked of the captions.
    int high = bottom, low = top;
    // Stops at the first blank column, so only the first letter is measured. Later letters that
    // reach below the line lengthen the row range but not this letter's own height.
    for (; x <= right && columnInk(x); ++x) {
        for (int y = top; y < bottom; ++y) {
            if (ink(x, y)) {
                high = qMin(high, y);
                low = qMax(low, y);
            }
        }
    }
    return low - high + 1;
}

// All entries' captions at one size, readable; a label that does not fit
// on one line at that size is wrapped, not shrunk.
void TestReaderMenu::entryCaptionsOfOneSize()
{
    // Covers both looks of the entries that change: bookmark set or not, contents and page mode
    // enabled or not, op mode on or off.
    const QStringList pictures{"menu-note",  "menu-addmark", "menu-unmark",      "menu-marks",  "menu-dictionary",
                               "menu-info",  "menu-gotopage", "menu-toc",        "menu-toc-hide", "menu-layout",
                               "menu-layout-hide", "menu_op_on", "menu_op_off"};
    QMap<QString, int> heights;
    for (const QString &name : pictures) {
        const QImage picture(QStringLiteral(":/reader/") + name);
        QVERIFY2(!picture.isNull(), qPrintable(name));
        heights.insert(name, firstLetterHeight(picture));
    }
    // Dereferencing a QMap iterator gives the value, so this compares the heights and not the
    // picture names.
    const auto range = std::minmax_element(heights.begin(), heights.end());
    QString all;
    for (auto it = heights.begin(); it != heights.end(); ++it)
        all += QStringLiteral("%1 %2; ").arg(it.key()).arg(it.value());
    // Two pixels of spread are allowed for differing letter shapes: 12 and 14 pass together, 12
    // and 15 do not. On failure the message lists every picture with its height.
    QVERIFY2(*range.second - *range.first <= 2, qPrintable(all));
    QVERIFY2(*range.first >= 11, qPrintable(all));
}

void TestReaderMenu::entries_data()
{
    // The signal column is plain text, matched against the name that the handlers in entries()
    // record. highlightPressed has no row, so its emission fails whichever row is running.
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("signal");
    QTest::newRow("marks") << "subMenuMark" << "markPressed";
    QTest::newRow("note") << "subMenuNote" << "notePressed";
    QTest::newRow("info") << "subMenuInfo" << "infoPressed";
    QTest::newRow("contents") << "subMenuToc" << "tocPressed";
    QTest::newRow("go to page") << "subMenuGoToPage" << "goToPagePressed";
    QTest::newRow("dictionary") << "subMenuDictionary" << "dictionaryPressed";
    QTest::newRow("add mark") << "subMenuAddMark" << "addMarkPressed";
    QTest::newRow("page mode") << "subMenuLayout" << "layoutPressed";
}

// Each entry closes the menu as accepted and names its function; the
// answer runs while the menu is hidden, before its run has returned.
void TestReaderMenu::entries()
{
    QFETCH(QString, entry);
    QFETCH(QString, signal);
    auto *menu = new VelaSubMenu(&m_parent);
    // Contents and page mode must be enabled here, because a disabled entry neither closes the
    // menu nor emits anything, as disabledEntries() shows.
    menu->setTocEnabled(true);
    menu->setBookmarked(false);
    menu->setHighlightSupported(true);
    menu->setLayoutEnabled(true);
    QStringList emitted;
    bool hiddenWhenAnswered = false;
    // Visibility is sampled inside the handler, at the moment of the signal. A menu that emitted
    // first and hid afterwards would leave the flag false.
    connect(menu, &VelaSubMenu::markPressed, this, [&] { emitted << "markPressed"; hiddenWhenAnswered = !menu->isVisible(); });
    connect(menu, &VelaSubMenu::notePressed, this, [&] { emitted << "notePressed"; hiddenWhenAnswered = !menu->isVisible(); });
    connect(menu, &VelaSubMenu::infoPressed, this, [&] { emitted << "infoPressed"; hiddenWhenAnswered = !menu->isVisible(); });
    connect(menu, &VelaSubMenu::tocPressed, this, [&] { emitted << "tocPressed"; hiddenWhenAnswered = !menu->isVisible(); });
    connect(menu, &VelaSubMenu::goToPagePressed, this, [&] { emitted << "goToPagePressed"; hiddenWhenAnswered = !menu->isVisible(); });
    connect(menu, &VelaSubMenu::dictionaryPressed, this, [&] { emitted << "dictionaryPressed"; hiddenWhenAnswered = !menu->isVisible(); });
    connect(menu, &VelaSubMenu::addMarkPressed, this, [&] { emitted << "addMarkPressed"; hiddenWhenAnswered = !menu->isVisible(); });
    connect(menu, &VelaSubMenu::layoutPressed, this, [&] { emitted << "layoutPressed"; hiddenWhenAnswered = !menu->isVisible(); });
    connect(menu, &VelaSubMenu::highlightPressed, this, [&] { emitted << "highlightPressed"; });
    // The press is arranged before exec(), which blocks until the menu closes. The temporary byte
    // array behind constData() lives until press() has returned.
    whenModal("VelaSubMenu", [&](QWidget *w) { press(w, entry.toLatin1().constData()); });
    const int result = menu->exec();
    QCOMPARE(result, int(QDialog::Accepted));
    // Comparing the whole list also rules out a second emission and a signal from another entry.
    QCOMPARE(emitted, QStringList{signal});
    QVERIFY(hiddenWhenAnswered);
    delete menu;
}

void TestReaderMenu::closing_data()
{
    QTest::addColumn<int>("key");   // 0: the close strip
    QTest::newRow("close strip") << 0;
    QTest::newRow("back") << int(Qt::Key_Back);
    QTest::newRow("menu") << int(Qt::Key_Menu);
}

void TestReaderMenu::closing()
{
    QFETCH(int, key);
    // Starts from off so that the single toggle below must end at on, both in the global and in
    // the stored setting.
    opModeEnabled = false;
    VelaSubMenu menu(&m_parent);
    menu.setTocEnabled(true);
    menu.setLayoutEnabled(true);
    QSignalSpy marks(&menu, &VelaSubMenu::markPressed);
    QSignalSpy layouts(&menu, &VelaSubMenu::layoutPressed);
    whenModal("VelaSubMenu", [key](QWidget *w) {
        press(w, "subMenuOpMode");   // a toggle first: it stays in force
        if (key == 0)
            press(w, "subMenu");
        else
            QTest::keyClick(w, Qt::Key(key));
    });
    // Closing in any of these ways counts as rejected, yet it does not undo the toggle: the op
    // mode takes effect at its press, not when the menu is accepted.
    QCOMPARE(menu.exec(), int(QDialog::Rejected));
    QCOMPARE(marks.count() + layouts.count(), 0);
    QVERIFY(opModeEnabled);
    QVERIFY(Vela::settings()->value("setting/op_mode/on").toBool());
    // Puts the shared switch and its stored value back, since later tests run in the same process.
    opModeEnabled = false;
    Vela::settings()->setValue("setting/op_mode/on", false);
}

void TestReaderMenu::disabledEntries_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("hidden");
    QTest::newRow("contents") << "subMenuToc" << "menu-toc-hide";
    QTest::newRow("page mode") << "subMenuLayout" << "menu-layout-hide";
}

void TestReaderMenu::disabledEntries()
{
    QFETCH(QString, entry);
    QFETCH(QString, hidden);
    VelaSubMenu menu(&m_parent);
    menu.setTocEnabled(false);
    menu.setBookmarked(false);
    menu.setLayoutEnabled(false);
    QSignalSpy toc(&menu, &VelaSubMenu::tocPressed);
    QSignalSpy layout(&menu, &VelaSubMenu::layoutPressed);
    // The greyed picture is in place as soon as the setters have run, before the menu is shown.
    QCOMPARE(styleOf(&menu, entry.toLatin1().constData()), picture(hidden));
    bool stillOpen = false;
    whenModal("VelaSubMenu", [&](QWidget *w) {
        press(w, entry.toLatin1().constData());
        // Read directly after the press on the disabled entry; the close strip is pressed next
        // because exec() would otherwise not return.
        stillOpen = w->isVisible();
        press(w, "subMenu");
    });
    QCOMPARE(menu.exec(), int(QDialog::Rejected));
    QVERIFY(stillOpen);
    QCOMPARE(toc.count() + layout.count(), 0);
}

// A set bookmark changes only the entry's picture. The press still accepts the menu and emits the
// same addMarkPressed, so the receiver has to know for itself whether to add or remove.
void TestReaderMenu::bookmarkedEntryStillActs()
{
    VelaSubMenu menu(&m_parent);
    menu.setBookmarked(true);
    QCOMPARE(styleOf(&menu, "subMenuAddMark"), picture("menu-unmark"));
    QSignalSpy added(&menu, &VelaSubMenu::addMarkPressed);
    whenModal("VelaSubMenu", [](QWidget *w) { press(w, "subMenuAddMark"); });
    QCOMPARE(menu.exec(), int(QDialog::Accepted));
    QCOMPARE(added.count(), 1);
    VelaSubMenu plain(&m_parent);
    plain.setBookmarked(false);
    QCOMPARE(styleOf(&plain, "subMenuAddMark"), picture("menu-addmark"));
}

// The picture names what a press will do, not the present state: with the mode off the entry shows
// menu_op_on.
void TestReaderMenu::opModeEntry_data()
{
    QTest::addColumn<bool>("on");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("afterOne");
    QTest::newRow("switch off") << false << "menu_op_on" << "menu_op_off";
    QTest::newRow("switch on") << true << "menu_op_off" << "menu_op_on";
}

void TestReaderMenu::opModeEntry()
{
    QFETCH(bool, on);
    QFETCH(QString, shown);
    QFETCH(QString, afterOne);
    // Set before the menu is constructed, because the picture is checked right after construction
    // with no setter call between.
    opModeEnabled = on;
    QSignalSpy opmode(Vela::device(), &Vela::opmodeStateChanged);
    VelaSubMenu menu(&m_parent);
    QCOMPARE(styleOf(&menu, "subMenuOpMode"), picture(shown));
    QStringList pictures;
    QList<bool> settings;
    whenModal("VelaSubMenu", [&](QWidget *w) {
        // Two presses make a round trip. Starting from off, the first stores true and shows
        // menu_op_off, the second stores false and shows menu_op_on again; the menu stays open
        // throughout.
        for (int i = 0; i < 2; ++i) {
            press(w, "subMenuOpMode");
            pictures << styleOf(w, "subMenuOpMode");
            settings << Vela::settings()->value("setting/op_mode/on").toBool();
        }
        QTest::keyClick(w, Qt::Key_Back);
    });
    QCOMPARE(menu.exec(), int(QDialog::Rejected));
    QCOMPARE(pictures, (QStringList{picture(afterOne), picture(shown)}));
    QCOMPARE(settings, (QList<bool>{!on, on}));
    QCOMPARE(opModeEnabled, on);
    QCOMPARE(menu.isOpModeOn(), on);
    // "<opmode.off>" always reports the change.
    QVERIFY(opmode.contains(QVariantList{false}));
    opModeEnabled = false;
    Vela::settings()->setValue("setting/op_mode/on", false);
}

void TestReaderMenu::keysDoNothing()
{
    VelaSubMenu menu(&m_parent);
    QSignalSpy gone(&menu, &QDialog::finished);
    bool open = false;
    whenModal("VelaSubMenu", [&](QWidget *w) {
        // Escape matters most here: a plain QDialog rejects itself on that key, so the menu has to
        // swallow it. Back is sent last to end exec().
        for (int key : {Qt::Key_PageDown, Qt::Key_PageUp, Qt::Key_Search, Qt::Key_Escape, Qt::Key_Return})
            QTest::keyClick(w, Qt::Key(key));
        open = w->isVisible();
        QTest::keyClick(w, Qt::Key_Back);
    });
    QCOMPARE(menu.exec(), int(QDialog::Rejected));
    QVERIFY(open);
}

void TestReaderMenu::pageModeMarks_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("styles");   // hard, scroll, reflow
    QTest::newRow("scroll") << 2 << QStringList{"hard-page", "scroll-page-foc", "reflow-page"};
    QTest::newRow("hard") << 0 << QStringList{"hard-page-foc", "scroll-page", "reflow-page"};
    // Mode 3 belongs to none of the buttons, so all three keep their unmarked pictures.
    QTest::newRow("none of the three") << 3 << QStringList{"hard-page", "scroll-page", "reflow-page"};
}

void TestReaderMenu::pageModeMarks()
{
    QFETCH(int, mode);
    QFETCH(QStringList, styles);
    VelaDocLayout dialog(mode, &m_parent);
    QCOMPARE(dialog.size(), QSize(768, 162));
    const QStringList names{"hardMode", "scrollMode", "reflowMode"};
    for (int i = 0; i < 3; ++i)
        QCOMPARE(styleOf(&dialog, names.at(i).toLatin1().constData()), picture(styles.at(i)));
    // The first press marks the pressed mode and only that one.
    QSignalSpy chosen(&dialog, &VelaDocLayout::pageMode);
    // In the "hard" row this mode is already the current one, and the press must still emit
    // pageMode once.
    press(&dialog, "hardMode");
    QCOMPARE(chosen.count(), 1);
    QCOMPARE(chosen.first().first().toInt(), 0);
    QCOMPARE(styleOf(&dialog, "hardMode"), picture("hard-page-foc"));
    QCOMPARE(styleOf(&dialog, "scrollMode"), picture("scroll-page"));
    QCOMPARE(styleOf(&dialog, "reflowMode"), picture("reflow-page"));
}

void TestReaderMenu::pageModeSupport()
{
    VelaDocLayout dialog(0, &m_parent);
    dialog.setSupportedModes(true, false, false);
    // isVisible() is false for every child of an unshown window, so without show() the two hidden
    // buttons would prove nothing.
    dialog.show();
    QVERIFY(dialog.findChild<QWidget *>("hardMode")->isVisible());
    QVERIFY(!dialog.findChild<QWidget *>("scrollMode")->isVisible());
    QVERIFY(!dialog.findChild<QWidget *>("reflowMode")->isVisible());
}

void TestReaderMenu::pageModePresses_data()
{
    QTest::addColumn<QString>("close");
    QTest::addColumn<int>("result");
    QTest::newRow("cancel") << "cancelButton" << int(QDialog::Rejected);
    QTest::newRow("back") << "back" << int(QDialog::Rejected);
    QTest::newRow("ok") << "okButton" << int(QDialog::Accepted);
}

void TestReaderMenu::pageModePresses()
{
    QFETCH(QString, close);
    QFETCH(int, result);
    VelaDocLayout dialog(0, &m_parent);
    QSignalSpy chosen(&dialog, &VelaDocLayout::pageMode);
    whenModal("VelaDocLayout", [&](QWidget *w) {
        press(w, "reflowMode");
        press(w, "scrollMode");
        press(w, "reflowMode");
        // "back" stands for the key; the other rows hold the object name of the button to press.
        if (close == "back")
            QTest::keyClick(w, Qt::Key_Back);
        else
            press(w, close.toLatin1().constData());
    });
    QCOMPARE(dialog.exec(), result);
    QList<int> modes;
    for (const QVariantList &args : chosen)
        modes << args.first().toInt();
    // Each press reports its mode at once, including a return to an earlier choice: 4 for reflow,
    // 2 for scroll, 4 again.
    QCOMPARE(modes, (QList<int>{4, 2, 4}));
    // Cancel and Back do not restore the starting mode 0. A caller that wants to drop the choice
    // must go by the result of exec(), not by chosenMode().
    QCOMPARE(dialog.chosenMode(), 4);
}

void TestReaderMenu::pageModeKeys()
{
    VelaDocLayout dialog(2, &m_parent);
    QSignalSpy chosen(&dialog, &VelaDocLayout::pageMode);
    bool open = false;
    whenModal("VelaDocLayout", [&](QWidget *w) {
        // Unlike VelaSubMenu, this pop-up is not closed by the Menu key.
        for (int key : {Qt::Key_Menu, Qt::Key_PageDown, Qt::Key_PageUp, Qt::Key_Escape})
            QTest::keyClick(w, Qt::Key(key));
        open = w->isVisible();
        press(w, "okButton");
    });
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    QVERIFY(open);
    // OK without a choice is accepted but emits no pageMode, and chosenMode() still gives the mode
    // passed to the constructor.
    QCOMPARE(chosen.count(), 0);
    QCOMPARE(dialog.chosenMode(), 2);
}

QTEST_MAIN(TestReaderMenu)
#include "tst_readermenu.moc"
