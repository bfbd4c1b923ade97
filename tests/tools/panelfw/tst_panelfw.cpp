// panelfw's commands and calibration screen, run as a program of its test
// build over a simulated device: the touch node, keypad node and
// framebuffer answer from their ".ioctl" files and log their requests, the
// input devices are pipes, reboot and poweroff are fake programs.
#include "rawpicture.h"
#include "testroot.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QtTest>

#include <fcntl.h>
#include <linux/input.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <memory>

namespace {

// These are paths as the tool names them. The tests reach the real files through m_root->host(),
// which puts them below the case's own root folder.
const QString TouchNode = QStringLiteral("/dev/panelfw");
const QString KeypadNode = QStringLiteral("/dev/keypad_cmd");
const QString FbNode = QStringLiteral("/dev/fb0");
const QString KeyInput = QStringLiteral("/dev/input/event0");
const QString TouchInput = QStringLiteral("/dev/input/event1");

QString usageText()
{
    return QStringLiteral("\n"
                          "usage:  panelfw [cmd] [data]\n"
                          "  cmd = 1: calibrate\n"
                          "  cmd = 2: set polling time, data from 1 to 80.\n"
                          "  cmd = 3: set touch power mode:\n"
                          "           data = 0: D0, active mode\n"
                          "           data = 1: D1, sleep mode\n"
                          "           data = 2: D2, deep sleep mode\n"
                          "           data = 3: D3, power off\n"
                          "  cmd = 4: update touch firmware \n"
                          "           data = file path \n"
                          "  cmd = 6: read touch version \n"
                          "  cmd = 9: touch cal AP \n"
                          "           [data1] : hotkey one\n"
                          "           [data2] : hotkey two\n"
                          "\n");
}

// The keypad's answer to its key-state request with the given keys held.
QString keypadAnswer(const QList<int> &keys, bool allKeys = false)
{
    // Sixteen words of 32 bits hold keys 0 to 511, and a key outside that range must not be passed
    // in. Key 104 is bit 8 of word 3 and key 109 is bit 13 of it, so holding both makes word 3
    // equal to 256 + 8192 = 8448.
    quint32 words[16] = {};
    for (int k : keys)
        words[k / 32] |= 1u << (k % 32);
    // The leading 1 is the request number this line answers, the same one the keypad log shows as
    // "0x1".
    QString line = QStringLiteral("1");
    // Words are written as signed decimals, so -1 sets all 32 bits of a word. With allKeys set,
    // the list of keys has no effect.
    for (quint32 w : words)
        line += QLatin1Char(' ') + QString::number(allKeys ? -1 : qint32(w));
    return line;
}

QByteArray records(const QVector<input_event> &events)
{
    // The byte array takes its own copy of the events, so callers may pass a temporary vector. The
    // bytes have the host's input_event layout, which is what a read from a real input device
    // would deliver.
    return QByteArray(reinterpret_cast<const char *>(events.constData()), int(events.size() * sizeof(input_event)));
}

input_event event(int type, int code, int value)
{
    // Zeroing the whole record also gives the time stamp a fixed value.
    input_event e{};
    e.type = __u16(type);
    e.code = __u16(code);
    e.value = value;
    return e;
}

QByteArray keyRecords(int code, int value)
{
    // The closing EV_SYN ends the report as the kernel's input layer does, so one call yields one
    // complete key report.
    return records({event(EV_KEY, code, value), event(EV_SYN, 0, 0)});
}

// With withY false the y argument is ignored and the report carries an X position only, which lets
// a test offer an incomplete touch.
QByteArray touchRecords(int x, int y, bool withY = true)
{
    QVector<input_event> e{event(EV_ABS, ABS_X, x)};
    if (withY)
        e << event(EV_ABS, ABS_Y, y);
    e << event(EV_KEY, BTN_TOUCH, 1) << event(EV_SYN, 0, 0);
    return records(e);
}

// User and system CPU time of a process, in clock ticks; -1 when unknown.
long cpuTicks(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    // The program name in brackets may itself hold spaces or a closing bracket, so the split has
    // to start after the last one. The text left over begins with a space, which makes field 0
    // empty.
    const QByteArray text = stat.readAll();
    // After the name's ")": the state is field 1, utime 12 and stime 13.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 1).split(' ');
    return fields.value(12).toLong() + fields.value(13).toLong();
}

} // namespace

// Every test function and every data row gets a fresh device root from init() and loses it in
// cleanup(). Command tests call run() and compare its result. Screen tests call
// makeScreenDevice(), then startScreen(), then feed events with send() and poll the request logs
// and m_err until the tool has reacted.
class PanelFwTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void commandLine_data();
    void commandLine();
    void firmware_data();
    void firmware();
    void hotKeysNotHeld_data();
    void hotKeysNotHeld();
    void calibrationToReboot();
    void calibrateAgainThenPowerOff();
    void touchCountsBeforeKeys_data();
    void touchCountsBeforeKeys();
    void missingTouchDeviceStaysIdle();
    void picturesAreLegible();
    void shippedToolHasNoTestRoot();
    void readmeTellsExitStatus();

private:
    // Runs the test build to its end.
    struct Result
    {
        // Stays -1 when the program does not start, runs out of time or crashes, so none of these
        // can match an expected exit status of 0 to 3.
        int status = -1;
        QByteArray out;
        QByteArray err;
    };
    Result run(const QStringList &args);

    // The calibration screen's device: nodes, input pipes held open by the
    // test (so records wait for the tool's next read), fake programs.
    void makeScreenDevice(const QList<int> &heldKeys, const QString &screenAnswer = QStringLiteral("4600 600 800"),
                          bool touchDevice = true);
    // The two default hot keys are the ones the screen tests report as held. With other keys in
    // args, heldKeys has to change too, or the tool ends before it draws.
    void startScreen(const QStringList &args = {QStringLiteral("9"), QStringLiteral("104"), QStringLiteral("109")});
    // True only if the whole record went into the pipe. It is false for touch input when the
    // device was made without a touch pipe.
    bool send(const QString &input, const QByteArray &bytes);
    QString screenErr() const { return QString::fromUtf8(m_err); }
    QList<RawPicture> pictures() const;
    int countLog(const QString &node, const QString &prefix) const;

    std::unique_ptr<TestRoot> m_root;
    std::unique_ptr<QProcess> m_proc;
    // Collects the standard error text of the program begun by startScreen(). It grows only while
    // Qt handles events or waits for the process, so checks on fresh output have to poll.
    QByteArray m_err;
    // Both descriptors are -1 while no pipe is open, and cleanup() relies on that.
    int m_keyFd = -1;
    int m_touchFd = -1;
};

void PanelFwTest::init()
{
    m_root.reset(new TestRoot);
    QVERIFY(m_root->isValid());
    // The test build looks for its devices under one fixed folder: make it
    // this case's device root.
    const QString link = QStringLiteral(PANELFW_TEST_ROOT);
    // A run that was stopped before cleanup() leaves its link behind, and creating the new link
    // would then fail. The path is one fixed place, so runs that share it must not overlap.
    QFile::remove(link);
    // A real folder at this path is left alone and fails the case here.
    QVERIFY(!QFileInfo(link).exists() || QFileInfo(link).isSymLink());
    QVERIFY(QFile::link(m_root->path(), link));
    QDir().mkpath(m_root->host(QStringLiteral("/var/log")));
    m_err.clear();
}

void PanelFwTest::cleanup()
{
    // The order matters: the process is stopped first, so it no longer uses the pipes, the link or
    // the root when they go away. Tests that end in poweroff leave the tool running on purpose,
    // which is why a kill is normal here.
    if (m_proc) {
        if (m_proc->state() != QProcess::NotRunning) {
            m_proc->kill();
            m_proc->waitForFinished(VelaTestTime::scaled(10000));
        }
        m_proc.reset();
    }
    if (m_keyFd >= 0)
        ::close(m_keyFd);
    if (m_touchFd >= 0)
        ::close(m_touchFd);
    // Without this, the next case that opens no pipes would close the same numbers again, which by
    // then may belong to other files.
    m_keyFd = m_touchFd = -1;
    QFile::remove(QStringLiteral(PANELFW_TEST_ROOT));
    m_root.reset();
}

PanelFwTest::Result PanelFwTest::run(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral(PANELFW_SIM_PROGRAM), args);
    Result r;
    // This also returns false when the program could not be started. The result then keeps status
    // -1 and empty output.
    if (!p.waitForFinished(VelaTestTime::scaled(60000))) {
        p.kill();
        // Waits for the killed process to end before the QProcess object is destroyed.
        p.waitForFinished();
        return r;
    }
    // After a crash exitCode() has no meaning, so the exit status is checked first.
    r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

void PanelFwTest::commandLine_data()
{
    // A row gives the arguments, whether the touch node exists, its answers, and the expected
    // error text, exit status and logged requests. The rows expect status 0 for success, 1 for bad
    // arguments, 2 for a node that cannot be opened and 3 for a refused request.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("node");
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<QString>("err");
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("requests");

    // Each answer is a request number and the value the node returns for it. Request 6 returns 19,
    // so the version row can tell a passed-on value from a plain success.
    const QStringList ok{QStringLiteral("1 0"), QStringLiteral("2 0"), QStringLiteral("3 0"), QStringLiteral("6 19")};
    const QString usage = usageText();
    const QString poll = QStringLiteral("data must be between 1 to 80\n");
    const QString mode = QStringLiteral("power mode can only be 0, 1, 2 or 3\n");
    const QString done = QStringLiteral("panelfw result: 0\n");
    const QStringList none;

    // The usage rows have the node in place and still expect no request, so a wrong command or
    // argument count has to be caught before the device is asked for anything.
    QTest::newRow("no argument") << QStringList() << true << ok << usage << 1 << none;
    QTest::newRow("5") << QStringList{"5"} << true << ok << usage << 1 << none;
    QTest::newRow("1 5") << QStringList{"1", "5"} << true << ok << usage << 1 << none;
    QTest::newRow("6 1") << QStringList{"6", "1"} << true << ok << usage << 1 << none;
    QTest::newRow("4 alone") << QStringList{"4"} << true << ok << usage << 1 << none;
    QTest::newRow("9 1") << QStringList{"9", "1"} << true << ok << usage << 1 << none;
    QTest::newRow("9 1 2 3") << QStringList{"9", "1", "2", "3"} << true << ok << usage << 1 << none;
    QTest::newRow("2 1 2") << QStringList{"2", "1", "2"} << true << ok << usage << 1 << none;
    QTest::newRow("1") << QStringList{"1"} << true << ok << done << 0 << QStringList{"0x1 0"};
    // 80 and 1 are the ends of the accepted range, while 0 and 81 just below are the nearest
    // values outside it.
    QTest::newRow("2 80") << QStringList{"2", "80"} << true << ok << done << 0 << QStringList{"0x2 80"};
    QTest::newRow("2 1") << QStringList{"2", "1"} << true << ok << done << 0 << QStringList{"0x2 1"};
    QTest::newRow("2 0") << QStringList{"2", "0"} << true << ok << poll << 1 << none;
    QTest::newRow("2 81") << QStringList{"2", "81"} << true << ok << poll << 1 << none;
    QTest::newRow("2 -5") << QStringList{"2", "-5"} << true << ok << poll << 1 << none;
    // Leading digits count and the rest is ignored, so "50ms" sends 50. Leading blanks are skipped
    // too, but text without digits and a number too large for an int must both end in the range
    // message.
    QTest::newRow("2 50ms") << QStringList{"2", "50ms"} << true << ok << done << 0 << QStringList{"0x2 50"};
    QTest::newRow("2 ' 20'") << QStringList{"2", " 20"} << true << ok << done << 0 << QStringList{"0x2 20"};
    QTest::newRow("2 x") << QStringList{"2", "x"} << true << ok << poll << 1 << none;
    QTest::newRow("2 huge") << QStringList{"2", "99999999999999999999"} << true << ok << poll << 1 << none;
    QTest::newRow("3 0") << QStringList{"3", "0"} << true << ok << done << 0 << QStringList{"0x3 0"};
    QTest::newRow("3 3") << QStringList{"3", "3"} << true << ok << done << 0 << QStringList{"0x3 3"};
    QTest::newRow("3 4") << QStringList{"3", "4"} << true << ok << mode << 1 << none;
    QTest::newRow("3 -1") << QStringList{"3", "-1"} << true << ok << mode << 1 << none;
    // A positive result is printed as it is and still counts as success here, unlike a positive
    // answer to the firmware update.
    QTest::newRow("6 version") << QStringList{"6"} << true << ok << QStringLiteral("panelfw result: 19\n") << 0
                               << QStringList{"0x6 0"};
    // The node exists but has no answer for request 3. The request must still show up in the log,
    // which separates this from an argument error.
    QTest::newRow("refused") << QStringList{"3", "0"} << true << QStringList() << QStringLiteral("panelfw result: -1\n")
                             << 3 << QStringList{"0x3 0"};
    QTest::newRow("refused with error") << QStringList{"2", "20"} << true << QStringList{"2 E5"}
                                        << QStringLiteral("panelfw result: -1\n") << 3 << QStringList{"0x2 20"};
    QTest::newRow("no node 3 0") << QStringList{"3", "0"} << false << ok << QStringLiteral("open error!\n") << 2 << none;
    QTest::newRow("no node 6") << QStringList{"6"} << false << ok << QStringLiteral("open error!\n") << 2 << none;
    QTest::newRow("no node 9") << QStringList{"9", "1", "2"} << false << ok << QStringLiteral("open error!\n") << 2
                               << none;
    // Shows the order of the checks: the range is tested before the node is opened, so the missing
    // node goes unnoticed and the status is 1, not 2.
    QTest::newRow("no node, range first") << QStringList{"2", "0"} << false << ok << poll << 1 << none;
}

void PanelFwTest::commandLine()
{
    QFETCH(QStringList, args);
    QFETCH(bool, node);
    QFETCH(QStringList, answers);
    QFETCH(QString, err);
    QFETCH(int, status);
    QFETCH(QStringList, requests);

    // Without this call the node is missing altogether, and the log compared at the end is
    // expected to be empty.
    if (node)
        QVERIFY(m_root->addNode(TouchNode, answers));
    const Result r = run(args);
    // The error text is compared first because it tells the most when a row fails.
    QCOMPARE(QString::fromUtf8(r.err), err);
    // These commands write their messages to standard error only; the firmware update is the one
    // tested with standard output as well.
    QCOMPARE(r.out, QByteArray());
    QCOMPARE(r.status, status);
    QCOMPARE(m_root->nodeLog(TouchNode), requests);
}

void PanelFwTest::firmware_data()
{
    // readSeam is the text put into the file that steers the tool's reads: empty for none, "7" for
    // short reads, "E" with a number for a failing read and "Z" for an early end. The sent column
    // tells whether the update request may reach the node at all.
    QTest::addColumn<bool>("fileExists");
    QTest::addColumn<QString>("readSeam");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("errTail");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("sent");

    const QString size = QStringLiteral("file size is 1000\n");
    QTest::newRow("accepted") << true << QString() << QStringLiteral("4 0")
                              << size + QStringLiteral("ioctl(touch) test PASS\n")
                              << QStringLiteral("Update FW SUCCESS\npanelfw result: 0\n") << 0 << true;
    QTest::newRow("short reads") << true << QStringLiteral("7") << QStringLiteral("4 0")
                                 << size + QStringLiteral("ioctl(touch) test PASS\n")
                                 << QStringLiteral("Update FW SUCCESS\npanelfw result: 0\n") << 0 << true;
    QTest::newRow("refused") << true << QString() << QStringLiteral("4 E22")
                             << size + QStringLiteral("ioctl(touch) test FAIL\n")
                             << QStringLiteral("Update FW FAIL\npanelfw result: -1\n") << 3 << true;
    // A return value of 1 is not negative, so the ioctl line says PASS, yet the update as a whole
    // counts as failed. The row keeps these two judgements apart.
    QTest::newRow("positive answer") << true << QString() << QStringLiteral("4 =1")
                                     << size + QStringLiteral("ioctl(touch) test PASS\n")
                                     << QStringLiteral("Update FW FAIL\npanelfw result: 1\n") << 3 << true;
    QTest::newRow("no file") << false << QString() << QStringLiteral("4 0") << QString()
                             << QStringLiteral("open file failed\nUpdate FW FAIL\npanelfw result: -1\n") << 3 << false;
    QTest::newRow("read fails") << true << QStringLiteral("E5") << QStringLiteral("4 0") << size
                                << QStringLiteral("Dlfw:Read file error(5)\nUpdate FW FAIL\npanelfw result: -1\n") << 3
                                << false;
    // A second error number proves that the message carries the actual error and not a fixed 5.
    QTest::newRow("read fails, other error") << true << QStringLiteral("E13") << QStringLiteral("4 0") << size
                                << QStringLiteral("Dlfw:Read file error(13)\nUpdate FW FAIL\npanelfw result: -1\n") << 3
                                << false;
    // An early end brings no error number of its own; the row expects it to be reported as error
    // 5.
    QTest::newRow("file ends early") << true << QStringLiteral("Z") << QStringLiteral("4 0") << size
                                     << QStringLiteral("Dlfw:Read file error(5)\nUpdate FW FAIL\npanelfw result: -1\n") << 3
                                     << false;
}

void PanelFwTest::firmware()
{
    QFETCH(bool, fileExists);
    QFETCH(QString, readSeam);
    QFETCH(QString, answer);
    QFETCH(QString, out);
    QFETCH(QString, errTail);
    QFETCH(int, status);
    QFETCH(bool, sent);

    QByteArray fw;
    // The step of 7 is odd, so the pattern runs through all 256 byte values before it repeats.
    // Zero bytes are among them, and a lost, repeated or shifted piece of the file changes the
    // comparison below.
    for (int i = 0; i < 1000; ++i)
        fw.append(char((i * 7 + 3) & 0xff));
    const QString file = m_root->path() + QStringLiteral("/touch.bin");
    // The file object lives only in this block, so the data is flushed and closed before the tool
    // reads it.
    if (fileExists) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(fw), qint64(fw.size()));
    }
    if (!readSeam.isEmpty())
        QVERIFY(m_root->writeFile(QStringLiteral("/var/lib/sim/panelfw-read"), readSeam.toUtf8()));
    QVERIFY(m_root->addNode(TouchNode, {answer}));

    const Result r = run({QStringLiteral("4"), file});
    QCOMPARE(QString::fromUtf8(r.out), out);
    QCOMPARE(QString::fromUtf8(r.err), QStringLiteral("touch firmware:%1!\n").arg(file) + errTail);
    QCOMPARE(r.status, status);

    const QStringList log = m_root->nodeLog(TouchNode);
    // When reading fails, nothing may be sent: a partly filled buffer must not reach the touch
    // controller.
    QCOMPARE(log.size(), sent ? 1 : 0);
    if (!sent)
        return;
    // The message: the length (little-endian), then the file unchanged.
    const QStringList words = log.first().split(QLatin1Char(' '));
    QCOMPARE(words.first(), QStringLiteral("0x4"));
    // Four length bytes and 1000 file bytes make 1004 bytes, which are 251 logged words.
    QCOMPARE(words.size() - 1, 1004 / 4);
    QByteArray message;
    for (int i = 1; i < words.size(); ++i) {
        // The log holds signed decimals, and copying each word's memory gives back the bytes in
        // the order in which they were sent.
        const qint32 w = words.at(i).toInt();
        message.append(reinterpret_cast<const char *>(&w), 4);
    }
    // 0xe8 is 232 and 0x03 counts 256 three times, so the length reads 232 + 768 = 1000.
    QCOMPARE(message.left(4), QByteArray("\xe8\x03\x00\x00", 4));
    QCOMPARE(message.mid(4), fw);
}

// Has to run before startScreen(), since the tool finds its nodes and pipes by path. A failed
// check in here marks the test as failed but returns only from this helper.
void PanelFwTest::makeScreenDevice(const QList<int> &heldKeys, const QString &screenAnswer, bool touchDevice)
{
    QVERIFY(m_root->addNode(TouchNode, {QStringLiteral("1 0")}));
    QVERIFY(m_root->addNode(KeypadNode, {keypadAnswer(heldKeys)}));
    QStringList fb{QStringLiteral("ffe1 0"), QStringLiteral("ffe2 0")};
    // An empty screenAnswer leaves the resolution request without any entry, which is a different
    // case from an entry that refuses it.
    if (!screenAnswer.isEmpty())
        fb << screenAnswer;
    QVERIFY(m_root->addNode(FbNode, fb));
    QDir().mkpath(m_root->host(QStringLiteral("/dev/input")));
    const QByteArray keyPath = QFile::encodeName(m_root->host(KeyInput));
    const QByteArray touchPath = QFile::encodeName(m_root->host(TouchInput));
    QCOMPARE(::mkfifo(keyPath.constData(), 0600), 0);
    // On Linux, opening a pipe for reading and writing does not wait for a partner. The test then
    // holds both ends, so events sent early stay queued and the tool sees no end of file between
    // them. O_CLOEXEC keeps the descriptor out of the started tool.
    m_keyFd = ::open(keyPath.constData(), O_RDWR | O_CLOEXEC);
    QVERIFY(m_keyFd >= 0);
    if (touchDevice) {
        QCOMPARE(::mkfifo(touchPath.constData(), 0600), 0);
        m_touchFd = ::open(touchPath.constData(), O_RDWR | O_CLOEXEC);
        QVERIFY(m_touchFd >= 0);
    }
    QVERIFY(m_root->addProgram(QStringLiteral("/sbin/reboot")));
    QVERIFY(m_root->addProgram(QStringLiteral("/sbin/poweroff")));
}

void PanelFwTest::startScreen(const QStringList &args)
{
    m_proc.reset(new QProcess);
    // Connected before the start so that no early output is missed. The handler runs while a test
    // polls or waits, which is why tests that see the process end still read what is left.
    connect(m_proc.get(), &QProcess::readyReadStandardError, this,
            [this] { m_err += m_proc->readAllStandardError(); });
    m_proc->start(QStringLiteral(PANELFW_SIM_PROGRAM), args);
    QVERIFY(m_proc->waitForStarted(VelaTestTime::scaled(30000)));
}

bool PanelFwTest::send(const QString &input, const QByteArray &bytes)
{
    // Any path other than KeyInput goes to the touch pipe.
    const int fd = input == KeyInput ? m_keyFd : m_touchFd;
    return fd >= 0 && ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
}

QList<RawPicture> PanelFwTest::pictures() const
{
    QList<RawPicture> list;
    // Reads the whole log anew on each call, so a polling test sees pictures as they arrive. A
    // line that does not parse still adds an entry, with valid false.
    for (const QString &line : m_root->nodeLog(FbNode)) {
        if (line.startsWith(QLatin1String("0xffe2 ")))
            list << rawPictureFromLog(line);
    }
    return list;
}

// The prefix is plain text, so callers end it with a space or a full value: "0x1 " does not match
// a request such as "0x10".
int PanelFwTest::countLog(const QString &node, const QString &prefix) const
{
    int n = 0;
    for (const QString &line : m_root->nodeLog(node))
        n += line.startsWith(prefix) ? 1 : 0;
    return n;
}

void PanelFwTest::hotKeysNotHeld_data()
{
    QTest::addColumn<QString>("keypad");  // answer line; "none": no keypad node
    QTest::addColumn<QStringList>("args");

    const QStringList keys{QStringLiteral("9"), QStringLiteral("104"), QStringLiteral("109")};
    // An empty list gives sixteen zero words, a working keypad with no key pressed.
    QTest::newRow("nothing held") << keypadAnswer({}) << keys;
    // One of the two hot keys is not enough; both must be held to enter the calibration screen.
    QTest::newRow("one held") << keypadAnswer({104}) << keys;
    QTest::newRow("no keypad node") << QStringLiteral("none") << keys;
    QTest::newRow("keypad refuses") << QStringLiteral("1 E5") << keys;
    // In these rows the keypad reports every key as held, so only a range check on the key number
    // can stop the tool. 512 is the first number past the 16 * 32 bits of the answer.
    QTest::newRow("key 600") << keypadAnswer({}, true) << QStringList{"9", "600", "104"};
    QTest::newRow("key -1") << keypadAnswer({}, true) << QStringList{"9", "104", "-1"};
    QTest::newRow("key 512") << keypadAnswer({}, true) << QStringList{"9", "512", "104"};
}

void PanelFwTest::hotKeysNotHeld()
{
    QFETCH(QString, keypad);
    QFETCH(QStringList, args);

    QVERIFY(m_root->addNode(TouchNode, {QStringLiteral("1 0")}));
    if (keypad != QLatin1String("none"))
        QVERIFY(m_root->addNode(KeypadNode, {keypad}));
    QVERIFY(m_root->addNode(FbNode, {QStringLiteral("ffe1 0"), QStringLiteral("ffe2 0")}));

    const Result r = run(args);
    // Keys that are not held are no error: the tool reports result 0 and ends with status 0.
    QCOMPARE(QString::fromUtf8(r.err), QStringLiteral("[keyAP]check hotkey done\npanelfw result: 0\n"));
    QCOMPARE(r.status, 0);
    // Neither the screen nor the touch controller may have been asked for anything.
    QCOMPARE(m_root->nodeLog(FbNode), QStringList());
    QCOMPARE(m_root->nodeLog(TouchNode), QStringList());
    // Two key-state requests are expected in each row with a keypad node, even where the keypad
    // refuses them.
    if (keypad != QLatin1String("none"))
        QCOMPARE(countLog(KeypadNode, QStringLiteral("0x1 ")), 2);
}

void PanelFwTest::calibrationToReboot()
{
    makeScreenDevice({104, 109});
    startScreen();

    // Picture 1 on a cleared screen, then a wait for a key.
    QTRY_VERIFY_WITH_TIMEOUT(pictures().size() == 1, 30000);
    QTRY_VERIFY_WITH_TIMEOUT(screenErr().startsWith(QStringLiteral("Ready To Cal\nDlfw: Clean Screen\nRawImageSize=166944\n")),
                             30000);
    QCOMPARE(m_root->nodeLog(FbNode).first(), QStringLiteral("0xffe1 0"));
    // Words 3 and 4 are the size and word 6 is the byte count. At two pixels a byte, 564 * 592 / 2
    // = 166944.
    QCOMPARE(pictures().first().header, (QVector<qint32>{0, 0, 0, 564, 592, 0, 166944}));

    // A release and a repeat do not continue; a press of the power slider does.
    QVERIFY(send(KeyInput, keyRecords(143, 0) + keyRecords(143, 2)));
    // Waiting for the repeat to be printed proves that both events were read before the real press
    // is sent. Otherwise the calibrate request below could not be put down to the press alone.
    QTRY_VERIFY_WITH_TIMEOUT(screenErr().contains(QStringLiteral("[key] type=1, code=143, value=2\n")), 30000);
    QVERIFY(send(KeyInput, keyRecords(143, 1)));
    // The exact list also shows that the release and the repeat caused no request of their own.
    QTRY_COMPARE_WITH_TIMEOUT(m_root->nodeLog(TouchNode), QStringList{"0x1 0"}, 30000);

    // Picture 2 on a cleared screen, picture 3 below it without a clear.
    QTRY_VERIFY_WITH_TIMEOUT(pictures().size() == 3, 30000);
    const QList<RawPicture> pics = pictures();
    QCOMPARE(pics.at(1).header, (QVector<qint32>{0, 0, 0, 240, 200, 0, 24000}));
    // Only the third picture has a position in its header, left 126 and top 600.
    QCOMPARE(pics.at(2).header, (QVector<qint32>{0, 126, 600, 348, 60, 0, 10440}));
    QStringList fbRequests;
    for (const QString &line : m_root->nodeLog(FbNode))
        fbRequests << line.section(QLatin1Char(' '), 0, 0);
    // The resolution request comes after picture 2 and before picture 3, and no clear lies between
    // those two pictures.
    QCOMPARE(fbRequests, (QStringList{"0xffe1", "0xffe2", "0xffe1", "0xffe2", "0x4600", "0xffe2"}));
    // The request log and the error text reach the test by different ways, so a complete log does
    // not mean that the text has arrived.
    QTRY_COMPARE_WITH_TIMEOUT(screenErr().count(QStringLiteral("RawImageSize=")), 3, 30000);
    const QString err = screenErr();
    // The last clear belongs to picture 2, so the key must have been read before the screen
    // changed.
    QVERIFY(err.indexOf(QStringLiteral("[key] type=1, code=143, value=1\n"))
            < err.lastIndexOf(QStringLiteral("Dlfw: Clean Screen\n")));
    QVERIFY(!err.contains(QStringLiteral("Next Action")));

    // X exactly at the target's left edge misses; so does a read with X only.
    QVERIFY(send(TouchInput, touchRecords(260, 400)));
    QTRY_VERIFY_WITH_TIMEOUT(screenErr().contains(QStringLiteral("[touch] type=3, code=0, value=260\n")), 30000);
    // X alone would hit. Y must not be filled in from the earlier touch at 400, or this would
    // count as one.
    QVERIFY(send(TouchInput, touchRecords(300, 0, false)));
    QTRY_VERIFY_WITH_TIMEOUT(screenErr().contains(QStringLiteral("[touch] type=3, code=0, value=300\n")), 30000);
    QVERIFY(!screenErr().contains(QStringLiteral("Next Action")));

    // The middle of the screen: reboot, and the tool ends.
    QVERIFY(send(TouchInput, touchRecords(300, 400)));
    QVERIFY(m_proc->waitForFinished(VelaTestTime::scaled(30000)));
    // Takes the output that the handler had not yet picked up when the process ended.
    m_err += m_proc->readAllStandardError();
    QCOMPARE(m_proc->exitCode(), 0);
    QVERIFY(screenErr().contains(QStringLiteral("[key]Touch OK(300,400)Next Action=1\n")));
    // The chosen action is also the printed result, 1 for reboot, while the exit status stays 0.
    QVERIFY(screenErr().endsWith(QStringLiteral("[keyAP]check hotkey done\npanelfw result: 1\n")));
    QCOMPARE(m_root->programLog(), QStringList{"reboot "});
    QCOMPARE(screenErr().count(QStringLiteral("Ready To Cal\n")), 1);
}

void PanelFwTest::calibrateAgainThenPowerOff()
{
    makeScreenDevice({104, 109});
    startScreen();
    QTRY_VERIFY_WITH_TIMEOUT(pictures().size() == 1, 30000);
    // Here a hot key starts the calibration, where the test before used the power slider.
    QVERIFY(send(KeyInput, keyRecords(104, 1)));
    QTRY_COMPARE_WITH_TIMEOUT(pictures().size(), 3, 30000);

    // Back: a new pass with picture 1.
    QVERIFY(send(KeyInput, keyRecords(158, 1)));
    QTRY_COMPARE_WITH_TIMEOUT(pictures().size(), 4, 30000);
    QTRY_VERIFY_WITH_TIMEOUT(screenErr().contains(QStringLiteral("Next Action=2\nReady To Cal\n")), 30000);
    QCOMPARE(pictures().last().width(), 564);
    // Going back only shows picture 1 again. The second calibrate request must wait for the next
    // key press.
    QCOMPARE(countLog(TouchNode, QStringLiteral("0x1 0")), 1);

    QVERIFY(send(KeyInput, keyRecords(109, 1)));
    QTRY_COMPARE_WITH_TIMEOUT(countLog(TouchNode, QStringLiteral("0x1 0")), 2, 30000);
    // Three pictures from each of the two passes.
    QTRY_COMPARE_WITH_TIMEOUT(pictures().size(), 6, 30000);

    // The power slider: the screen is cleared and poweroff runs; the tool
    // then waits for the system to stop it.
    QVERIFY(send(KeyInput, keyRecords(143, 1)));
    QTRY_COMPARE_WITH_TIMEOUT(m_root->programLog(), QStringList{"poweroff "}, 30000);
    QVERIFY(screenErr().contains(QStringLiteral("Next Action=3\n")));
    QCOMPARE(m_root->nodeLog(FbNode).last(), QStringLiteral("0xffe1 0"));
    QCOMPARE(m_proc->state(), QProcess::Running);
    QVERIFY(!screenErr().contains(QStringLiteral("[keyAP]check hotkey done")));
}

void PanelFwTest::touchCountsBeforeKeys_data()
{
    QTest::addColumn<QString>("screenAnswer");
    QTest::addColumn<int>("touchX");
    QTest::addColumn<int>("touchY");

    QTest::newRow("600 x 800") << QStringLiteral("4600 600 800") << 300 << 400;
    // Without a usable resolution the tool has to act as on a 600 x 800 screen. This row and the
    // next touch just inside two opposite corners of that target, 261,361 and 339,439.
    QTest::newRow("resolution refused") << QStringLiteral("4600 E22") << 261 << 361;
    QTest::newRow("no resolution answer") << QString() << 339 << 439;
    // The target follows the reported size: 600,800 is the middle of this screen but lies outside
    // a 600 x 800 one, whose last pixel is 599,799.
    QTest::newRow("1200 x 1600") << QStringLiteral("4600 1200 1600") << 600 << 800;
}

void PanelFwTest::touchCountsBeforeKeys()
{
    QFETCH(QString, screenAnswer);
    QFETCH(int, touchX);
    QFETCH(int, touchY);

    makeScreenDevice({104, 109}, screenAnswer);
    startScreen();
    QTRY_VERIFY_WITH_TIMEOUT(pictures().size() == 1, 30000);
    // A touch waiting before the key that starts the calibration, and a
    // calibrate-again key waiting with it: only the touch counts.
    QVERIFY(send(TouchInput, touchRecords(touchX, touchY)));
    QVERIFY(send(KeyInput, keyRecords(106, 1)));
    QTRY_COMPARE_WITH_TIMEOUT(m_root->nodeLog(TouchNode), QStringList{"0x1 0"}, 30000);
    QVERIFY(send(KeyInput, keyRecords(158, 1)));
    QVERIFY(m_proc->waitForFinished(VelaTestTime::scaled(30000)));
    m_err += m_proc->readAllStandardError();
    QVERIFY2(screenErr().contains(QStringLiteral("Next Action=1\n")), qPrintable(screenErr()));
    // Key events are printed when they are read, so a missing line means that the second key was
    // never looked at.
    QVERIFY(!screenErr().contains(QStringLiteral("[key] type=1, code=158")));
    QCOMPARE(m_root->programLog(), QStringList{"reboot "});
}

void PanelFwTest::missingTouchDeviceStaysIdle()
{
    // No touch pipe is made, so opening the touch device fails on every attempt.
    makeScreenDevice({104, 109}, QStringLiteral("4600 600 800"), false);
    startScreen();
    QTRY_VERIFY_WITH_TIMEOUT(pictures().size() == 1, 30000);
    QVERIFY(send(KeyInput, keyRecords(104, 1)));
    const QString miss = QStringLiteral("[key]cannot open //dev//input//event1\n");
    QTRY_VERIFY_WITH_TIMEOUT(screenErr().contains(miss), 30000);

    // Let three seconds pass (an upper bound: a slower machine only makes
    // fewer attempts) and count the attempts and the CPU time used.
    const int before = screenErr().count(miss);
    const long ticksBefore = cpuTicks(m_proc->processId());
    QElapsedTimer t;
    t.start();
    // qWait() keeps the event loop running, so the tool's messages go on being collected in m_err.
    while (t.elapsed() < 3000)
        QTest::qWait(100);
    const int attempts = screenErr().count(miss) - before;
    // Allows about one attempt a second, with one more for where the three seconds happen to begin
    // and end.
    QVERIFY2(attempts <= 4, qPrintable(QString::number(attempts)));
    const long ticks = cpuTicks(m_proc->processId()) - ticksBefore;
    // Rules out the -1 of an unreadable process entry, which would make the difference above
    // meaningless.
    QVERIFY(ticksBefore >= 0);
    // sysconf() gives the clock ticks in a second, so the limit is half a second of CPU time in
    // three. At 100 ticks a second that is fewer than 50, which a busy loop would exceed.
    QVERIFY2(ticks < sysconf(_SC_CLK_TCK) / 2, qPrintable(QString::number(ticks)));

    // Still waiting for a choice: a key still works.
    QVERIFY(send(KeyInput, keyRecords(143, 1)));
    QTRY_COMPARE_WITH_TIMEOUT(m_root->programLog(), QStringList{"poweroff "}, 30000);
}

void PanelFwTest::picturesAreLegible()
{
    makeScreenDevice({104, 109});
    startScreen();
    QTRY_VERIFY_WITH_TIMEOUT(pictures().size() == 1, 30000);
    QVERIFY(send(KeyInput, keyRecords(104, 1)));
    QTRY_COMPARE_WITH_TIMEOUT(pictures().size(), 3, 30000);

    // Written for a person to look at, as the panel would place them.
    QDir().mkpath(QStringLiteral(PANELFW_PICTURE_DIR));
    const QList<RawPicture> pics = pictures();
    const QList<int> bytes{166944, 24000, 10440};
    // Pictures 1 and 2 carry no position and are placed in the middle: (600 - 564) / 2 = 18 and
    // (800 - 592) / 2 = 104 for the first. Picture 3 uses the 126,600 from its header.
    const QList<QPoint> at{{18, 104}, {180, 300}, {126, 600}};
    // The panel after picture 1, and after the clear and pictures 2 and 3.
    QImage screen(600, 800, QImage::Format_Grayscale8);
    screen.fill(255);
    for (int i = 0; i < 3; ++i) {
        // The tool clears the screen between pictures 1 and 2, so the first view is saved here and
        // the canvas made white again.
        if (i == 1) {
            QVERIFY(screen.save(QStringLiteral(PANELFW_PICTURE_DIR "/screen1.png")));
            screen.fill(255);
        }
        const RawPicture &p = pics.at(i);
        QCOMPARE(p.byteCount(), bytes.at(i));
        // The header's byte count and the bytes that really came with the request must agree.
        QCOMPARE(p.pixels.size(), bytes.at(i));
        const QImage img = p.image();
        QVERIFY(!img.isNull());
        QVERIFY(img.save(QStringLiteral(PANELFW_PICTURE_DIR "/picture%1.png").arg(i + 1)));
        // Black drawing on white: mostly white, some black.
        int black = 0, white = 0;
        for (int y = 0; y < img.height(); ++y) {
            const uchar *line = img.constScanLine(y);
            for (int x = 0; x < img.width(); ++x) {
                // Grey values are multiples of 17, so black means pixel values 0 to 3 (at most 51)
                // and white means 12 to 15 (at least 204). Each comparison adds 0 or 1.
                black += line[x] < 64;
                white += line[x] > 200;
            }
        }
        // At least about one pixel in a hundred must be black and more than half white, which
        // fails for an empty, inverted or scrambled picture.
        QVERIFY(black > img.width() * img.height() / 100);
        QVERIFY(white > img.width() * img.height() / 2);
        for (int y = 0; y < img.height(); ++y)
            std::memcpy(screen.scanLine(at.at(i).y() + y) + at.at(i).x(), img.constScanLine(y), size_t(img.width()));
    }
    QVERIFY(screen.save(QStringLiteral(PANELFW_PICTURE_DIR "/screen2.png")));
    // Picture 2's OK frame lies over the touch target.
    const QImage done = pics.at(1).image();
    // Checks seven points on each side of the frame. With picture 2 placed at 180,300, its columns
    // 81 and 158 are screen columns 261 and 338, and its rows 61 and 138 are screen rows 361 and
    // 438, all within the area that counts as a hit.
    for (int d = 10; d < 80; d += 10) {
        QVERIFY(qGray(done.pixel(80 + d, 61)) < 64);
        QVERIFY(qGray(done.pixel(81, 60 + d)) < 64);
        QVERIFY(qGray(done.pixel(80 + d, 138)) < 64);
        QVERIFY(qGray(done.pixel(158, 60 + d)) < 64);
    }
}

void PanelFwTest::shippedToolHasNoTestRoot()
{
    QFile shipped(QStringLiteral(PANELFW_SHIPPED_PROGRAM));
    QVERIFY(shipped.open(QIODevice::ReadOnly));
    const QByteArray bin = shipped.readAll();
    // An empty file would pass all the checks for missing text.
    QVERIFY(!bin.isEmpty());
    QVERIFY(!bin.contains(QByteArray(PANELFW_TEST_ROOT)));
    QVERIFY(!bin.contains(".ioctl"));
    QVERIFY(!bin.contains("panelfw-read"));
    // These device paths must be present, which shows that the file searched is really the tool
    // and that its strings can be found in plain form.
    QVERIFY(bin.contains("/dev/panelfw"));
    QVERIFY(bin.contains("//dev//fb0"));
    // The test build is the same tool with its root.
    QFile sim(QStringLiteral(PANELFW_SIM_PROGRAM));
    QVERIFY(sim.open(QIODevice::ReadOnly));
    // Proves that the search for the root works: where the root is built in, it is found.
    QVERIFY(sim.readAll().contains(QByteArray(PANELFW_TEST_ROOT)));
}

// The README's list of what differs from the device's own tool names the
// exit status a refused request or a failed update ends with.
void PanelFwTest::readmeTellsExitStatus()
{
    QFile readme(QStringLiteral(VELA_SOURCE_DIR "/README.md"));
    QVERIFY(readme.open(QIODevice::ReadOnly | QIODevice::Text));
    const QString text = QString::fromUtf8(readme.readAll());
    const int from = text.indexOf(QLatin1String("## What it does not do"));
    QVERIFY(from >= 0);
    // Folding line breaks and runs of blanks into single spaces lets the sentence be found however
    // the README wraps it.
    const QString differs = text.mid(from).simplified();
    const int at = differs.indexOf(QLatin1String("`panelfw` ends with exit status 3"));
    QVERIFY2(at >= 0, "no word of panelfw's exit status 3");
    // Looks only at the 300 characters from the match on, so that the two words have to stand near
    // the exit status and not just anywhere in the section.
    const QString item = differs.mid(at, 300);
    QVERIFY(item.contains(QLatin1String("refuses")));
    QVERIFY(item.contains(QLatin1String("update")));
}

// No display is needed: the pictures are drawn and saved through QImage alone, while the core
// event loop serves the process signals and the timed waits.
QTEST_GUILESS_MAIN(PanelFwTest)
#include "tst_panelfw.moc"
