// Switching the device off from the power prompt on a simulated device:
// what the program changes in its settings while it closes reaches the
// settings file before the device goes off.
#include "testroot.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSettings>
#include <QtTest>

#include <fcntl.h>
#include <linux/input.h>
#include <unistd.h>

namespace {

bool writeBytes(const QString &node, const QByteArray &bytes)
{
    const int fd = ::open(QFile::encodeName(node).constData(), O_WRONLY | O_NONBLOCK);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    ::close(fd);
    return ok;
}

QByteArray tapRecords(int x, int y)
{
    QByteArray bytes;
    const int values[][3] = {{EV_ABS, ABS_X, x},     {EV_ABS, ABS_Y, y},     {EV_KEY, BTN_TOUCH, 1}, {EV_SYN, SYN_REPORT, 0},
                             {EV_ABS, ABS_X, x},     {EV_ABS, ABS_Y, y},     {EV_KEY, BTN_TOUCH, 0}, {EV_SYN, SYN_REPORT, 0}};
    for (const auto &v : values) {
        input_event e{};
        e.type = quint16(v[0]);
        e.code = quint16(v[1]);
        e.value = v[2];
        bytes.append(reinterpret_cast<const char *>(&e), sizeof e);
    }
    return bytes;
}

QByteArray keyRecords(int code)
{
    QByteArray bytes;
    const int values[][3] = {{EV_KEY, code, 1}, {EV_SYN, SYN_REPORT, 0}, {EV_KEY, code, 0}, {EV_SYN, SYN_REPORT, 0}};
    for (const auto &v : values) {
        input_event e{};
        e.type = quint16(v[0]);
        e.code = quint16(v[1]);
        e.value = v[2];
        bytes.append(reinterpret_cast<const char *>(&e), sizeof e);
    }
    return bytes;
}

int ink(const QImage &panel, const QRect &r)
{
    int dark = 0;
    for (int y = r.top(); y <= r.bottom(); y += 2)
        for (int x = r.left(); x <= r.right(); x += 2)
            dark += qGray(panel.pixel(x, y)) < 128;
    return dark;
}

} // namespace

class TestPowerOffExit : public QObject
{
    Q_OBJECT

private slots:
    void settingsWrittenBeforePowerOff();

private:
    QVariant stored(const QString &key) const
    {
        return QSettings(m_root.host("/home/settings/velaapp.ini"), QSettings::IniFormat).value(key);
    }
    QImage panel() const { return QImage(m_root.host("/dev/fb0.png")); }

    TestRoot m_root;
};

void TestPowerOffExit::settingsWrittenBeforePowerOff()
{
    QVERIFY(m_root.makeSimulatedDevice());
    QProcess app;
    QString output;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"QT_QPA_PLATFORM", "QWS_DISPLAY", "QWS_KEYBOARD", "QWS_MOUSE_PROTO"})
        env.remove(name);
    env.insert("VELA_ROOT", m_root.path());
    env.insert("VELA_DEBUG", "1");
    app.setProcessEnvironment(env);
    app.setProcessChannelMode(QProcess::MergedChannels);
    connect(&app, &QProcess::readyRead, this, [&] { output += QString::fromLocal8Bit(app.readAll()); });
    app.start(QStringLiteral(VELA_BIN_DIR "/velaapp"), QStringList());
    QVERIFY(app.waitForStarted(VelaTestTime::scaled(10000)));
    QTRY_VERIFY_WITH_TIMEOUT(output.contains("[Dorvi] end home"), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(!panel().isNull(), 20000);

    // Muted with the volume pop-up; the music screen gives the sound back
    // as the program closes.
    QVERIFY(writeBytes(m_root.host("/dev/input/event0"), keyRecords(KEY_VOLUMEUP)));   // the volume key
    QTRY_VERIFY_WITH_TIMEOUT(output.contains("[QMusicVolume]"), 20000);
    // One level up, then down to nothing (the page keys, as on the pop-up).
    for (int code : {KEY_PAGEDOWN, KEY_PAGEUP}) {
        const int changes = output.count("[QMusicVolume] volumeChange");
        QVERIFY(writeBytes(m_root.host("/dev/input/event0"), keyRecords(code)));
        QTRY_VERIFY_WITH_TIMEOUT(output.count("[QMusicVolume] volumeChange") > changes, 20000);
    }
    QTRY_VERIFY_WITH_TIMEOUT(stored("setting/volume/mute").toBool(), 20000);

    // The power prompt, answered "Power off".
    const QRect prompt(100, 350, 400, 100);
    const int before = ink(panel(), prompt);
    QVERIFY(writeBytes(m_root.host("/tmp/mmi"), "<sleep.deep>"));
    QTRY_VERIFY_WITH_TIMEOUT(ink(panel(), prompt) > before + 1000, 20000);
    QVERIFY(writeBytes(m_root.host("/dev/input/event1"), tapRecords(168, 400)));

    // The event loop ends with the power-off code; the device is switched
    // off with the settings already on the disk.
    QTRY_VERIFY_WITH_TIMEOUT(output.contains("QApplication::exit = -777"), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(output.contains("VelaPowerSaver::powerOff"), 30000);
    QCOMPARE(stored("setting/volume/mute").toBool(), false);

    app.kill();
    app.waitForFinished(VelaTestTime::scaled(10000));
}

QTEST_GUILESS_MAIN(TestPowerOffExit)
#include "tst_poweroffexit.moc"
