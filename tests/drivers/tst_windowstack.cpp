// Pop-ups (frameless Qt::SplashScreen windows) over the main window: they
// are composed in the order they were shown or raised, take the keyboard
// when shown, and leave the screen as it was when they go.
#include "drivertest.h"

#include "drivers/velascreen.h"

using namespace DriverTest;

namespace {

QVector<VelaInputRecord> keyClick(int code)
{
    const VelaInputRecord syn = record(EV_SYN, SYN_REPORT, 0);
    return {record(EV_KEY, code, 1), syn, record(EV_KEY, code, 0), syn};
}

// Pop-ups are windows of type Qt::SplashScreen (window flags 15).
Canvas *popup(const QRect &geometry, const QColor &color)
{
    auto *c = new Canvas(Qt::SplashScreen);
    c->setGeometry(geometry);
    c->picture = QImage(geometry.size(), QImage::Format_RGB32);
    c->picture.fill(color);
    return c;
}

const QColor grey(128, 128, 128);
QColor stored(const QColor &c)
{
    QImage i(1, 1, QImage::Format_RGB16);
    i.fill(c);
    return i.pixelColor(0, 0);
}

} // namespace

class TestWindowStack : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void popupsStackAndTakeKeys();
    void modalPopupGetsKeys();
    void toolWindowLeavesFocus();

private:
    // Sends a key and returns the window that got it.
    Canvas *keyReceiver(const QList<Canvas *> &candidates);
    Canvas *main = nullptr;
};

void TestWindowStack::initTestCase()
{
    main = new Canvas;
    main->showFullScreen();
    QVERIFY(QTest::qWaitForWindowActive(main));
    QVERIFY(waitForIdle());
}

void TestWindowStack::cleanupTestCase()
{
    delete main;
}

Canvas *TestWindowStack::keyReceiver(const QList<Canvas *> &candidates)
{
    for (Canvas *c : candidates)
        c->inputs.clear();
    if (!writeInput("/dev/input/event0", keyClick(KEY_BACK)))
        return nullptr;
    Canvas *got = nullptr;
    const bool arrived = QTest::qWaitFor([&] {
        for (Canvas *c : candidates) {
            if (c->keyInputs().size() == 2)
                got = c;
        }
        return got != nullptr;
    });
    return arrived ? got : nullptr;
}

void TestWindowStack::popupsStackAndTakeKeys()
{
    QCOMPARE(keyReceiver({main}), main);

    Canvas *first = popup(QRect(100, 100, 200, 100), Qt::black);
    first->show();
    QVERIFY(waitForIdle());
    QTRY_COMPARE(panelMemory().pixelColor(150, 150), QColor(Qt::black));
    QCOMPARE(keyReceiver({main, first}), first);

    // The second overlaps the first and lies above it.
    Canvas *second = popup(QRect(150, 150, 200, 100), grey);
    second->show();
    QVERIFY(waitForIdle());
    QTRY_COMPARE(panelMemory().pixelColor(175, 175), stored(grey));
    QCOMPARE(panelMemory().pixelColor(120, 120), QColor(Qt::black));
    QCOMPARE(keyReceiver({main, first, second}), second);

    // Raising the first brings it over the second, with the keyboard.
    first->raise();
    QVERIFY(waitForIdle());
    QTRY_COMPARE(panelMemory().pixelColor(175, 175), QColor(Qt::black));
    QCOMPARE(panelMemory().pixelColor(320, 220), stored(grey));
    QCOMPARE(keyReceiver({main, first, second}), first);

    // Hiding it shows what lay below; the keyboard goes to the top one.
    first->hide();
    QVERIFY(waitForIdle());
    QTRY_COMPARE(panelMemory().pixelColor(175, 175), stored(grey));
    QCOMPARE(panelMemory().pixelColor(120, 120), QColor(Qt::white));
    QCOMPARE(keyReceiver({main, first, second}), second);

    delete second;
    QVERIFY(waitForIdle());
    QTRY_COMPARE(panelMemory().pixelColor(175, 175), QColor(Qt::white));
    QCOMPARE(keyReceiver({main, first}), main);
    delete first;
}

void TestWindowStack::modalPopupGetsKeys()
{
    Canvas *dialog = popup(QRect(200, 300, 200, 200), Qt::black);
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->show();
    QVERIFY(waitForIdle());
    QTRY_COMPARE(panelMemory().pixelColor(300, 400), QColor(Qt::black));
    QCOMPARE(keyReceiver({main, dialog}), dialog);
    delete dialog;
    QVERIFY(waitForIdle());
    QTRY_COMPARE(panelMemory().pixelColor(300, 400), QColor(Qt::white));
    QCOMPARE(keyReceiver({main}), main);
}

void TestWindowStack::toolWindowLeavesFocus()
{
    auto *tool = new Canvas(Qt::Tool | Qt::FramelessWindowHint);
    tool->setGeometry(QRect(10, 10, 50, 50));
    tool->picture = QImage(50, 50, QImage::Format_RGB32);
    tool->picture.fill(Qt::black);
    tool->show();
    QVERIFY(waitForIdle());
    QTRY_COMPARE(panelMemory().pixelColor(30, 30), QColor(Qt::black));
    QCOMPARE(keyReceiver({main, tool}), main);
    delete tool;
    QVERIFY(waitForIdle());
}

VELA_DRIVER_TEST_MAIN(TestWindowStack, 16)
#include "tst_windowstack.moc"
