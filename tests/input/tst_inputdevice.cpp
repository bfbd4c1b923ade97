// Text entry on the simulated device, driven through the pen and keypad
// nodes: the library's keyword dialog in Pinyin (the mode hint, "ni" typed
// and the word chosen from the candidate bar), handwriting with the panel
// over the keyboard (touch-panel polling time, a character written through
// the pen node), and the document password typed on the prompt's keyboard,
// never logged.
#include "kitfixtures.h"
#include "testroot.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSettings>
#include <QtTest>

#include <fcntl.h>
#include <linux/input.h>
#include <unistd.h>

namespace {

bool writeRecords(const QString &node, const QList<input_event> &records)
{
    const int fd = ::open(QFile::encodeName(node).constData(), O_WRONLY | O_NONBLOCK);
    if (fd < 0)
        return false;
    bool ok = true;
    for (const input_event &e : records)
        ok = ok && ::write(fd, &e, sizeof e) == ssize_t(sizeof e);
    ::close(fd);
    return ok;
}

input_event record(int type, int code, int value)
{
    input_event e{};
    e.type = type;
    e.code = code;
    e.value = value;
    return e;
}

int ink(const QImage &panel, const QRect &r)
{
    int dark = 0;
    for (int y = r.top(); y <= r.bottom(); y += 2)
        for (int x = r.left(); x <= r.right(); x += 2)
            dark += qGray(panel.pixel(x, y)) < 128;
    return dark;
}

const char secret[] = "vqzkj";

} // namespace

class TestInputDevice : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void keywordDialogPinyin();
    void handwriting();
    void passwordPrompt();

private:
    bool pen(int x, int y, int down);
    bool tap(int x, int y) { return pen(x, y, 1) && pen(x, y, 0); }
    bool key(int code);
    bool waitForPanel(int before);
    bool waitForOutput(const QString &text, int ms = 20000);
    int panelUpdates() const { return m_root.nodeLog("/dev/fb0").size(); }
    QImage panel() const { return QImage(m_root.host("/dev/fb0.png")); }
    int programCount(const QString &line) const { return m_root.programLog().count(line); }

    // The on-screen keyboard at the bottom of the screen, English or
    // Pinyin layer: the centre of a letter key or of the mode key.
    QPoint letter(char c) const;
    QPoint modeKey() const;
    QRect spaceKey() const;

    TestRoot m_root;
    QProcess m_app;
    QString m_output;
    QSize m_blank;   // the key picture of the letter keys
};

bool TestInputDevice::pen(int x, int y, int down)
{
    return writeRecords(m_root.host("/dev/input/event1"),
                        {record(EV_ABS, ABS_X, x), record(EV_ABS, ABS_Y, y),
                         record(EV_ABS, ABS_PRESSURE, down ? 255 : 0), record(EV_KEY, BTN_TOUCH, down),
                         record(EV_SYN, SYN_REPORT, 0)});
}

bool TestInputDevice::key(int code)
{
    return writeRecords(m_root.host("/dev/input/event0"), {record(EV_KEY, code, 1), record(EV_SYN, SYN_REPORT, 0),
                                                           record(EV_KEY, code, 0), record(EV_SYN, SYN_REPORT, 0)});
}

bool TestInputDevice::waitForPanel(int before)
{
    QElapsedTimer t;
    t.start();
    while (panelUpdates() <= before && t.elapsed() < 20000)
        QTest::qWait(20);
    if (panelUpdates() <= before)
        return false;
    int seen = panelUpdates();
    QElapsedTimer quiet;
    quiet.start();
    while (quiet.elapsed() < 400 && t.elapsed() < 30000) {
        QTest::qWait(20);
        if (panelUpdates() != seen) {
            seen = panelUpdates();
            quiet.restart();
        }
    }
    return true;
}

bool TestInputDevice::waitForOutput(const QString &text, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!m_output.contains(text) && t.elapsed() < ms && m_app.state() == QProcess::Running)
        QTest::qWait(20);
    return m_output.contains(text);
}

QPoint TestInputDevice::letter(char c) const
{
    // Four rows (the second is empty) under one another at the bottom:
    // ten letters, nine, the layer key and nine more, the bottom row.
    static const char *const rows[3] = {"qwertyuiop", "asdfghjkl", "zxcvbnm/:"};
    const int w = m_blank.width(), h = m_blank.height();
    const int top = 800 - 4 * h;
    for (int r = 0; r < 3; ++r) {
        const int i = int(strchr(rows[r], c) ? strchr(rows[r], c) - rows[r] : -1);
        if (i < 0)
            continue;
        int x0 = (600 - int(strlen(rows[r])) * w) / 2;
        if (r == 2)
            x0 = (600 - 9 * w - QImage(":/key/key-shift").width()) / 2 + QImage(":/key/key-shift").width();
        return QPoint(x0 + i * w + w / 2, top + r * h + h / 2);
    }
    return QPoint();
}

QPoint TestInputDevice::modeKey() const
{
    const QRect space = spaceKey();
    const int x = space.right() + 1 + m_blank.width() + QImage(":/key/key-return").width()
                  + QImage(":/key/key-mode").width() / 2;
    return QPoint(x, space.center().y());
}

QRect TestInputDevice::spaceKey() const
{
    const int num = QImage(":/key/key-num").width(), space = QImage(":/key/key-space").width();
    const int row = num + 3 * m_blank.width() + space + QImage(":/key/key-return").width()
                    + QImage(":/key/key-mode").width() + QImage(":/key/key-del").width();
    const int x = (600 - row) / 2 + num + 2 * m_blank.width();
    return QRect(x, 800 - m_blank.height(), space, m_blank.height());
}

void TestInputDevice::initTestCase()
{
    QVERIFY(registerPictureBundle());
    m_blank = QImage(QStringLiteral(":/key/key-blank")).size();
    QVERIFY(!m_blank.isEmpty());
    QVERIFY(m_root.makeSimulatedDevice());
    // One book: the password-protected PDF.
    QDir books(m_root.host("/home/books"));
    for (const QString &f : books.entryList(QDir::Files))
        QVERIFY(books.remove(f));
    using namespace KitFixtures;
    QVERIFY(m_root.writeFile("/home/books/Locked.pdf", encryptedPdf(pdf(pdfPages(2)), secret, "owner")));
    // The mode key runs English -> Pinyin -> English.
    {
        QSettings s(m_root.host("/home/settings/velaapp.ini"), QSettings::IniFormat);
        s.setValue("setting/inputmethod/stroke", false);
        s.setValue("setting/inputmethod/bopomofo", false);
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("QT_QPA_PLATFORM");
    env.insert("VELA_ROOT", m_root.path());
    env.insert("VELA_DEBUG", "1");
    m_app.setProcessEnvironment(env);
    m_app.setProcessChannelMode(QProcess::MergedChannels);
    connect(&m_app, &QProcess::readyRead, this, [this] { m_output += QString::fromLocal8Bit(m_app.readAll()); });
    m_app.start(QStringLiteral(VELA_BIN_DIR "/velaapp"), QStringList());
    QVERIFY(m_app.waitForStarted(10000));
    QTRY_VERIFY_WITH_TIMEOUT(m_output.contains("[Dorvi] end init"), 30000);
    QVERIFY(waitForPanel(0));
}

void TestInputDevice::cleanupTestCase()
{
    if (m_app.state() != QProcess::NotRunning) {
        m_app.kill();
        m_app.waitForFinished(5000);
    }
}

void TestInputDevice::keywordDialogPinyin()
{
    int before = panelUpdates();
    QVERIFY(tap(160, 120));   // the home screen's book list entry
    QVERIFY(waitForPanel(before));
    before = panelUpdates();
    QVERIFY(key(KEY_SEARCH));
    QVERIFY(waitForPanel(before));
    // The keyboard at the bottom: letters in its rows.
    QVERIFY(ink(panel(), QRect(letter('q') - QPoint(10, 10), QSize(20, 20))) > 3);

    // The mode key: Pinyin with the handwriting panel over the keyboard.
    before = panelUpdates();
    QVERIFY(tap(modeKey().x(), modeKey().y()));
    QTRY_VERIFY_WITH_TIMEOUT(programCount("panelfw 2 50") == 1, 20000);
    QVERIFY(waitForPanel(before));
    // The panel's keyboard key hides it: the Pinyin keyboard, its mode named
    // on the space key for a while.
    before = panelUpdates();
    QVERIFY(tap(500, 744));
    QTRY_VERIFY_WITH_TIMEOUT(programCount("panelfw 2 20") == 1, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(ink(panel(), spaceKey().adjusted(20, 8, -20, -8)) > 10, 20000);

    // "ni": candidates on the bar; the first one chosen.
    const QRect bar(60, 440, 480, 60);
    const int emptyBar = ink(panel(), bar);
    before = panelUpdates();
    QVERIFY(tap(letter('n').x(), letter('n').y()));
    QVERIFY(waitForPanel(before));
    before = panelUpdates();
    QVERIFY(tap(letter('i').x(), letter('i').y()));
    QVERIFY(waitForPanel(before));
    const QImage withCandidates = panel();
    QVERIFY(ink(withCandidates, bar) > emptyBar + 20);
    before = panelUpdates();
    QVERIFY(tap(90, 470));
    QVERIFY(waitForPanel(before));
    // The bar changed to the phrases that follow the word.
    QVERIFY(panel().copy(bar) != withCandidates.copy(bar));
    QVERIFY(ink(panel(), bar) > emptyBar + 20);
    // The hint ends: the space key is blank again.
    QTRY_VERIFY_WITH_TIMEOUT(ink(panel(), spaceKey().adjusted(20, 8, -20, -8)) == 0, 20000);
    QCOMPARE(m_app.state(), QProcess::Running);
}

void TestInputDevice::handwriting()
{
    // Mode key: English; again: Pinyin handwriting, the panel up.
    int before = panelUpdates();
    QVERIFY(tap(modeKey().x(), modeKey().y()));
    QVERIFY(waitForPanel(before));
    QVERIFY(tap(modeKey().x(), modeKey().y()));
    QTRY_VERIFY_WITH_TIMEOUT(programCount("panelfw 2 50") == 2, 20000);
    QVERIFY(waitForPanel(before));

    // The character 十 on the write area: a horizontal, then a vertical stroke.
    m_output.clear();
    QVERIFY(pen(176, 646, 1));
    for (int x = 196; x <= 376; x += 20)
        QVERIFY(pen(x, 646, 1));
    QVERIFY(pen(376, 646, 0));
    QVERIFY(pen(276, 546, 1));
    for (int y = 566; y <= 746; y += 20)
        QVERIFY(pen(276, y, 1));
    QVERIFY(pen(276, 746, 0));
    QVERIFY(waitForOutput(" candidates."));
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("(\\d+) candidates\\.")).match(m_output);
    QVERIFY(m.hasMatch());
    QVERIFY(m.captured(1).toInt() > 0);

    // The panel's keyboard key hides it again.
    QVERIFY(tap(500, 744));
    QTRY_VERIFY_WITH_TIMEOUT(programCount("panelfw 2 20") == 2, 20000);
    QCOMPARE(m_app.state(), QProcess::Running);
}

void TestInputDevice::passwordPrompt()
{
    // Back closes the keyword dialog; the book chosen asks for its password.
    int before = panelUpdates();
    QVERIFY(key(KEY_BACK));
    QVERIFY(waitForPanel(before));
    m_output.clear();
    before = panelUpdates();
    QVERIFY(tap(300, 165));   // the first row
    QVERIFY(waitForOutput("nHeight="));
    QVERIFY(waitForPanel(before));
    for (const char *c = secret; *c; ++c) {
        before = panelUpdates();
        QVERIFY(tap(letter(*c).x(), letter(*c).y()));
        QVERIFY(waitForPanel(before));
    }
    // OK, right of the field above the keyboard.
    QVERIFY(tap(460, 800 - 4 * m_blank.height() - 25));
    QVERIFY(waitForOutput("VelaReader::finishDialog", 30000));
    QCOMPARE(m_output.count("nHeight="), 1);   // asked once: the password was right
    QVERIFY(!m_output.contains("Cancelled by user"));
    QVERIFY2(!m_output.contains(QLatin1String(secret)), "the password reached the log");
    QCOMPARE(m_app.state(), QProcess::Running);
}

QTEST_GUILESS_MAIN(TestInputDevice)
#include "tst_inputdevice.moc"
