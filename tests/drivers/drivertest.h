#ifndef DRIVERTEST_H
#define DRIVERTEST_H

// Support for tests that run on the "vela" platform: the test program is
// itself a program on the simulated device. Its main sets up a private
// device root with the panel and the input pipes before the application
// object exists, so the platform finds them when it starts.

#include "drivers/velainput.h"
#include "testroot.h"

#include <QApplication>
#include <QImage>
#include <QList>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QVector>
#include <QWidget>
#include <QtPlugin>
#include <QtTest>

struct DriverTestSetup
{
    DriverTestSetup(int d = 16, const QByteArray &calibration = QByteArray())
        : depth(d), pointercal(calibration)
    {
    }
    int depth;              // panel depth; 0: no framebuffer at all
    QByteArray pointercal;  // contents of /etc/pointercal; empty: none
};

namespace DriverTest {

TestRoot &root();
const DriverTestSetup &setup();

// Runs the test object on the platform over a fresh simulated device.
int run(QObject *test, int argc, char **argv, const DriverTestSetup &setup);

// A panel update request as logged: mode, x, y, width, height.
using Update = QVector<int>;
QList<Update> panelUpdates();
// The simulated panel's answers: its screen information and a panel that
// reports ready (or busy), with its panel information.
QStringList panelAnswers(int depth, bool ready = true);
// The panel answers busy (false) or ready (true) from now on.
void setPanelReady(bool ready);
// A touch panel's answers: absolute X, Y and pressure (0..255).
QStringList touchPanelAnswers();
// An input pipe of the device, with answers to its requests if given.
bool makeInputNode(const QString &devicePath, const QStringList &answers = QStringList());
// The panel memory as a picture (read from the simulated panel's file).
QImage panelMemory();
// The picture the simulated panel wrote after its last update.
QImage panelPicture();

VelaInputRecord record(int type, int code, int value);
// Writes whole records into an input pipe of the device.
bool writeInput(const QString &devicePath, const QVector<VelaInputRecord> &records);
bool writeBytes(const QString &devicePath, const QByteArray &bytes);
QByteArray recordBytes(const QVector<VelaInputRecord> &records);

// Waits until the screen has no drawing waiting for the panel.
bool waitForIdle(int timeoutMs = 5000);

// Captures the messages of the program while it lives.
class MessageCatcher
{
public:
    MessageCatcher();
    ~MessageCatcher();
    QStringList messages() const;
    bool contains(const QString &text) const { return messages().contains(text); }
};

} // namespace DriverTest

// A full-screen window whose picture the tests paint directly; it records
// the input it receives.
class Canvas : public QWidget
{
public:
    explicit Canvas(Qt::WindowFlags flags = Qt::Window);
    // Fills a rectangle of the picture and repaints it at once.
    void fill(const QRect &rect, const QColor &color);
    void fillAll(const QColor &color);

    QImage picture;
    struct Input
    {
        QEvent::Type type;
        QPoint pos;
        Qt::MouseButtons buttons;
        Qt::KeyboardModifiers modifiers;
        QPoint angleDelta;
        int key;
        bool autoRepeat;
        QList<QTouchEvent::TouchPoint> points;
    };
    QList<Input> inputs;
    QList<Input> inputsOf(QEvent::Type type) const;
    QList<Input> keyInputs() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;
};

namespace QTest {
template <>
inline char *toString(const QList<DriverTest::Update> &updates)
{
    QStringList parts;
    for (const DriverTest::Update &u : updates) {
        QStringList fields;
        for (int v : u)
            fields << QString::number(v);
        parts << "{" + fields.join(", ") + "}";
    }
    return qstrdup(("(" + parts.join(", ") + ")").toUtf8().constData());
}
} // namespace QTest

#define VELA_DRIVER_TEST_MAIN(TestClass, ...)                                                          \
    Q_IMPORT_PLUGIN(VelaIntegrationPlugin)                                                             \
    int main(int argc, char *argv[])                                                                   \
    {                                                                                                  \
        TestClass test;                                                                                \
        return DriverTest::run(&test, argc, argv, DriverTestSetup(__VA_ARGS__));                       \
    }

#endif
