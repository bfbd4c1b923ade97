// The screen driver on a 4-bit grey panel: two pixels a byte, grey levels
// converted from what the program draws, the same mode choice.
#include "drivertest.h"

#include "drivers/velascreen.h"

using namespace DriverTest;

// Qt Test runs the slots in the order they are declared, and all of them draw on one canvas, so
// each starts from the picture the last one left.
class TestPanel4Bit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void updates_data();
    void updates();
    void greyLevelsReachThePanel();

private:
    QList<Update> updatesOf(const QRect &rect, const QColor &color);
    Canvas *canvas = nullptr;
};

void TestPanel4Bit::initTestCase()
{
    QVERIFY(activeScreen);
    QCOMPARE(screenInstance->layout().depth, 4);
    // Two pixels share a byte, so a row of 600 takes 300 bytes.
    QCOMPARE(screenInstance->layout().lineStep, 300);
    // With ghost control on, some updates would be widened to the whole screen and the expected
    // rectangles would not hold.
    ghostControl = 0;
    canvas = new Canvas;
    canvas->showFullScreen();
    QVERIFY(QTest::qWaitForWindowExposed(canvas));
    QVERIFY(waitForIdle());
}

void TestPanel4Bit::cleanupTestCase()
{
    delete canvas;
}

QList<Update> TestPanel4Bit::updatesOf(const QRect &rect, const QColor &color)
{
    // The list of requests keeps growing; its length before the change marks where the new ones
    // begin.
    const int before = panelUpdates().size();
    canvas->fill(rect, color);
    if (!waitForIdle())
        qWarning("the screen did not become idle");
    return panelUpdates().mid(before);
}

void TestPanel4Bit::updates_data()
{
    QTest::addColumn<QRect>("rect");
    QTest::addColumn<QColor>("color");
    QTest::addColumn<QList<Update>>("expected");
    // Columns 101 to 150 and rows 100 to 149 grow by one pixel on every side, to 100..151 and
    // 99..150: 52 each way.
    QTest::newRow("small change on odd columns") << QRect(101, 100, 50, 50) << QColor(Qt::black)
                                               << QList<Update>{{1, 100, 99, 52, 52}};
    // Relies on the row above having left this rectangle black.
    QTest::newRow("nothing changed") << QRect(101, 100, 50, 50) << QColor(Qt::black) << QList<Update>{};
    QTest::newRow("large dark change") << QRect(0, 0, 600, 800) << QColor(Qt::black)
                                       << QList<Update>{{0, 0, 0, 600, 800}};
    QTest::newRow("large white change") << QRect(0, 0, 600, 800) << QColor(Qt::white)
                                        << QList<Update>{{1, 0, 0, 600, 800}};
}

void TestPanel4Bit::updates()
{
    QFETCH(QRect, rect);
    QFETCH(QColor, color);
    QFETCH(QList<Update>, expected);
    QCOMPARE(updatesOf(rect, color), expected);
}

void TestPanel4Bit::greyLevelsReachThePanel()
{
    // Grey 8 (128, 128, 128) and 15 next to each other on one byte.
    updatesOf(QRect(0, 0, 600, 800), Qt::white);
    const QList<Update> u = updatesOf(QRect(201, 300, 1, 1), QColor(128, 128, 128));
    QCOMPARE(u, QList<Update>({{1, 200, 299, 3, 3}}));
    const QByteArray memory = root().readFile("/dev/fb0");
    QCOMPARE(memory.size(), 240000);
    // Row 300 starts at byte 300 * 300, and column 200 is in its byte 200 / 2 = 100. The even
    // column is the high nibble (f, white), the odd one the low nibble (8).
    QCOMPARE(uchar(memory.at(300 * 300 + 100)), uchar(0xf8));   // columns 200 and 201
    for (const QImage &image : {panelMemory(), panelPicture()}) {
        QCOMPARE(image.format(), QImage::Format_Grayscale8);
        // Level 8 reads back as 8 * 17 = 136, not as the 128 that was drawn.
        QCOMPARE(image.pixelColor(201, 300), QColor(136, 136, 136));
        QCOMPARE(image.pixelColor(200, 300), QColor(Qt::white));
    }
}

VELA_DRIVER_TEST_MAIN(TestPanel4Bit, 4)
#include "tst_panel4bit.moc"
