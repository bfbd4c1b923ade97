// Text search, the contents list and the book information on the simulated
// device: the text book from the library, the Search key, a word typed on the
// keyword dialog's keyboard, the result list with its next batch, a hit
// chosen opening the reader on its page; the FB2 book with its chapters, the
// menu's contents entry listing them and a chosen one opening its page, the
// information entry showing the book's data and cover; Back returning each
// time.
#include "readerdevice.h"

#include <QtTest>

namespace {

// The reading screen: its page and page bar.
const QRect PageArea(0, 45, 600, 670);
const QRect PageBar(240, 728, 120, 22);
// The keyword dialog on the keyboard at the bottom, as tall as its field:
// the typed word's line, OK, and the keys of "pen".
const QRect KeywordLine(12, 562, 300, 32);
const QRect Keyboard(0, 620, 600, 180);
const QPoint KeywordOk(443, 536);
const QList<QPoint> PenKeys{{552, 640}, {160, 640}, {387, 731}};
// The result list: five rows (a page badge over an excerpt), the list's
// page number and More.
const int ResultRowTop = 40;
const int ResultRowHeight = 140;
const QRect ResultPageNumber(270, 755, 60, 30);
const QRect MoreButton(480, 755, 80, 30);
QRect resultExcerpt(int row) { return QRect(40, ResultRowTop + row * ResultRowHeight + 28, 500, 28); }
// The white under each excerpt (a page of text has none there).
QRect resultGap(int row) { return QRect(0, ResultRowTop + row * ResultRowHeight + 65, 600, 60); }
QPoint resultRow(int row) { return QPoint(300, ResultRowTop + row * ResultRowHeight + 40); }
// The reader menu's entries.
const QRect MenuStrip(131, 442, 338, 34);
const QPoint InfoEntry(300, 598);
const QPoint ContentsEntry(187, 679);
// The contents list: ten chapters a page, a page badge and a title each,
// and its page bar.
const int ContentsRowTop = 107;
const int ContentsRowHeight = 60;
const QRect ContentsPageBar(240, 748, 120, 26);
QRect contentsTitle(int row) { return QRect(120, ContentsRowTop + row * ContentsRowHeight + 15, 200, 32); }
// The page badge at the row's left edge, where a page has its margin.
QRect contentsBadge(int row) { return QRect(2, ContentsRowTop + row * ContentsRowHeight + 12, 40, 36); }
QPoint contentsRow(int row) { return QPoint(300, ContentsRowTop + row * ContentsRowHeight + 30); }
// The information screen: the labels' black boxes, the title's and the
// author's values, the description and the cover's frame with the page in it.
const QRect InfoLabels(16, 56, 100, 416);
const QRect InfoTitle(126, 110, 250, 28);
const QRect InfoAuthor(126, 157, 250, 28);
const QRect InfoDescription(16, 478, 320, 24);
const QRect InfoCover(360, 485, 222, 296);

} // namespace

class TestReaderSearchDevice : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void searchFromTheKeypad();
    void moreHitsAndAHitChosen();
    void contentsOfTheFb2Book();
    void informationOfTheFb2Book();

private:
    bool panelShows(const std::function<bool(const QImage &)> &condition)
    {
        return m_device.waitForPanel([&](const QImage &p) { return p.width() >= 600 && p.height() >= 800 && condition(p); });
    }
    bool menuUp()
    {
        return m_device.key(KEY_MENU) && panelShows([](const QImage &p) { return ink(p, MenuStrip) > 1500; });
    }
    bool turned(int key, const QImage &from)
    {
        return m_device.key(key) && panelShows([&](const QImage &p) {
            return !same(p, from, PageArea) && !same(p, from, PageBar) && ReaderDevice::pageShown(p);
        });
    }
    static bool contentsShown(const QImage &p)
    {
        for (int row = 0; row < 10; ++row)
            if (ink(p, contentsTitle(row)) < 40 || ink(p, contentsBadge(row), 1) < 10)
                return false;
        return ink(p, ContentsPageBar, 1) > 10;
    }
    static bool resultRows(const QImage &p)
    {
        for (int row = 0; row < 5; ++row)
            if (ink(p, resultExcerpt(row)) < 100 || ink(p, resultGap(row)) > 20)
                return false;
        return true;
    }
    QString output() { return m_device.output().right(3000); }

    ReaderDevice m_device;
    QImage m_textFirst;
    QImage m_textSecond;
    QImage m_resultList;
    QImage m_fb2Chapter;
};

void TestReaderSearchDevice::initTestCase()
{
    QVERIFY2(m_device.start(), qPrintable(output()));
    QVERIFY(m_device.openFromLibrary(QStringLiteral("Welcome.txt")));
    QVERIFY(panelShows([](const QImage &p) { return ink(p, PageBar) > 10; }));
    m_textFirst = m_device.shown();
    // The second page, where the sixth to tenth chapters stand.
    QVERIFY(turned(KEY_PAGEDOWN, m_textFirst));
    m_textSecond = m_device.shown();
    QVERIFY(m_device.key(KEY_PAGEUP));
    QVERIFY(panelShows([this](const QImage &p) { return same(p, m_textFirst, PageArea) && same(p, m_textFirst, PageBar); }));
}

void TestReaderSearchDevice::searchFromTheKeypad()
{
    QVERIFY(m_device.key(KEY_SEARCH));
    // The keyword dialog and its keyboard over the page.
    QVERIFY(panelShows([this](const QImage &p) {
        return !same(p, m_textFirst, Keyboard) && ink(p, QRect(KeywordOk.x() - 30, KeywordOk.y() - 15, 60, 30)) > 300;
    }));
    const QImage empty = m_device.shown();
    for (const QPoint &key : PenKeys)
        QVERIFY(m_device.tap(key));
    QVERIFY(panelShows([&](const QImage &p) { return ink(p, KeywordLine, 1) > ink(empty, KeywordLine, 1) + 60; }));
    QVERIFY(m_device.tap(KeywordOk));
    // The first five hits, each an excerpt with the word, and More: every
    // chapter has the word once.
    QVERIFY2(panelShows([](const QImage &p) { return resultRows(p) && ink(p, MoreButton, 1) > 20; }), qPrintable(output()));
    QVERIFY(!same(m_device.shown(), m_textFirst, PageArea));
    m_resultList = m_device.shown();
}

void TestReaderSearchDevice::moreHitsAndAHitChosen()
{
    QVERIFY(m_device.tap(MoreButton.center()));
    // The next five hits on the list's next page.
    QVERIFY2(panelShows([this](const QImage &p) {
                 return resultRows(p) && !same(p, m_resultList, ResultPageNumber) && ink(p, ResultPageNumber, 1) > 5;
             }),
             qPrintable(output()));
    // The fourth of them (the ninth chapter) opens the reader on its page.
    QVERIFY(m_device.tap(resultRow(3)));
    QVERIFY2(panelShows([this](const QImage &p) {
                 return same(p, m_textSecond, PageArea) && same(p, m_textSecond, PageBar);
             }),
             qPrintable(output()));
    // Back from the reader: the library, whose rows now begin with the book
    // read last.
    QVERIFY(m_device.key(KEY_BACK));
    QVERIFY(panelShows([this](const QImage &p) { return m_device.libraryShown(p); }));
}

void TestReaderSearchDevice::contentsOfTheFb2Book()
{
    QVERIFY2(m_device.openRow(1 + ReaderDevice::rowOf(QStringLiteral("Voyage.fb2"))), qPrintable(output()));
    // Its first chapter begins on the second page; the reader is left on the
    // third.
    const QImage cover = m_device.shown();
    QVERIFY(turned(KEY_PAGEDOWN, cover));
    m_fb2Chapter = m_device.shown();
    QVERIFY(turned(KEY_PAGEDOWN, m_fb2Chapter));
    const QImage third = m_device.shown();

    QVERIFY(menuUp());
    QVERIFY(m_device.tap(ContentsEntry));
    // The chapters, ten to a page of two.
    QVERIFY2(panelShows(contentsShown), qPrintable(output()));
    QVERIFY(!same(m_device.shown(), third, PageArea));
    // The first chapter chosen: its page.
    QVERIFY(m_device.tap(contentsRow(0)));
    QVERIFY2(panelShows([this](const QImage &p) {
                 return same(p, m_fb2Chapter, PageArea) && same(p, m_fb2Chapter, PageBar);
             }),
             qPrintable(output()));

    // Back from the list leaves the page as it was.
    QVERIFY(menuUp());
    QVERIFY(m_device.tap(ContentsEntry));
    QVERIFY(panelShows(contentsShown));
    QVERIFY(m_device.key(KEY_BACK));
    QVERIFY(panelShows([this](const QImage &p) { return same(p, m_fb2Chapter, PageArea); }));
}

void TestReaderSearchDevice::informationOfTheFb2Book()
{
    QVERIFY(menuUp());
    QVERIFY(m_device.tap(InfoEntry));
    // The labels, the title, the author and the description, and the page
    // drawn small in the cover's frame.
    QVERIFY2(panelShows([](const QImage &p) {
                 return ink(p, InfoLabels) > 4000 && ink(p, InfoTitle, 1) > 60 && ink(p, InfoAuthor, 1) > 60
                     && ink(p, InfoDescription, 1) > 60 && ink(p, InfoCover, 1) > 300;
             }),
             qPrintable(output()));
    QVERIFY(m_device.key(KEY_BACK));
    QVERIFY(panelShows([this](const QImage &p) { return same(p, m_fb2Chapter, PageArea); }));
    QVERIFY(m_device.running());
}

QTEST_GUILESS_MAIN(TestReaderSearchDevice)
#include "tst_readersearchdevice.moc"
