// Turning the screen 0 -> 90 -> 270 -> 0 degrees: the logical screen
// size, where pen positions land and what reaches the panel's memory.
#include "drivertest.h"

#include "device/vela.h"
#include "drivers/velascreen.h"
#include "drivers/velawindowserver.h"

using namespace DriverTest;

namespace {

QVector<VelaInputRecord> penClick(int x, int y)
{
    const VelaInputRecord syn = record(EV_SYN, SYN_REPORT, 0);
    return {record(EV_ABS, ABS_X, x), record(EV_ABS, ABS_Y, y), record(EV_KEY, BTN_TOUCH, 1), syn,
            record(EV_KEY, BTN_TOUCH, 0), syn};
}

} // namespace

class TestRotation : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void rotations_data();
    void rotations();

private:
    Canvas *canvas = nullptr;
};

void TestRotation::initTestCase()
{
    canvas = new Canvas;
    // A black square in the logical top-left corner, a grey bar along the
    // logical top edge.
    QPainter p(&canvas->picture);
    p.fillRect(0, 0, 40, 40, Qt::black);
    p.fillRect(100, 0, 60, 10, QColor(128, 128, 128));
    p.end();
    canvas->showFullScreen();
    QVERIFY(QTest::qWaitForWindowExposed(canvas));
    QTRY_VERIFY(!panelUpdates().isEmpty());
    QVERIFY(waitForIdle());
}

void TestRotation::cleanupTestCase()
{
    VelaWindowServer::setTransformation(0);
    delete canvas;
}

void TestRotation::rotations_data()
{
    QTest::addColumn<int>("rotation");
    QTest::addColumn<QSize>("logicalSize");
    QTest::addColumn<QPoint>("squareOnPanel");   // a device pixel inside the black square
    QTest::addColumn<QPoint>("barOnPanel");      // a device pixel inside the grey bar
    QTest::addColumn<QPoint>("penAt");           // device position of a pen click
    QTest::addColumn<QPoint>("clickAt");         // where the window gets it

    QTest::newRow("0") << 0 << QSize(600, 800) << QPoint(20, 20) << QPoint(130, 5) << QPoint(100, 700)
                       << QPoint(100, 700);
    // A quarter turn: the logical top-left corner is the panel's bottom-left.
    QTest::newRow("90") << 1 << QSize(800, 600) << QPoint(20, 780) << QPoint(5, 669) << QPoint(100, 700)
                        << QPoint(99, 100);
    // Three quarters: it is the panel's top-right.
    QTest::newRow("270") << 3 << QSize(800, 600) << QPoint(580, 20) << QPoint(594, 130) << QPoint(100, 700)
                         << QPoint(700, 499);
    QTest::newRow("back to 0") << 0 << QSize(600, 800) << QPoint(20, 20) << QPoint(130, 5) << QPoint(100, 700)
                               << QPoint(100, 700);
}

void TestRotation::rotations()
{
    QFETCH(int, rotation);
    QFETCH(QSize, logicalSize);
    QFETCH(QPoint, squareOnPanel);
    QFETCH(QPoint, barOnPanel);
    QFETCH(QPoint, penAt);
    QFETCH(QPoint, clickAt);

    const int before = panelUpdates().size();
    const bool turns = VelaWindowServer::transformation() != rotation;
    VelaWindowServer::setTransformation(rotation);
    QCOMPARE(VelaWindowServer::transformation(), rotation);
    QCOMPARE(screenInstance->transformation(), rotation);
    QCOMPARE(VelaWindowServer::deviceSize(), QSize(600, 800));
    QTRY_COMPARE(QGuiApplication::primaryScreen()->size(), logicalSize);
    QTRY_COMPARE(canvas->size(), logicalSize);
    QVERIFY(waitForIdle());
    QCOMPARE(panelUpdates().size() > before, turns);

    const QImage panel = panelMemory();
    QImage grey(1, 1, QImage::Format_RGB16);   // the bar's grey as the panel stores it
    grey.fill(QColor(128, 128, 128));
    QCOMPARE(panel.pixelColor(squareOnPanel), QColor(Qt::black));
    QCOMPARE(panel.pixelColor(barOnPanel), grey.pixelColor(0, 0));
    // Every other corner of the panel is white.
    int black = 0;
    for (const QPoint &corner : {QPoint(20, 20), QPoint(580, 20), QPoint(20, 780), QPoint(580, 780)})
        black += panel.pixelColor(corner) == QColor(Qt::black);
    QCOMPARE(black, 1);

    canvas->inputs.clear();
    QVERIFY(writeInput("/dev/input/event1", penClick(penAt.x(), penAt.y())));
    QTRY_COMPARE(canvas->inputsOf(QEvent::MouseButtonRelease).size(), 1);
    QCOMPARE(canvas->inputsOf(QEvent::MouseButtonPress).first().pos, clickAt);
    QCOMPARE(VelaWindowServer::mapFromDevice(penAt), clickAt);
}

VELA_DRIVER_TEST_MAIN(TestRotation, 16)
#include "tst_rotation.moc"
