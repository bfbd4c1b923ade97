// The volume pop-up: levels, mute and the level to return to, against the
// settings and the fake mixer's log; the page keys; the pictures; closing
// by time, by the volume key and on focus loss.
#include "music/qmusicvolume.h"
#include "services/qmusicutil.h"
#include "device/vela.h"
#include "testroot.h"
#include "widgets/velatimeouts.h"

#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QDir>
#include <QtTest>

// Plays scripted steps on the volume pop-up and compares what they leave behind: the numbers
// passed to amixer, the two stored settings, the pictures shown and the keyboard focus. The cases
// share one device root, prepared by initTestCase(), and its program log is what mixer() reads
// back. A case stores the volume and mute settings first and constructs QMusicVolume after that,
// so the pop-up starts from the values of its own row.
class TestMusicVolume : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void levels_data();
    void levels();
    void pictures_data();
    void pictures();
    void closing_data();
    void closing();

private:
    // Takes the text after the last space of every logged amixer line, so a line ending in " 6"
    // gives "6". Lines of other programs are skipped and the order of the calls is kept.
    QStringList mixer() const
    {
        QStringList out;
        for (const QString &l : m_root.programLog())
            if (l.startsWith("amixer"))
                out << l.section(' ', -1);
        return out;
    }
    TestRoot m_root;
};

void TestMusicVolume::initTestCase()
{
    QVERIFY(registerPictureBundle());
    // The settings file lives in the device root, not beside the test.
    QVERIFY(m_root.writeFile("/home/settings/" + QCoreApplication::applicationName() + ".ini", QByteArray()));
    m_root.addNode("/dev/audio_cmd", {"7 0"});
    m_root.addProgram("/vexa/bin/amixer");
    VelaTimeouts::setScale(2);
}

void TestMusicVolume::levels_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("muted");
    QTest::addColumn<QString>("steps");       // up, down, mute, show, and keys pgdn, pgup, other
    // The expected numbers are twice the level: level 3 is "6", and muting is "0". An empty list
    // means amixer must not run at all.
    QTest::addColumn<QStringList>("mixerLog");  // numbers sent to the mixer
    QTest::addColumn<int>("finalValue");
    QTest::addColumn<bool>("finalMute");
    // First: the level to return to is 0 until something mutes.
    QTest::newRow("start muted: unmute keeps mute, up gives 1") << 0 << true << "mute up" << QStringList{"2"} << 1 << false;
    // The first mute sends 0 and remembers 3; the second returns to 3 and sends 3 * 2 = 6.
    QTest::newRow("mute at 3 and back") << 3 << false << "mute mute" << QStringList{"0", "6"} << 3 << false;
    // Stepping down to 0 counts as muting, so the level left behind, 1, is the one that the next
    // mute step returns to.
    QTest::newRow("down from 1 mutes, unmute gives 1") << 1 << false << "down mute" << QStringList{"0", "2"} << 1 << false;
    QTest::newRow("up at 5 stays, no mixer") << 5 << false << "up" << QStringList() << 5 << false;
    QTest::newRow("down at 4") << 4 << false << "down" << QStringList{"6"} << 3 << false;
    QTest::newRow("up while muted unmutes at 1") << 0 << true << "up" << QStringList{"2"} << 1 << false;
    QTest::newRow("show at 2: no mixer") << 2 << false << "show" << QStringList() << 2 << false;
    QTest::newRow("show while muted: no mixer") << 0 << true << "show" << QStringList() << 0 << true;
    // From 2 the two clicks go to 3 and 4, which sends 6 and then 8.
    QTest::newRow("page down raises") << 2 << false << "show pgdn pgdn" << QStringList{"6", "8"} << 4 << false;
    QTest::newRow("page up lowers to mute") << 1 << false << "show pgup" << QStringList{"0"} << 0 << true;
    QTest::newRow("other keys do nothing") << 2 << false << "show other" << QStringList() << 2 << false;
}

void TestMusicVolume::levels()
{
    QFETCH(int, value);
    QFETCH(bool, muted);
    QFETCH(QString, steps);
    QSettings *s = Vela::settings();
    s->setValue("setting/volume/value", value);
    s->setValue("setting/volume/mute", muted);
    QWidget window;
    window.resize(600, 800);
    QMusicVolume volume(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Emptying the log here drops the mixer calls of earlier rows and of the set-up, so that only
    // the steps below are compared.
    m_root.writeFile("/var/log/programs.log", QByteArray());
    // Steps run in the order written, parted by single spaces. A word that matches no branch ends
    // in the last one and clicks the A key, which is how "other" works.
    for (const QString &step : steps.split(' ')) {
        if (step == "up")
            volume.volumeAdjUp();
        else if (step == "down")
            volume.volumeAdjDown();
        else if (step == "mute")
            volume.volumeMute();
        else if (step == "show")
            volume.showWidget();
        else if (step == "pgdn")
            QTest::keyClick(&volume, Qt::Key_PageDown);
        else if (step == "pgup")
            QTest::keyClick(&volume, Qt::Key_PageUp);
        else
            QTest::keyClick(&volume, Qt::Key_A);
    }
    QTEST(mixer(), "mixerLog");
    QTEST(s->value("setting/volume/value").toInt(), "finalValue");
    QTEST(s->value("setting/volume/mute").toBool(), "finalMute");
    // The player's own mute state has to agree with the stored one after every script.
    QCOMPARE(QMusicUtil::getInstance()->getmutestate(), s->value("setting/volume/mute").toBool());
}

void TestMusicVolume::pictures_data()
{
    QTest::addColumn<int>("level");
    for (int i = 0; i <= 5; ++i)
        QTest::addRow("level %d", i) << i;
}

void TestMusicVolume::pictures()
{
    QFETCH(int, level);
    Vela::settings()->setValue("setting/volume/value", level);
    // Level 0 is stored together with mute, the same pair that the levels() row for page up
    // expects at the bottom.
    Vela::settings()->setValue("setting/volume/mute", level == 0);
    QMusicVolume volume;
    volume.showWidget();
    // The labels are looked up by object name and used directly, so the pop-up has to keep
    // children with these names.
    auto picture = [&](const char *name) { return volume.findChild<QLabel *>(name)->pixmap(Qt::ReturnByValue).toImage(); };
    auto resource = [](const QString &path) { return QPixmap(path).toImage(); };
    QCOMPARE(picture("volumeIcon"), resource(QStringLiteral(":/VelaMusic/res/icon_ volume value_%1.png").arg(level)));
    QCOMPARE(picture("iconLabel"), resource(level ? ":/VelaMusic/res/icon_Music_volume value.png"
                                                  : ":/VelaMusic/res/icon_Music_volume non.png"));
    // Two null images compare equal, so a picture missing on both sides would pass the comparison
    // above. This line rules that out for the volume icon.
    QVERIFY(!picture("volumeIcon").isNull());
    QCOMPARE(volume.size(), QSize(369, 160));
}

void TestMusicVolume::closing_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("by itself") << "time";
    QTest::newRow("volume key") << "f18";
    QTest::newRow("focus lost") << "focus";
}

void TestMusicVolume::closing()
{
    QFETCH(QString, how);
    Vela::settings()->setValue("setting/volume/value", 2);
    Vela::settings()->setValue("setting/volume/mute", false);
    QWidget window;
    window.resize(600, 800);
    QLineEdit *before = new QLineEdit(&window);
    QLineEdit *other = new QLineEdit(&window);
    other->move(0, 100);
    QMusicVolume *volume = new QMusicVolume(&window);
    window.show();
    // A widget has keyboard focus only while its window is active, so the focus checks below would
    // fail without this wait.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // Focus starts in this field so that its return can be checked once the pop-up has closed.
    before->setFocus();
    QTRY_VERIFY(before->hasFocus());
    volume->showWidget();
    QVERIFY(volume->isVisible());
    QTRY_VERIFY(volume->hasFocus());
    if (how == "time") {
        // A page key restarts the time: still shown just after it.
        QTest::keyClick(volume, Qt::Key_PageDown);
        QVERIFY(volume->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!volume->isVisible(), 10000);
        QTRY_VERIFY(before->hasFocus());
    } else if (how == "f18") {
        QTest::keyClick(volume, Qt::Key_F18);
        // There is no waiting here: the pop-up must already be hidden when the key click returns.
        QVERIFY(!volume->isVisible());
        QTRY_VERIFY(before->hasFocus());
    } else {
        // The focus change is delivered inside setFocus(), so the pop-up can be checked at once.
        // Focus now belongs to the other field and is not expected back in the first.
        other->setFocus();
        QVERIFY(!volume->isVisible());
    }
}

QTEST_MAIN(TestMusicVolume)
#include "tst_musicvolume.moc"
