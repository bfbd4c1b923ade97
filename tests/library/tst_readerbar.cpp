// The reading-progress bar: its two numbers and the fill it draws.
#include "library/velareaderbar.h"

#include <QImage>
#include <QtTest>

// Feeds each row's two numbers to a bar 164 pixels wide, then checks what it stored, the fill
// width it works out and sampled pixels of its drawing. The expected widths follow 158 * (current
// + 1) / max, and -1 stands for nothing read.
class TestReaderBar : public QObject
{
    Q_OBJECT

private slots:
    void fill_data();
    void fill();
};

void TestReaderBar::fill_data()
{
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("max");   // -100: setReadingBar not called
    QTest::addColumn<int>("storedCurrent");
    QTest::addColumn<int>("storedMax");
    QTest::addColumn<double>("width");
    QTest::newRow("before any call") << 0 << -100 << 0 << 1 << 158.0;
    QTest::newRow("nothing read") << -1 << 10 << -1 << 10 << -1.0;
    QTest::newRow("out of range") << -7 << 0 << -1 << 1 << -1.0;
    // Position 0 already counts as read: 158 * (0 + 1) / 10 = 15.8.
    QTest::newRow("first of ten") << 0 << 10 << 0 << 10 << 15.8;
    QTest::newRow("last of ten") << 9 << 10 << 9 << 10 << 158.0;
    // Neither the stored number nor the width is held to the maximum: 158 * 13 / 10 = 205.4.
    QTest::newRow("past the end") << 12 << 10 << 12 << 10 << 205.4;
}

void TestReaderBar::fill()
{
    QFETCH(int, current);
    QFETCH(int, max);
    QFETCH(int, storedCurrent);
    QFETCH(int, storedMax);
    QFETCH(double, width);
    VelaReaderBar bar;
    bar.setMinimumSize(164, 10);
    bar.resize(164, 10);
    if (max != -100)
        bar.setReadingBar(current, max);
    QCOMPARE(bar.current(), storedCurrent);
    QCOMPARE(bar.maximum(), storedMax);
    QVERIFY(qAbs(bar.fillWidth() - width) < 1e-9);

    const QImage img = bar.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The middle of the fill's band: fill grey where filled, track white beyond.
    const auto at = [&img](int x) { return qGray(img.pixel(x, 4)); };
    if (width > 10)
        QCOMPARE(at(8), 168);
    else
        QCOMPARE(at(8), 248);
    // Samples just past the fill's end: for 15.8 that is x = 19 + 4 = 23. A full bar has no track
    // left to sample.
    if (width > 0 && width < 150)
        QCOMPARE(at(int(4 + width) + 4), 248);
    // The shadow shows under the track.
    QCOMPARE(qGray(img.pixel(80, 8)), 184);
}

QTEST_MAIN(TestReaderBar)
#include "tst_readerbar.moc"
