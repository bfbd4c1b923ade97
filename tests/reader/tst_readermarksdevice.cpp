// Bookmarks, the marks list and a note on the simulated device: the text
// book from the library, the menu's bookmark entry putting the bookmark
// icon in the title, the marks entry listing that bookmark, the note entry
// opening the editor, a word typed on its keyboard and OK drawing the note's
// indicator on the page, Back returning each time.
#include "readerdevice.h"

#include "library/velamarkmodel.h"

#include <QtTest>

namespace {

const QRect PageArea(0, 45, 600, 670);
const QRect TitleIcon(2, 4, 34, 32);
// The reader menu stands on the navigation bar; its close strip and the
// entries of its first row.
const QRect MenuStrip(131, 442, 338, 34);
const QPoint NoteEntry(187, 518);
const QPoint AddMarkEntry(300, 518);
const QPoint MarksEntry(413, 518);
// The marks list: the first row's text and its bookmark icon.
const QRect FirstRowText(100, 150, 480, 110);
const QRect FirstRowIcon(556, 146, 44, 44);
// The note editor over the bottom of the page: its keyboard, the text, and
// OK, which shows once there is text.
const QRect Keyboard(0, 620, 600, 180);
const QRect NoteText(12, 385, 120, 40);
const QRect OkButton(430, 340, 75, 40);
const QPoint OkPress(466, 360);
const QPoint KeyH(355, 685);
const QPoint KeyI(440, 640);
// The indicator of a note at the page's start.
const QRect Indicator(14, 54, 42, 52);
const QRect BelowIndicator(0, 110, 600, 600);

} // namespace

class TestReaderMarksDevice : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void bookmarkFromTheMenu();
    void marksListShowsIt();
    void noteFromTheMenu();
    void backLeavesTheReader();

private:
    bool panelShows(const std::function<bool(const QImage &)> &condition)
    {
        return m_device.waitFor(
            [&] {
                const QImage p = m_device.panel();
                return !p.isNull() && p.width() >= 600 && p.height() >= 800 && condition(p);
            },
            30000);
    }
    static bool samePart(const QImage &a, const QImage &b, const QRect &r) { return a.copy(r) == b.copy(r); }
    bool menuUp()
    {
        return m_device.key(KEY_MENU) && panelShows([](const QImage &p) { return ink(p, MenuStrip) > 1500; });
    }
    QString bookPath() { return m_device.root().host(QStringLiteral("/home/books/Welcome.txt")); }

    ReaderDevice m_device;
    QImage m_page;
};

void TestReaderMarksDevice::initTestCase()
{
    QVERIFY2(m_device.start(), qPrintable(m_device.output().right(3000)));
    QVERIFY(m_device.openFromLibrary(QStringLiteral("Welcome.txt")));
    QVERIFY(panelShows([](const QImage &p) { return ink(p, PageArea) > 500 && ink(p, MenuStrip) < 1000; }));
    m_page = m_device.panel();
}

void TestReaderMarksDevice::bookmarkFromTheMenu()
{
    QVERIFY(menuUp());
    QVERIFY(m_device.tap(AddMarkEntry.x(), AddMarkEntry.y()));
    // The menu is gone and the title's icon is the bookmark.
    QVERIFY(panelShows([this](const QImage &p) {
        return !samePart(p, m_page, TitleIcon) && samePart(p, m_page, PageArea);
    }));
    VelaMarkModel model;
    model.load(bookPath());
    QCOMPARE(model.info().markCount, 1);
}

void TestReaderMarksDevice::marksListShowsIt()
{
    QVERIFY(menuUp());
    QVERIFY(m_device.tap(MarksEntry.x(), MarksEntry.y()));
    // One row: the page's text and the bookmark icon.
    QVERIFY(panelShows([this](const QImage &p) {
        return !samePart(p, m_page, PageArea) && ink(p, FirstRowText) > 300 && ink(p, FirstRowIcon) > 40;
    }));
    const QImage list = m_device.panel();
    QVERIFY(m_device.key(KEY_BACK));
    QVERIFY(panelShows([this](const QImage &p) { return samePart(p, m_page, PageArea); }));
    QVERIFY(!samePart(m_device.panel(), list, PageArea));
}

void TestReaderMarksDevice::noteFromTheMenu()
{
    QVERIFY(menuUp());
    QVERIFY(m_device.tap(NoteEntry.x(), NoteEntry.y()));
    // The editor with its keyboard; no OK without text.
    QVERIFY(panelShows([this](const QImage &p) {
        return ink(p, MenuStrip) < 1000 && !samePart(p, m_page, Keyboard) && ink(p, OkButton) < 300;
    }));
    const QImage empty = m_device.panel();
    QVERIFY(m_device.tap(KeyH.x(), KeyH.y()));
    QVERIFY(m_device.tap(KeyI.x(), KeyI.y()));
    QVERIFY(panelShows([&](const QImage &p) { return !samePart(p, empty, NoteText) && ink(p, OkButton) > 400; }));
    QVERIFY(m_device.tap(OkPress.x(), OkPress.y()));
    // The editor is gone and the note's indicator is on the page.
    QVERIFY(panelShows([this](const QImage &p) {
        return samePart(p, m_page, BelowIndicator) && !samePart(p, m_page, Indicator);
    }));
    VelaMarkModel model;
    model.load(bookPath());
    QCOMPARE(model.info().noteCount, 1);
    QVERIFY(model.findNote(1));
    QCOMPARE(model.findNote(1)->text, QStringLiteral("hi"));
}

void TestReaderMarksDevice::backLeavesTheReader()
{
    const QImage page = m_device.panel();
    QVERIFY(m_device.key(KEY_BACK));
    QVERIFY(panelShows([&](const QImage &p) { return !samePart(p, page, PageArea); }));
    QVERIFY(m_device.running());
}

QTEST_MAIN(TestReaderMarksDevice)
#include "tst_readermarksdevice.moc"
