// Text entry on the simulated device, driven through the pen and keypad
// nodes: the library's keyword dialog in Pinyin (the mode hint, "ni" typed
// and the word chosen from the candidate bar), handwriting with the panel
// over the keyboard (touch-panel polling time, a character written through
// the pen node), and the document password typed on the prompt's keyboard,
// never logged.
#include "devicetest.h"
#include "dialogframe.h"
#include "kitfixtures.h"

#include <QDir>
#include <QImage>
#include <QSettings>
#include <QtTest>

#include <linux/input.h>

namespace {

const char secret[] = "vqzkj";

} // namespace

class TestInputDevice : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void keywordDialogPinyin();
    void handwriting();
    void passwordPrompt();

private:
    bool pen(int x, int y, bool down) { return m_device.pen(x, y, down); }
    bool tap(int x, int y) { return m_device.tap(x, y); }
    bool tap(const QPoint &p) { return m_device.tap(p); }
    bool key(int code) { return m_device.key(code); }
    bool shows(const std::function<bool(const QImage &)> &condition) { return m_device.waitForPanel(condition); }
    bool programRan(const QString &line, int times)
    {
        return m_device.waitFor([&] { return m_device.root().programLog().count(line) == times; });
    }

    // The on-screen keyboard at the bottom of the screen, English or
    // Pinyin layer: the centre of a letter key or of the mode key.
    QPoint letter(char c) const;
    QPoint modeKey() const;
    QRect spaceKey() const;
    // The key left of "z": shift in English, the layer key in Pinyin.
    QRect layerKey() const;
    // The handwriting panel over the keyboard: its first mode button
    // white on black beside the empty write area.
    static bool handwritingPanel(const QImage &p)
    {
        return ink(p, QRect(26, 526, 52, 52)) > 400 && ink(p, QRect(100, 530, 350, 230)) == 0;
    }

    DeviceTest m_device;
    QSize m_blank;   // the key picture of the letter keys
    QImage m_library;
    QImage m_keyboard;
};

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

QRect TestInputDevice::layerKey() const
{
    const int shift = QImage(":/key/key-shift").width();
    const int x0 = (600 - 9 * m_blank.width() - shift) / 2;
    return QRect(x0 + 4, 800 - 2 * m_blank.height() + 4, shift - 8, m_blank.height() - 8);
}

void TestInputDevice::initTestCase()
{
    QVERIFY(registerPictureBundle());
    m_blank = QImage(QStringLiteral(":/key/key-blank")).size();
    QVERIFY(!m_blank.isEmpty());
    QVERIFY(m_device.makeDevice());
    TestRoot &root = m_device.root();
    // One book: the password-protected PDF.
    QDir books(root.host("/home/books"));
    for (const QString &f : books.entryList(QDir::Files))
        QVERIFY(books.remove(f));
    using namespace KitFixtures;
    QVERIFY(root.writeFile("/home/books/Locked.pdf", encryptedPdf(pdf(pdfPages(2)), secret, "owner")));
    // The mode key runs English -> Pinyin -> English.
    {
        QSettings s(root.host("/home/settings/velaapp.ini"), QSettings::IniFormat);
        s.setValue("setting/inputmethod/stroke", false);
        s.setValue("setting/inputmethod/bopomofo", false);
    }
    QVERIFY(m_device.start());
}

void TestInputDevice::keywordDialogPinyin()
{
    const QImage home = m_device.panel();
    QVERIFY(tap(160, 120));   // the home screen's book list entry
    const QRect rows(0, 130, 600, 480);
    QVERIFY(shows([&](const QImage &p) { return !same(p, home, rows) && ink(p, QRect(110, 130, 400, 60)) > 20; }));
    m_library = m_device.shown();
    QVERIFY(key(KEY_SEARCH));
    // The keyboard at the bottom: letters in its rows.
    const QRect keyboard(0, 800 - 4 * m_blank.height(), 600, 4 * m_blank.height());
    QVERIFY(shows([&](const QImage &p) {
        return !same(p, m_library, keyboard) && ink(p, QRect(letter('q') - QPoint(10, 10), QSize(20, 20))) > 3;
    }));
    m_keyboard = m_device.shown();

    // The mode key: Pinyin with the handwriting panel over the keyboard.
    QVERIFY(tap(modeKey()));
    QVERIFY(programRan("panelfw 2 50", 1));
    QVERIFY(shows(handwritingPanel));
    // The panel's keyboard key hides it: the Pinyin keyboard, its mode named
    // on the space key for a while.
    QVERIFY(tap(500, 744));
    QVERIFY(programRan("panelfw 2 20", 1));
    QVERIFY(shows([this](const QImage &p) { return ink(p, spaceKey().adjusted(20, 8, -20, -8)) > 10; }));

    // "ni": composed in the edit, candidates on the bar; the first one chosen.
    // The dialog's frame: its top line, the first long dark row below the
    // list's rows; the edit and the bar stand under it.
    int frameTop = 350;
    for (int y = 300; y < 500; ++y) {
        bool line = false;
        for (const auto &run : panelDarkRuns(m_device.shown(), y))
            line = line || run.second - run.first >= 400;
        if (line) {
            frameTop = y;
            break;
        }
    }
    const QRect edit(12, frameTop + 65, 570, 30);
    const QRect bar(60, frameTop + 105, 480, 60);
    const int emptyBar = ink(m_keyboard, bar);
    const int emptyEdit = ink(m_keyboard, edit);
    QVERIFY(tap(letter('n')));
    QVERIFY(shows([&](const QImage &p) { return ink(p, edit) > emptyEdit + 20 && ink(p, bar) > emptyBar + 20; }));
    const int composedN = ink(m_device.shown(), edit);
    QVERIFY(tap(letter('i')));
    QVERIFY(shows([&](const QImage &p) { return ink(p, edit) > composedN + 10 && ink(p, bar) > emptyBar + 20; }));
    const QImage withCandidates = m_device.shown();
    QVERIFY(tap(90, frameTop + 135));
    // The bar changed to the phrases that follow the word.
    QVERIFY(shows([&](const QImage &p) { return !same(p, withCandidates, bar) && ink(p, bar) > emptyBar + 20; }));
    // The hint ends: the space key is blank again.
    QVERIFY(shows([this](const QImage &p) { return ink(p, spaceKey().adjusted(20, 8, -20, -8)) == 0; }));
    QVERIFY(m_device.running());
}

void TestInputDevice::handwriting()
{
    // Mode key: English (shift left of "z" again); again: Pinyin
    // handwriting, the panel up.
    const QImage pinyin = m_device.panel();
    QVERIFY(tap(modeKey()));
    QVERIFY(shows([&](const QImage &p) { return !same(p, pinyin, layerKey()) && same(p, m_keyboard, layerKey()); }));
    QVERIFY(tap(modeKey()));
    QVERIFY(programRan("panelfw 2 50", 2));
    QVERIFY(shows(handwritingPanel));

    // The character 十 on the write area: a horizontal, then a vertical stroke.
    const int from = m_device.mark();
    QVERIFY(pen(176, 646, 1));
    for (int x = 196; x <= 376; x += 20)
        QVERIFY(pen(x, 646, 1));
    QVERIFY(pen(376, 646, 0));
    QVERIFY(pen(276, 546, 1));
    for (int y = 566; y <= 746; y += 20)
        QVERIFY(pen(276, y, 1));
    QVERIFY(pen(276, 746, 0));
    QVERIFY(m_device.waitForOutput(" candidates.", from));
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("(\\d+) candidates\\.")).match(m_device.output().mid(from));
    QVERIFY(m.hasMatch());
    QVERIFY(m.captured(1).toInt() > 0);

    // The panel's keyboard key hides it again.
    QVERIFY(tap(500, 744));
    QVERIFY(programRan("panelfw 2 20", 2));
    QVERIFY(m_device.running());
}

void TestInputDevice::passwordPrompt()
{
    // Back closes the keyword dialog; the book chosen asks for its password.
    QVERIFY(key(KEY_BACK));
    QVERIFY(shows([this](const QImage &p) { return same(p, m_library, QRect(0, 40, 600, 700)); }));
    const int from = m_device.mark();
    QVERIFY(tap(300, 165));   // the first row
    QVERIFY(m_device.waitForOutput("nHeight=", from));
    // The prompt's keyboard, its letters in their rows.
    const QRect keyboard(0, 800 - 4 * m_blank.height(), 600, 4 * m_blank.height());
    QVERIFY(shows([&](const QImage &p) {
        return !same(p, m_library, keyboard) && ink(p, QRect(letter('q') - QPoint(10, 10), QSize(20, 20))) > 3;
    }));
    // Each letter shows in the field above the keyboard (masked).
    const QRect field(0, 800 - 4 * m_blank.height() - 70, 600, 66);
    for (const char *c = secret; *c; ++c) {
        const QImage before = m_device.shown();
        QVERIFY(tap(letter(*c)));
        QVERIFY(shows([&](const QImage &p) { return !same(p, before, field); }));
    }
    // OK, right of the field above the keyboard.
    QVERIFY(tap(460, 800 - 4 * m_blank.height() - 25));
    QVERIFY(m_device.waitForOutput("VelaReader::finishDialog", from));
    const QString output = m_device.output().mid(from);
    QCOMPARE(output.count("nHeight="), 1);   // asked once: the password was right
    QVERIFY(!output.contains("Cancelled by user"));
    QVERIFY2(!m_device.output().contains(QLatin1String(secret)), "the password reached the log");
    QVERIFY(m_device.running());
}

QTEST_GUILESS_MAIN(TestInputDevice)
#include "tst_inputdevice.moc"
