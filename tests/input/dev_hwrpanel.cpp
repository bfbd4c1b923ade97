// The handwriting panel on the "vela" platform: a character written as pen
// records into the pen's input pipe reaches the canvas through the pen
// driver and comes back as candidates.
#include "input/hwr/velahandwritingengine.h"
#include "input/hwr/velahwrpanel.h"
#include "input/hwr/velapainter.h"
#include "drivertest.h"

#include <linux/input.h>

using namespace DriverTest;

namespace {

QVector<VelaInputRecord> pen(QPoint p, int touch = -1)
{
    QVector<VelaInputRecord> r = {record(EV_ABS, ABS_X, p.x()), record(EV_ABS, ABS_Y, p.y())};
    if (touch >= 0)
        r << record(EV_KEY, BTN_TOUCH, touch);
    r << record(EV_SYN, SYN_REPORT, 0);
    return r;
}

// One stroke through the corners, a pen record every 6 pixels.
QVector<VelaInputRecord> stroke(QPoint origin, const QVector<QPoint> &corners)
{
    QVector<VelaInputRecord> r = pen(origin + corners.first(), 1);
    for (int i = 1; i < corners.size(); ++i) {
        const QPoint a = corners[i - 1], b = corners[i];
        const int steps = qMax(1, qMax(qAbs(b.x() - a.x()), qAbs(b.y() - a.y())) / 6);
        for (int k = 1; k <= steps; ++k)
            r += pen(origin + a + (b - a) * k / steps);
    }
    r += pen(origin + corners.last(), 0);
    return r;
}

} // namespace

class TestHWRPanelDevice : public QObject
{
    Q_OBJECT

private slots:
    void writtenCharacter();
};

void TestHWRPanelDevice::writtenCharacter()
{
    registerPictureBundle();
    QVERIFY(root().addProgram("/usr/local/sbin/panelfw"));
    VelaHWRPanel panel;
    panel.setLanguage(1);
    panel.move(0, 500);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    QVERIFY(root().programLog().contains("panelfw 2 50"));
    VelaPainter *canvas = panel.canvas();
    canvas->setCharacterDelay(100);
    QSignalSpy predict(panel.engine(), &VelaHandWritingEngine::HWRPredict);
    QSignalSpy refresh(panel.engine(), &VelaHandWritingEngine::sendHWRRefresh);
    const QPoint origin = canvas->mapToGlobal(QPoint(0, 0));

    // 中: the left side, the top and right side, the bottom, the middle.
    QVERIFY(writeInput("/dev/input/event1", stroke(origin, {{110, 70}, {112, 170}})
                                                + stroke(origin, {{112, 70}, {280, 68}, {276, 168}})
                                                + stroke(origin, {{114, 164}, {274, 162}})
                                                + stroke(origin, {{195, 15}, {197, 240}})));
    QVERIFY(predict.wait(VelaTestTime::scaled(20000)) || predict.count() == 1);
    QCOMPARE(predict.count(), 1);
    const QVector<QString> words = predict.at(0).at(0).value<QVector<QString>>();
    QVERIFY(!words.isEmpty() && words.size() <= 10);
    QVERIFY2(words.contains(QStringLiteral("\u4e2d")), qPrintable(QStringList(words.toList()).join(' ')));
    QTRY_COMPARE_WITH_TIMEOUT(refresh.count(), 1, 10000);
    // The ink is gone once the character was handed over.
    QVERIFY(!canvas->isWaiting());

    panel.hide();
    QVERIFY(root().programLog().contains("panelfw 2 20"));
}

VELA_DRIVER_TEST_MAIN(TestHWRPanelDevice)
#include "dev_hwrpanel.moc"
