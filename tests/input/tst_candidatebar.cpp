// The candidate bar and its arrows: pages forward and back, box widths,
// presses, and the size fixed at the first words.
#include "input/velaflatbtn.h"
#include "input/velawordsdisplayer.h"
#include "tests/fixtures/testroot.h"

#include <QSignalSpy>
#include <QtTest>

#include <cmath>

namespace {

// Checks the layout and the presses of a candidate bar through what it reports: start() for the
// index of the first word shown, pageSlots() for the boxes, wordSelected for a press. init gives
// each test and each data row a new bar of 480 by 60 pixels, and cleanup deletes it. The words are
// consecutive characters from U+4E00, so a selected word tells its own index. flatButton uses a
// button of its own in place of the bar.
QVector<QString> ideographs(int n, int from = 0)
{
    QVector<QString> w;
    for (int i = 0; i < n; ++i)
        w.append(QString(QChar(0x4E00 + from + i)));
    return w;
}

// Must match the font the bar draws with, as boxesWithRoom works out its expected widths from it.
// The text is half the bar's height: 30 pixels for a bar of 60.
QFontMetrics barMetrics(int height = 60)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(height / 2);
    return QFontMetrics(f);
}

} // namespace

class TestCandidateBar : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void emptyList();
    void paging_data();
    void paging();
    void boxesWithRoom();
    void fullPageShrinks();
    void presses_data();
    void presses();
    void sizeFixedAtFirstWords();
    void tooWideWord();
    void tooLowBar();
    void flatButton();

private:
    VelaWordsDisplayer *bar = nullptr;
};

void TestCandidateBar::initTestCase()
{
    registerPictureBundle();
}

void TestCandidateBar::init()
{
    bar = new VelaWordsDisplayer;
    // The size has to be set before the first setWords, because the bar keeps the width it had
    // then.
    bar->resize(480, 60);
}

void TestCandidateBar::cleanup()
{
    delete bar;
}

void TestCandidateBar::emptyList()
{
    bar->setWords(ideographs(3));
    QCOMPARE(bar->start(), 0);
    // An empty list moves start from 0 to -1, and the four page moves below must leave it there.
    bar->setWords(QVector<QString>());
    QCOMPARE(bar->start(), -1);
    QVERIFY(bar->pageSlots().isEmpty());
    bar->nextPage();
    bar->previousPage();
    bar->firstPage();
    bar->lastPage();
    QCOMPARE(bar->start(), -1);
}

// Single ideographs: ten to a page of 450 pixels.
void TestCandidateBar::paging_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("moves");     // n next, p previous, f first, l last
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("shown");

    QTest::newRow("ten fit") << 10 << "" << 0 << 10;
    QTest::newRow("ten, next does nothing") << 10 << "n" << 0 << 10;
    QTest::newRow("twenty-five, next") << 25 << "n" << 10 << 10;
    QTest::newRow("twenty-five, next twice") << 25 << "nn" << 20 << 5;
    // The third step finds no further word after 20 to 24, so the page stays.
    QTest::newRow("twenty-five, past the end") << 25 << "nnn" << 20 << 5;
    QTest::newRow("back from the last page") << 25 << "nnp" << 10 << 10;
    QTest::newRow("back to the first") << 25 << "nnpp" << 0 << 10;
    QTest::newRow("back on the first page") << 25 << "p" << 0 << 10;
    // The last page is filled backward from the end: 25 - 10 = 15. Stepping forward with "nn" ends
    // at 20 with five words instead.
    QTest::newRow("last page") << 25 << "l" << 15 << 10;
    QTest::newRow("first page") << 25 << "nnf" << 0 << 10;
    // Going back fills a page that ends just before word 15, so it starts at 5 and not at a
    // multiple of ten.
    QTest::newRow("back from a last page laid out backward") << 25 << "lp" << 5 << 10;
}

void TestCandidateBar::paging()
{
    QFETCH(int, count);
    QFETCH(QString, moves);
    QFETCH(int, start);
    QFETCH(int, shown);

    bar->setWords(ideographs(count));
    for (QChar m : moves) {
        switch (m.toLatin1()) {
        case 'n': bar->nextPage(); break;
        case 'p': bar->previousPage(); break;
        case 'f': bar->firstPage(); break;
        case 'l': bar->lastPage(); break;
        }
    }
    QCOMPARE(bar->start(), start);
    QCOMPARE(bar->pageSlots().size(), shown);
}

void TestCandidateBar::boxesWithRoom()
{
    const QVector<QString> words = {QString::fromUtf8("你"), QString::fromUtf8("你好"), QStringLiteral("ab")};
    bar->setWords(words);
    const QFontMetrics fm = barMetrics();
    const QVector<QRect> &boxes = bar->pageSlots();
    QCOMPARE(boxes.size(), 3);
    int x = 15;
    for (int i = 0; i < 3; ++i) {
        const int w = fm.horizontalAdvance(words.at(i));
        QCOMPARE(boxes.at(i).left(), x);
        // right() of a QRect is left + width - 1, so the box is one pixel wider than the truncated
        // product. A text 31 wide gives 40.3, hence a box from 15 to 55, and the next one starts
        // at 70.
        QCOMPARE(boxes.at(i).right(), x + int(std::trunc(w * 1.3)));
        QCOMPARE(boxes.at(i).top(), 3);
        QCOMPARE(boxes.at(i).bottom(), 3 + 54 - 1);
        x = boxes.at(i).right() + 15;
    }
}

// A full page gives each box its share of the free width.
void TestCandidateBar::fullPageShrinks()
{
    bar->setWords(ideographs(10));
    const QVector<QRect> &boxes = bar->pageSlots();
    QCOMPARE(boxes.size(), 10);
    // The page is the 480 pixels less a margin of 15 on each side. Nine gaps take 135 of the 450,
    // which leaves 315, or 31 a box after integer division. The last box then ends at 460.
    const int free = 450 - 15 * 9;
    for (const QRect &r : boxes)
        QCOMPARE(r.width(), free / 10 + 1);
    QVERIFY(boxes.last().right() <= 480 - 15);
}

void TestCandidateBar::presses_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("where");   // 0 in box 1, 1 between boxes 0 and 1, 2 far right
    QTest::addColumn<QString>("selected");
    QTest::newRow("left on a word") << int(Qt::LeftButton) << 0 << QString(QChar(0x4E01));
    QTest::newRow("between two boxes") << int(Qt::LeftButton) << 1 << QString();
    QTest::newRow("beyond the words") << int(Qt::LeftButton) << 2 << QString();
    QTest::newRow("right on a word") << int(Qt::RightButton) << 0 << QString();
}

void TestCandidateBar::presses()
{
    QFETCH(int, button);
    QFETCH(int, where);
    QFETCH(QString, selected);
    bar->setWords(ideographs(3));
    const QVector<QRect> boxes = bar->pageSlots();
    // The gap between boxes is 15 pixels wide, so 7 past the right edge of box 0 falls inside it.
    // x = 470 lies beyond the third box.
    const QPoint at = where == 0 ? boxes.at(1).center()
                    : where == 1 ? QPoint(boxes.at(0).right() + 7, 30)
                                 : QPoint(470, 30);
    QSignalSpy spy(bar, &VelaWordsDisplayer::wordSelected);
    QTest::mousePress(bar, Qt::MouseButton(button), Qt::NoModifier, at);
    QCOMPARE(spy.count(), selected.isEmpty() ? 0 : 1);
    if (!selected.isEmpty())
        QCOMPARE(spy.at(0).at(0).toString(), selected);
    // The edges of a box belong to it.
    QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, boxes.at(2).topLeft());
    // last() is used because the spy may already hold the selection of the first press.
    QCOMPARE(spy.last().at(0).toString(), QString(QChar(0x4E02)));
}

void TestCandidateBar::sizeFixedAtFirstWords()
{
    bar->setWords(ideographs(25));
    QCOMPARE(bar->pageSlots().size(), 10);
    bar->resize(900, 60);
    bar->setWords(ideographs(25));
    QCOMPARE(bar->pageSlots().size(), 10);
    // The wider bar must still lay out as if it were 480 wide, so neither the count nor the right
    // edge may grow.
    QVERIFY(bar->pageSlots().last().right() < 480);
}

void TestCandidateBar::tooWideWord()
{
    QVector<QString> words = ideographs(3);
    words.insert(1, QString(40, QChar(0x4E00)));
    bar->setWords(words);
    const QVector<QRect> &boxes = bar->pageSlots();
    QCOMPARE(boxes.size(), 4);
    // A word too wide for a page keeps a null box, so that box indexes still match word indexes.
    // The next box follows box 0 as if the wide word were not there, and a press on box 2 gives
    // U+4E01, which the insertion moved from index 1 to 2.
    QVERIFY(boxes.at(1).isNull());
    QCOMPARE(boxes.at(2).left(), boxes.at(0).right() + 15);
    QSignalSpy spy(bar, &VelaWordsDisplayer::wordSelected);
    QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, boxes.at(2).center());
    QCOMPARE(spy.at(0).at(0).toString(), QString(QChar(0x4E01)));
}

void TestCandidateBar::tooLowBar()
{
    bar->resize(480, 8);
    bar->setWords(ideographs(3));
    QVERIFY(bar->pageSlots().isEmpty());
    bar->nextPage();
    // The words are there, so start is 0 and not -1, but no box fits in the height. With nothing
    // shown, a page step must not move on.
    QCOMPARE(bar->start(), 0);
    QVERIFY(bar->pageSlots().isEmpty());
}

void TestCandidateBar::flatButton()
{
    VelaFlatBtn b;
    QCOMPARE(b.imagePath, QStringLiteral(":/PracticeLv1/left_arrow"));
    b.imagePath = QStringLiteral(":/key/right_arrow");
    b.resize(48, 60);
    QSignalSpy spy(&b, &VelaFlatBtn::mousePress);
    // Both mouse buttons must emit mousePress, unlike the bar, which selects on the left one
    // alone.
    QTest::mousePress(&b, Qt::LeftButton);
    QTest::mousePress(&b, Qt::RightButton);
    QCOMPARE(spy.count(), 2);
    const QImage img = b.grab().toImage();
    QVERIFY(!img.isNull());
}

QTEST_MAIN(TestCandidateBar)
#include "tst_candidatebar.moc"
