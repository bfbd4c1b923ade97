// The page bar's texts and limits, the page dots, and the eliding label.
#include "kitfixture.h"

#include "widgets/velabutton.h"
#include "widgets/velalabel.h"
#include "widgets/velapageindicator.h"
#include "widgets/velapageslider.h"

#include <QSignalSpy>
#include <QtTest>

// Checks three display widgets by setting a state and reading back what they show: the page bar,
// the row of page dots and the eliding label. Page positions given to the bar count from 0 while
// its texts count from 1. Expected texts, limits and dot counts come from data tables, and the
// dots are also checked by the colour of single pixels. The tests make their own widgets and do
// not depend on each other.
class TestPageBar : public QObject
{
    Q_OBJECT

private slots:
    void startState();
    void texts_data();
    void texts();
    void limits_data();
    void limits();
    void buttonClicked();

    void dots_data();
    void dots();

    void elision();
    void elisionMiddleAndSizeHint();

private:
    KitRoot kit;
};

void TestPageBar::startState()
{
    VelaPageSlider bar;
    QCOMPARE(bar.objectName(), QStringLiteral("VelaPageSlider"));
    QCOMPARE(bar.size(), QSize(600, 32));
    // The text before setPage() uses a slash. Once a page is set, a single page reads "1 of 1"
    // instead.
    QCOMPARE(bar.text(), QStringLiteral("1/1"));
    // Before the first page is set: one page, the first one; the keys do nothing.
    QSignalSpy next(&bar, &VelaPageSlider::nextPagePressed);
    QSignalSpy previous(&bar, &VelaPageSlider::previousPagePressed);
    // With one page there is neither a next nor a previous one, so the calls are swallowed and the
    // signals stay silent.
    bar.nextPage();
    bar.previousPage();
    QCOMPARE(next.count(), 0);
    QCOMPARE(previous.count(), 0);
    QCOMPARE(bar.pageCount(), 1);
    QCOMPARE(bar.pageStart(), 0);
}

void TestPageBar::texts_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<int>("max");
    QTest::addColumn<bool>("numberOnly");
    QTest::addColumn<QString>("text");
    QTest::newRow("one of one") << 0 << 0 << 1 << false << "1 of 1";
    QTest::newRow("first of five") << 0 << 0 << 5 << false << "1 of 5";
    // Start and end are raised by one for display: 2 and 3 become "3-4", while the total of 9 is
    // shown as given.
    QTest::newRow("range") << 2 << 3 << 9 << false << "3-4 of 9";
    // Number only drops both the end of the range and the total, leaving start + 1.
    QTest::newRow("range, number only") << 2 << 3 << 9 << true << "3";
    // A start of -3 is raised to 0 and a total of 0 to 1, so that the bar never reads "0 of 0".
    QTest::newRow("clamped") << -3 << -3 << 0 << false << "1 of 1";
    // The end is raised to 0 and shown as 1, but not lifted to the start, so the range may run
    // backwards.
    QTest::newRow("negative end") << 4 << -1 << 7 << false << "5-1 of 7";
}

void TestPageBar::texts()
{
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(int, max);
    QFETCH(bool, numberOnly);
    QFETCH(QString, text);
    VelaPageSlider bar;
    bar.setNumberOnly(numberOnly);
    // Equal values go through the overload for a single page, which keeps both forms of setPage()
    // covered by one table.
    if (start == end)
        bar.setPage(start, max);
    else
        bar.setPage(start, end, max);
    QCOMPARE(bar.text(), text);
}

void TestPageBar::limits_data()
{
    QTest::addColumn<int>("pos");
    QTest::addColumn<int>("max");
    QTest::addColumn<bool>("up");
    QTest::addColumn<bool>("down");
    QTest::newRow("only page") << 0 << 1 << false << false;
    QTest::newRow("first page") << 0 << 4 << false << true;
    QTest::newRow("middle") << 2 << 4 << true << true;
    // Position 3 is the last of 4, as positions start at 0. Next is allowed while pos < max - 1
    // and previous while pos > 0.
    QTest::newRow("last page") << 3 << 4 << true << false;
}

void TestPageBar::limits()
{
    QFETCH(int, pos);
    QFETCH(int, max);
    QFETCH(bool, up);
    QFETCH(bool, down);
    VelaPageSlider bar;
    bar.setPage(pos, max);
    QSignalSpy next(&bar, &VelaPageSlider::nextPagePressed);
    QSignalSpy previous(&bar, &VelaPageSlider::previousPagePressed);
    // The calls ask for a page and do not move the bar. On the last page, a previousPage() that
    // stepped back to 2 would let the nextPage() after it send its signal, and the row expects
    // none.
    bar.previousPage();
    bar.nextPage();
    QCOMPARE(previous.count(), up ? 1 : 0);
    QCOMPARE(next.count(), down ? 1 : 0);
}

void TestPageBar::buttonClicked()
{
    VelaPageSlider bar;
    QSignalSpy clicked(&bar, &VelaPageSlider::buttonClicked);
    // The page text is itself a button, found by the object name "label". Not taking the focus
    // leaves the keys with the page.
    auto *button = bar.findChild<VelaButton *>(QStringLiteral("label"));
    QVERIFY(button);
    QCOMPARE(button->focusPolicy(), Qt::NoFocus);
    bar.resize(600, 32);
    bar.show();
    QTest::mousePress(button, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QCOMPARE(clicked.count(), 1);   // on the press already
}

void TestPageBar::dots_data()
{
    QTest::addColumn<int>("pos");
    QTest::addColumn<int>("max");
    QTest::addColumn<int>("filled");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("width");
    // In these rows there is one dot per page up to ten, and 11 or 25 pages share ten. The width
    // is 15 per dot plus 2: 10 * 15 + 2 = 152, and 4 * 15 + 2 = 62 in the next row.
    QTest::newRow("25 pages, 12") << 12 << 25 << 6 << 10 << 152;
    QTest::newRow("4 pages, 2") << 2 << 4 << 2 << 4 << 62;
    QTest::newRow("11 pages, last") << 10 << 11 << 10 << 10 << 152;
}

void TestPageBar::dots()
{
    QFETCH(int, pos);
    QFETCH(int, max);
    QFETCH(int, filled);
    QFETCH(int, count);
    QFETCH(int, width);
    VelaPageIndicator dots;
    // Before a page is set there is one dot and it is filled, the same single page the bar starts
    // with.
    QCOMPARE(dots.filledDots(), 1);
    QCOMPARE(dots.dotCount(), 1);
    dots.setPage(pos, max);
    QCOMPARE(dots.filledDots(), filled);
    QCOMPARE(dots.dotCount(), count);
    QCOMPARE(dots.minimumWidth(), width);
    // The widget is not in a layout, so it has to be given its minimum width here; dots beyond its
    // edge would be missing from the picture.
    dots.resize(width, 11);
    const QImage img = dots.grab().toImage();
    // Dot i is centred at (5 + 15 i, 5): dark when filled, light otherwise.
    QCOMPARE(QColor(img.pixel(5 + 15 * (filled - 1), 5)), QColor(72, 72, 72));
    // When the row is full there is no light dot to look at, and the next position would lie
    // outside the picture.
    if (filled < count)
        QCOMPARE(QColor(img.pixel(5 + 15 * filled, 5)), QColor(248, 248, 248));
}

void TestPageBar::elision()
{
    VelaLabel label;
    label.resize(100, 30);
    label.show();
    const QString full = QStringLiteral("A rather long book title that cannot fit");
    label.setText(full);
    // VelaLabel::text() gives the full text. The base class holds the shortened one, so the
    // qualified call below is needed to see what is on the screen.
    QCOMPARE(label.text(), full);
    const QString shown = label.QLabel::text();
    // 0x2026 is the single ellipsis character, not three dots.
    QVERIFY(shown.endsWith(QChar(0x2026)));
    QVERIFY(shown.size() < full.size());
    QVERIFY(label.fontMetrics().horizontalAdvance(shown) <= 100);

    // Wider shows more of it, wide enough shows all.
    label.resize(200, 30);
    // Widening can bring text back because the label shortens the full text again on each resize.
    // Shortening what was already shown would lose the end for good.
    QVERIFY(label.QLabel::text().size() > shown.size());
    label.resize(1000, 30);
    QCOMPARE(label.QLabel::text(), full);

    // A short text is not touched.
    VelaLabel shortLabel(QStringLiteral("Short"), nullptr);
    shortLabel.resize(200, 30);
    QCOMPARE(shortLabel.QLabel::text(), QStringLiteral("Short"));
}

void TestPageBar::elisionMiddleAndSizeHint()
{
    VelaLabel label;
    QCOMPARE(label.elideMode(), Qt::ElideRight);
    label.resize(120, 30);
    label.setText(QStringLiteral("beginning-of-a-long-file-name.txt"));
    // Set after the text on purpose: the new mode has to apply to a text that is already there.
    label.setElideMode(Qt::ElideMiddle);
    const QString shown = label.QLabel::text();
    QVERIFY(shown.startsWith(QLatin1Char('b')));
    // The last letter of the file name survives, which cutting at the right would not allow.
    QVERIFY(shown.endsWith(QLatin1String("t")));
    QVERIFY(shown.contains(QChar(0x2026)));

    label.setMargin(4);
    // The hint is that of the full text plus the margin on both sides, 2 * 4 = 8. If it followed
    // the shortened text, a layout could never give the label enough room to show everything.
    QCOMPARE(label.sizeHint().width(),
             label.fontMetrics().horizontalAdvance(label.text()) + 8);
}

QTEST_MAIN(TestPageBar)
#include "tst_pagebar.moc"
