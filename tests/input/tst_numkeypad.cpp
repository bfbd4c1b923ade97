// The numeric keypad: its form, the keys' codes and labels, and the dot.
#include "input/velanumkeypad.h"
#include "tests/fixtures/testroot.h"

#include <QFrame>
#include <QSignalSpy>
#include <QtTest>

// Exercises a VelaNumKeypad built afresh inside each test, first as a still form and then by
// pressing its keys with simulated mouse events. The picture bundle is registered once before the
// other tests, because the form's background and the keycaps' sizes come from pictures under
// :/key. A press is judged by the keyPressed signal alone, while the dot test shows the window and
// watches the neighbouring key's width.
class TestNumKeypad : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void form();
    void keys_data();
    void keys();
    void dot();
};

void TestNumKeypad::initTestCase()
{
    registerPictureBundle();
}

void TestNumKeypad::form()
{
    VelaNumKeypad k;
    QCOMPARE(k.objectName(), QStringLiteral("VelaNumKeypad"));
    QCOMPARE(k.size(), QSize(600, 70));
    QCOMPARE(k.windowTitle(), QStringLiteral("Form"));
    auto *frame = k.findChild<QFrame *>(QStringLiteral("frame"));
    QVERIFY(frame);
    QCOMPARE(frame->styleSheet(), QStringLiteral("border-image: url(:/key/keyboard-bg);"));
    // The ten digits and the dot make eleven keycaps, all of them found below the frame.
    const QList<VelaKeycap *> caps = frame->findChildren<VelaKeycap *>();
    QCOMPARE(caps.size(), 11);
    for (VelaKeycap *c : caps) {
        QCOMPARE(c->minimumHeight(), 60);
        QCOMPARE(c->focusPolicy(), Qt::NoFocus);
    }
    const QSizePolicy dot = k.findChild<VelaKeycap *>(QStringLiteral("keyDot"))->sizePolicy();
    QCOMPARE(dot.horizontalPolicy(), QSizePolicy::Minimum);
    QCOMPARE(dot.verticalPolicy(), QSizePolicy::Fixed);
    // A keycap made outside the form shows the defaults: an unknown key, and a font half the
    // height of the blank picture, rounded down, so a height of 61 would give 30.
    VelaKeycap fresh;
    QCOMPARE(fresh.key(), int(Qt::Key_unknown));
    QCOMPARE(fresh.sizeHint(), QPixmap(QStringLiteral(":/key/key-blank")).size());
    QCOMPARE(fresh.font().pixelSize(), fresh.sizeHint().height() / 2);
}

void TestNumKeypad::keys_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("label");
    // The expected code is the digit's character code: for d = 7 it is 48 + 7 = 55, with the label
    // "7".
    for (int d = 0; d <= 9; ++d)
        QTest::newRow(qPrintable(QStringLiteral("key%1").arg(d)))
            << QStringLiteral("key%1").arg(d) << int(Qt::LeftButton) << 48 + d << QString::number(d);
    QTest::newRow("dot") << "keyDot" << int(Qt::LeftButton) << 46 << ".";
    QTest::newRow("7, right button") << "key7" << int(Qt::RightButton) << 55 << "7";
}

void TestNumKeypad::keys()
{
    QFETCH(QString, name);
    QFETCH(int, button);
    QFETCH(int, code);
    QFETCH(QString, label);
    VelaNumKeypad k;
    // The spy has to be connected before the press. No release is sent, so the signal must come
    // from the press itself.
    QSignalSpy spy(&k, &VelaNumKeypad::keyPressed);
    QTest::mousePress(k.findChild<VelaKeycap *>(name), Qt::MouseButton(button));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toInt(), code);
    QCOMPARE(spy.at(0).at(1).toString(), label);
}

void TestNumKeypad::dot()
{
    VelaNumKeypad k;
    k.show();
    QVERIFY(QTest::qWaitForWindowExposed(&k));
    auto *dot = k.findChild<VelaKeycap *>(QStringLiteral("keyDot"));
    auto *one = k.findChild<VelaKeycap *>(QStringLiteral("key1"));
    // Taken while the dot is still visible: hiding it must let key1 grow, and showing it again
    // must bring back exactly this width. The layout follows through the event loop, hence the
    // retrying checks.
    const int before = one->width();
    k.setDotVisible(false);
    QTRY_VERIFY(!dot->isVisible());
    QTRY_VERIFY(one->width() > before);
    k.setDotVisible(true);
    QTRY_VERIFY(dot->isVisible());
    QTRY_COMPARE(one->width(), before);
    const QImage img = k.grab().toImage();
    img.save(QDir::temp().filePath(QStringLiteral("vela-numkeypad.png")));
}

QTEST_MAIN(TestNumKeypad)
#include "tst_numkeypad.moc"
