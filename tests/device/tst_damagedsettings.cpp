// A settings file with a damaged blob value of every type QVariant knows:
// the program on a simulated device starts and reaches the home screen
// each time, with the rest of its settings in use.
#include "devicetest.h"

#include <QDir>
#include <QFile>
#include <QMetaType>
#include <QProcess>
#include <QtEndian>
#include <QtTest>

namespace {

// Bytes as escapes of the INI text ("\x..").
QByteArray escaped(const QByteArray &bytes)
{
    QByteArray out;
    for (const char c : bytes)
        out += "\\x" + QByteArray::number(uchar(c), 16);
    return out;
}

QByteArray be32(quint32 v)
{
    QByteArray b(4, '\0');
    qToBigEndian(v, reinterpret_cast<uchar *>(b.data()));
    return b;
}

} // namespace

class TestDamagedSettings : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void damagedValueEveryType_data();
    void damagedValueEveryType();

private:
    DeviceTest m_device;
    QByteArray m_settings;   // the simulated device's own settings file
};

void TestDamagedSettings::initTestCase()
{
    QVERIFY(QFile::exists(QStringLiteral(VELA_BIN_DIR "/velaapp")));
    QVERIFY(m_device.makeDevice());
    m_settings = m_device.root().readFile(QStringLiteral("/home/settings/velaapp.ini"));
    QVERIFY(m_settings.contains("language=en"));
}

void TestDamagedSettings::damagedValueEveryType_data()
{
    QTest::addColumn<int>("type");
    QList<int> types;
    for (int t = QMetaType::UnknownType; t <= QMetaType::LastCoreType; ++t)
        types << t;
    for (int t = QMetaType::FirstGuiType; t <= QMetaType::LastGuiType; ++t)
        types << t;
    for (int t = QMetaType::FirstWidgetsType; t <= QMetaType::LastWidgetsType; ++t)
        types << t;
    types << QMetaType::User;
    for (const int t : types) {
        const char *name = QMetaType::typeName(t);
        QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(t).arg(QLatin1String(name ? name : "(none)")))) << t;
    }
}

// The value the program reads first (its language), a key of its own
// section and a list element each claim 2^31 elements, characters or
// bytes in a blob of the type; the program starts all the same.
void TestDamagedSettings::damagedValueEveryType()
{
    QFETCH(int, type);
    // Twelve bytes after the type: too many for any number, too few for
    // what the counts claim.
    const QByteArray blob =
        "@Variant(" + escaped(be32(quint32(type)) + be32(0x7fffffff) + be32(0x7fffffff) + be32(0x7fffffff)) + ")";
    QByteArray text = m_settings;
    text.replace("language=en", "language=" + blob);
    text += "\n[zz]\nx=" + blob + "\ny=a, " + blob + ", b\n";
    QVERIFY(m_device.root().writeFile(QStringLiteral("/home/settings/velaapp.ini"), text));
    QFile::remove(m_device.root().host(QStringLiteral("/home/settings/velaapp.ini.bak")));
    QFile::remove(m_device.root().host(QStringLiteral("/dev/fb0.png")));

    QProcess app;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"QT_QPA_PLATFORM", "QWS_DISPLAY", "QWS_KEYBOARD", "QWS_MOUSE_PROTO"})
        env.remove(QLatin1String(name));
    env.insert(QStringLiteral("VELA_ROOT"), m_device.root().path());
    env.insert(QStringLiteral("VELA_DEBUG"), QStringLiteral("1"));
    app.setProcessEnvironment(env);
    app.setProcessChannelMode(QProcess::MergedChannels);
    app.start(QStringLiteral(VELA_BIN_DIR "/velaapp"), QStringList());
    QVERIFY(app.waitForStarted(DeviceTest::scaled(10000)));
    QByteArray output;
    const QString picture = m_device.root().host(QStringLiteral("/dev/fb0.png"));
    const bool home = m_device.waitFor(
        [&] {
            output += app.readAll();
            if (app.state() == QProcess::NotRunning || !output.contains("[Dorvi] end home"))
                return false;
            const QImage panel(picture);
            return !panel.isNull() && DeviceTest::homeScreen(panel);
        },
        60000);
    output += app.readAll();
    const bool crashed = app.state() == QProcess::NotRunning;
    app.kill();
    app.waitForFinished(DeviceTest::scaled(10000));
    QVERIFY2(home && !crashed, output.right(3000).constData());
    // The blob was no value of the program's: it is kept as text, logged,
    // and the file as it was stays beside it.
    QVERIFY(output.contains("\"setting/language\" is not of a type this program stores"));
    QCOMPARE(m_device.root().readFile(QStringLiteral("/home/settings/velaapp.ini.bak")), text);
}

QTEST_MAIN(TestDamagedSettings)
#include "tst_damagedsettings.moc"
