// The library on the simulated device: from the home screen to the book
// list on the panel, the keyword dialog typed into with the pen on the
// on-screen keyboard, the go-to-page dialog's keypad, a page turn, a book
// opened, the all-marks screen and a card change.
#include "devicetest.h"

#include <QDir>
#include <QSettings>
#include <QtTest>

#include <linux/input.h>

namespace {

// The list's rows below the tool bar and its page bar.
const QRect Rows(0, 130, 600, 480);
const QRect Titles(110, 130, 400, 160);
const QRect PageBar(200, 640, 200, 50);
// The all-marks screen's first and second rows.
const QRect FirstMarks(100, 125, 450, 120);
const QRect SecondMarks(100, 260, 450, 120);
// The library's continue-reading panel.
const QRect Continue(100, 45, 300, 40);
// The keyword dialog: its OK button, its text edit and keys of its
// on-screen keyboard.
const QRect KeywordOk(404, 354, 80, 40);
const QRect KeywordEdit(12, 404, 570, 30);
const QRect KeywordCursor(16, 414, 10, 32);
const QPoint KeyC(219, 731);
const QPoint KeyA(75, 685);
const QPoint KeyBackspace(560, 777);
// The page bar's go-to-page button; the go-to-page dialog's OK, its field
// and its keypad's "3".
const QPoint PageButton(300, 665);
const QRect PageOk(430, 648, 70, 40);
const QRect PageField(162, 667, 172, 40);
const QPoint KeypadThree(152, 764);

} // namespace

class TestLibraryDevice : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void libraryFromHome();
    void searchKeyboardTypes();
    void goToPageKeypad();
    void pageDownTurns();
    void tapOpensTheBook();
    void allMarksListsAnnotatedBook();
    void cardChange();

private:
    DeviceTest m_device;
    QImage m_home;
    QImage m_library;
    QImage m_marks;
};

void TestLibraryDevice::initTestCase()
{
    QVERIFY(m_device.makeDevice());
    TestRoot &root = m_device.root();
    // A bookmark in the info file of the generated text book; the scan
    // finds the book changed since and keeps the bookmark.
    const QString books = root.host("/home/books");
    const QStringList found = QDir(books).entryList({"*.txt"}, QDir::Files);
    QVERIFY(!found.isEmpty());
    const QString book = QDir(books).absoluteFilePath(found.first());
    QVERIFY(root.writeFile("/home/books/.info/" + found.first() + ".info",
                           "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<book>\n\t<info>\n\t\t<title>"
                               + found.first().toUtf8() + "</title>\n\t</info>\n\t<marks>\n\t\t<mark type=\"mark\">\n"
                               "\t\t\t<text>A marked page</text>\n\t\t\t<url>" + book.toUtf8()
                               + "</url>\n\t\t\t<bookmark>pos=10</bookmark>\n\t\t\t<page>0</page>\n"
                                 "\t\t\t<pos>0.0100000</pos>\n\t\t\t<rank>0</rank>\n\t\t</mark>\n\t</marks>\n</book>\n"));
    // More books than one page holds.
    for (int i = 1; i <= 12; ++i)
        QVERIFY(root.writeFile(QStringLiteral("/home/books/shelf/Story %1.txt").arg(i, 2, 10, QLatin1Char('0')),
                               "Once upon a time.\n"));
    QVERIFY(m_device.start());
    m_home = m_device.panel();
}

void TestLibraryDevice::libraryFromHome()
{
    QVERIFY(m_device.tap(160, 120));   // the home screen's book list entry
    // Rows with their titles below the tool bar, the page bar at the bottom.
    QVERIFY(m_device.waitForPanel([this](const QImage &p) {
        return !same(p, m_home, Rows) && ink(p, Titles) > 50 && ink(p, PageBar) > 10;
    }));
    m_library = m_device.shown();
}

void TestLibraryDevice::searchKeyboardTypes()
{
    QVERIFY(m_device.key(KEY_SEARCH));
    // The dialog with its keyboard below the list, and the edit's cursor
    // at its start (the dialog is drawn before the edit takes the focus).
    QVERIFY(m_device.waitForPanel([this](const QImage &p) {
        return ink(p, KeywordOk) > 500 && !same(p, m_library, QRect(0, 620, 600, 180))
            && ink(p, KeywordCursor, 1) > 20;
    }));
    const QImage dialog = m_device.shown();

    // Letters tapped on the keyboard appear in the text edit, one after the
    // other, the first right after the dialog came up (a letter is a few
    // pixels: every one is counted).
    QVERIFY(m_device.tap(KeyC));
    QVERIFY(m_device.waitForPanel([&](const QImage &p) {
        return ink(p, KeywordEdit, 1) > ink(dialog, KeywordEdit, 1);
    }));
    const QImage c = m_device.shown();
    QVERIFY(m_device.tap(KeyA));
    QVERIFY(m_device.waitForPanel([&](const QImage &p) {
        return ink(p, KeywordEdit, 1) > ink(c, KeywordEdit, 1);
    }));

    // Backspace takes the last letter away: the edit looks as after the first one.
    QVERIFY(m_device.tap(KeyBackspace));
    QVERIFY(m_device.waitForPanel([&](const QImage &p) { return same(p, c, KeywordEdit); }));

    // Back closes the dialog over the unchanged list.
    QVERIFY(m_device.key(KEY_BACK));
    QVERIFY(m_device.waitForPanel([this](const QImage &p) { return same(p, m_library, QRect(0, 40, 600, 760)); }));
}

void TestLibraryDevice::goToPageKeypad()
{
    QVERIFY(m_device.tap(PageButton));
    // The dialog at the bottom with its keypad.
    QVERIFY(m_device.waitForPanel([](const QImage &p) { return ink(p, PageOk) > 500; }));
    const QImage dialog = m_device.shown();

    // "3" from the keypad into the page field, then OK. The digit is more
    // ink than the cursor, which the dialog may not have drawn yet.
    QVERIFY(m_device.tap(KeypadThree));
    QVERIFY(m_device.waitForPanel([&](const QImage &p) {
        return ink(p, PageField, 1) > ink(dialog, PageField, 1) + 40;
    }));
    QVERIFY(m_device.tap(PageOk.center()));
    QVERIFY(m_device.waitForPanel([this](const QImage &p) {
        return ink(p, PageOk) < 50 && !same(p, m_library, Rows) && ink(p, Titles) > 50 && !same(p, m_library, PageBar);
    }));
    const QImage third = m_device.shown();

    // The page reached is the one two Page Downs show after the first.
    QVERIFY(m_device.key(KEY_PAGEUP) && m_device.key(KEY_PAGEUP));
    QVERIFY(m_device.waitForPanel([this](const QImage &p) { return same(p, m_library, QRect(0, 130, 600, 670)); }));
    QVERIFY(m_device.key(KEY_PAGEDOWN) && m_device.key(KEY_PAGEDOWN));
    QVERIFY(m_device.waitForPanel([&](const QImage &p) { return same(p, third, QRect(0, 130, 600, 670)); }));
    // The first page for the tests after.
    QVERIFY(m_device.key(KEY_PAGEUP) && m_device.key(KEY_PAGEUP));
    QVERIFY(m_device.waitForPanel([this](const QImage &p) { return same(p, m_library, QRect(0, 130, 600, 670)); }));
}

void TestLibraryDevice::pageDownTurns()
{
    QVERIFY(m_device.key(KEY_PAGEDOWN));
    QVERIFY(m_device.waitForPanel([this](const QImage &p) {
        return !same(p, m_library, Rows) && ink(p, Titles) > 50 && !same(p, m_library, PageBar);
    }));
    // Back to the first page: the same picture again.
    QVERIFY(m_device.key(KEY_PAGEUP));
    QVERIFY(m_device.waitForPanel([this](const QImage &p) { return same(p, m_library, Rows); }));
}

void TestLibraryDevice::tapOpensTheBook()
{
    const QString settings = m_device.root().host("/home/settings/velaapp.ini");
    const int from = m_device.mark();
    QVERIFY(m_device.tap(300, 40 + 85 + 40));   // the first row
    // The reading screen took the book; the library made it its current book.
    QVERIFY(m_device.waitForOutput("VelaReader::finishDialog", from));
    QVERIFY(m_device.waitFor([&] {
        return QSettings(settings, QSettings::IniFormat).value("book/lastView").toString()
            .startsWith(m_device.root().host("/home/books"));
    }));
    QVERIFY(m_device.waitForPanel([this](const QImage &p) { return !same(p, m_library, Rows); }));
    QVERIFY(m_device.key(KEY_BACK));
    // The library again; its continue-reading panel now shows the book above
    // the tool bar.
    QVERIFY(m_device.waitForPanel([this](const QImage &p) {
        return same(p, m_library, QRect(0, 0, 600, 40)) && ink(p, Continue) > 20;
    }));
}

void TestLibraryDevice::allMarksListsAnnotatedBook()
{
    const QImage home = m_device.panel();
    QVERIFY(m_device.tap(160, 754));   // the menu bar's marks tab
    // One row: the title and its counts under the tool bar, no second row.
    QVERIFY(m_device.waitForPanel([&](const QImage &p) {
        return !same(p, home, FirstMarks) && ink(p, FirstMarks) > 50 && ink(p, SecondMarks) < 5;
    }));
    m_marks = m_device.shown();
}

void TestLibraryDevice::cardChange()
{
    const int from = m_device.mark();
    QVERIFY(m_device.command("<mmc.off>"));
    QVERIFY(m_device.waitForOutput("reloadModel", from));
    // The book lies in the internal memory: the all-marks screen lists it
    // still once the reload is over.
    QVERIFY(m_device.waitForOutput("finishReload", from));
    QVERIFY(m_device.waitForPanel([this](const QImage &p) {
        return ink(p, FirstMarks) > 50 && same(p, m_marks, QRect(0, 40, 600, 700));
    }));
    QVERIFY(m_device.running());
}

QTEST_GUILESS_MAIN(TestLibraryDevice)
#include "tst_librarydevice.moc"
