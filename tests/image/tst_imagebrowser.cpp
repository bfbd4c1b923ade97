// The image screen: sort label, busy pop-ups on entry and page keys, the
// top index, and the background music after card and USB changes.
#include "image/imagescreens.h"
#include "image/imagestate.h"
#include "device/vela.h"
#include "widgets/velarefreshdialog.h"
#include "widgets/velatimeouts.h"
#include "testroot.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QSettings>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

// Each test builds its own screen, but the picture model, the settings and the ImageState flags
// are shared by the whole process. init() therefore puts these back to a known start, and
// cleanup() drops the screen.
class TestImageBrowser : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void sortLabel_data();
    void sortLabel();
    void busyPopups();
    void pageKeys();
    void sortShowsPopupOnlyOnScreen();
    void backgroundMusic_data();
    void backgroundMusic();
    void cardChangeWithSettingsShown();

private:
    void writePicture(const QString &devicePath);
    void pressKey(QWidget *w, int key);
    // Declared before the screen, so that at destruction the screen goes first and the root with
    // its files after it.
    std::unique_ptr<TestRoot> m_root;
    std::unique_ptr<QImageBrowser> m_screen;
    QStringList m_popups;   // texts of the busy pop-ups that ran
    QMetaObject::Connection m_watch;
};

void TestImageBrowser::initTestCase()
{
    m_root.reset(new TestRoot);
    QVERIFY(m_root->isValid());
    QVERIFY(QDir().mkpath(m_root->host("/home/image")));
    QVERIFY(QDir().mkpath(m_root->host("/mnt/mmc")));
    QVERIFY(registerPictureBundle());
    VelaTimeouts::setScale(0);
}

void TestImageBrowser::init()
{
    QSettings *s = Vela::settings();
    // Other tests store these keys; a leftover sort type would break the "none" row of
    // sortLabel().
    for (const char *k : {"image/sort_type", "image/bgmusic/switcher", "image/bgmusic/file", "image/bgmusic/name"})
        s->remove(QLatin1String(k));
    // Pictures written by pageKeys() would otherwise be in the library of a later test.
    QDir d(m_root->host("/home/image"));
    QVERIFY(d.removeRecursively());
    QVERIFY(QDir().mkpath(d.path()));
    ImageState::leaveImageScreen = true;
    ImageState::settingsShown = false;
    m_popups.clear();
    // Every busy pop-up is seen while it makes the thumbnails.
    m_watch = connect(ImageModel::getInstance(), &ImageModel::loadFinished, this, [this] {
        // The pop-up is looked for among the top-level widgets, since no handle to it is at hand
        // here. A load that finishes with no pop-up on screen adds nothing to the list.
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *d = qobject_cast<VelaRefreshDialog *>(w);
            if (d && d->isVisible())
                m_popups << d->text();
        }
    });
}

void TestImageBrowser::cleanup()
{
    // Without this, the next init() would add a second connection and one pop-up would be counted
    // twice.
    disconnect(m_watch);
    m_screen.reset();
}

void TestImageBrowser::writePicture(const QString &devicePath)
{
    QImage img(40, 30, QImage::Format_RGB32);
    img.fill(Qt::gray);
    // A failed QVERIFY returns from this helper alone: the test is marked as failed, but the
    // caller goes on.
    QVERIFY(img.save(m_root->host(devicePath), "PNG"));
}

void TestImageBrowser::pressKey(QWidget *w, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    // sendEvent() delivers the key before it returns, so a test can check the outcome on its next
    // line.
    QApplication::sendEvent(w, &press);
}

void TestImageBrowser::sortLabel_data()
{
    // An invalid QVariant stands for no stored value, and sortLabel() then leaves the key unset.
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("text");
    QTest::newRow("none") << QVariant() << "Sort by Filename >>";
    QTest::newRow("time") << QVariant(0) << "Sort by Time >>";
    QTest::newRow("file name") << QVariant(1) << "Sort by Filename >>";
    QTest::newRow("by name") << QVariant(2) << "Sort by Filename >>";
}

void TestImageBrowser::sortLabel()
{
    QFETCH(QVariant, stored);
    QFETCH(QString, text);
    if (stored.isValid())
        Vela::settings()->setValue(QStringLiteral("image/sort_type"), stored);
    m_screen.reset(new QImageBrowser);
    QCOMPARE(m_screen->findChild<QLabel *>(QStringLiteral("sortText"))->text(), text);
    // With nothing stored the type becomes 1. A stored 2 is kept as 2, although its label is the
    // one for file names.
    QCOMPARE(ImageState::imageSortType, stored.isValid() ? stored.toInt() : 1);
    QVERIFY(m_screen->findChild<QWidget *>(QStringLiteral("viewBtn"))->isHidden());
}

void TestImageBrowser::busyPopups()
{
    // init() has set leaveImageScreen, so this first activation counts as an entry from outside
    // and brings the first pop-up.
    m_screen.reset(new QImageBrowser);
    m_screen->resize(600, 668);
    // From the menu, even with an empty library.
    m_screen->activateForm();
    QCOMPARE(m_popups, QStringList{"Please wait..."});
    QVERIFY(ImageState::onFocus);
    QVERIFY(!m_screen->enterImage());
    // Back from a viewer with an empty library: nothing.
    ImageState::leaveImageScreen = false;
    // With leaveImageScreen false, leaving and coming back keeps the count at 1.
    m_screen->deactivateForm();
    QVERIFY(!ImageState::onFocus);
    m_screen->activateForm();
    QCOMPARE(m_popups.size(), 1);
    // Leaving for another screen makes the next entry one from outside.
    m_screen->deactivateForm();
    // The flag is raised before the second deactivateForm(). After that enterImage() must be true
    // again, and the next activation takes the count from 1 to 2.
    ImageState::leaveImageScreen = true;
    m_screen->deactivateForm();
    QVERIFY(m_screen->enterImage());
    m_screen->activateForm();
    QCOMPARE(m_popups.size(), 2);
    m_screen->deactivateForm();
}

void TestImageBrowser::pageKeys()
{
    // Six pictures at four rows a page make two pages, with top rows 0 and 4.
    for (int i = 0; i < 6; ++i)
        writePicture(QStringLiteral("/home/image/p%1.png").arg(i));
    m_screen.reset(new QImageBrowser);
    m_screen->resize(600, 668);
    m_screen->show();
    ImageModel *m = ImageModel::getInstance();
    QCOMPARE(m->rowCount(), 6);
    QVERIFY(QTest::qWaitForWindowExposed(m_screen.get()));
    m_screen->activateForm();
    QCOMPARE(m_popups, QStringList{"Please wait..."});
    // Entry makes thumbnails for the first page alone: row 3 has one, row 4 not yet.
    QVERIFY(!m->recordAt(3).thumbnail.isNull());
    QVERIFY(m->recordAt(4).thumbnail.isNull());

    // PageUp on the first page: the same page again.
    pressKey(m_screen.get(), Qt::Key_PageUp);
    // The page keys use a text with more dots than the entry pop-up, which tells the two apart.
    QCOMPARE(m_popups.last(), QStringLiteral("Please wait......"));
    QCOMPARE(m_screen->topIndex(), 0);
    // PageDown: the next page's thumbnails.
    pressKey(m_screen.get(), Qt::Key_PageDown);
    // One pop-up from the entry, one from PageUp and one from this key.
    QCOMPARE(m_popups.size(), 3);
    QCOMPARE(m_screen->topIndex(), 4);
    QVERIFY(!m->recordAt(5).thumbnail.isNull());
    // On the last page it stays (a page turn that did not move reports -1).
    pressKey(m_screen.get(), Qt::Key_PageDown);
    QCOMPARE(m_screen->topIndex(), 4);
    QCOMPARE(m_popups.size(), 4);
    m_screen->deactivateForm();
}

void TestImageBrowser::sortShowsPopupOnlyOnScreen()
{
    m_screen.reset(new QImageBrowser);
    ImageModel *m = ImageModel::getInstance();
    // The flag is shared and may be left over from another test, so it is cleared by hand before
    // the sort that must stay silent.
    ImageState::onFocus = false;
    m->sortByType(1);
    QCOMPARE(m_popups.size(), 0);
    m_screen->activateForm();
    // This one comes from the entry; the sort below, now on screen, adds the second.
    QCOMPARE(m_popups.size(), 1);
    m->sortByType(0);
    QCOMPARE(m_popups.size(), 2);
    m_screen->deactivateForm();
}

void TestImageBrowser::backgroundMusic_data()
{
    QTest::addColumn<bool>("usb");
    // The value handed to whichever handler runs, the card's or the USB one.
    QTest::addColumn<bool>("inserted");
    QTest::addColumn<QString>("song");       // under the device root; "" none
    QTest::addColumn<bool>("songExists");
    QTest::addColumn<bool>("reset");

    // The song file exists in this row and the next, so what decides the reset is its place under
    // the card's folder.
    QTest::newRow("card removed, song on the card") << false << false << "/mnt/mmc/mmc1p1/Song.mp3" << true << true;
    QTest::newRow("card removed, song in storage") << false << false << "/home/audio/s.mp3" << true << false;
    QTest::newRow("card inserted, song gone") << false << true << "/home/audio/gone.mp3" << false << true;
    QTest::newRow("card inserted, song there") << false << true << "/home/audio/s.mp3" << true << false;
    // The two USB rows differ in the inserted value too, but the expected outcome follows whether
    // the song exists.
    QTest::newRow("usb, song there") << true << true << "/home/audio/s.mp3" << true << false;
    QTest::newRow("usb, song gone") << true << false << "/home/audio/gone.mp3" << false << true;
}

void TestImageBrowser::backgroundMusic()
{
    QFETCH(bool, usb);
    QFETCH(bool, inserted);
    QFETCH(QString, song);
    QFETCH(bool, songExists);
    QFETCH(bool, reset);

    const QString file = m_root->host(song);
    if (songExists)
        QVERIFY(m_root->writeFile(song, "ID3"));
    QSettings *s = Vela::settings();
    s->setValue(QStringLiteral("image/bgmusic/switcher"), true);
    // The setting holds the host path, not the device path of the test row.
    s->setValue(QStringLiteral("image/bgmusic/file"), file);
    s->setValue(QStringLiteral("image/bgmusic/name"), QStringLiteral("Song"));
    m_screen.reset(new QImageBrowser);
    if (usb)
        m_screen->handleUsbMountStateChanged(inserted);
    else
        m_screen->handleMmcChanged(inserted);
    QCOMPARE(s->value(QStringLiteral("image/bgmusic/switcher")).toBool(), !reset);
    // A reset empties the file, sets the name to "None" and turns the switch off; otherwise the
    // three values stay as stored.
    QCOMPARE(s->value(QStringLiteral("image/bgmusic/file")).toString(), reset ? QString() : file);
    QCOMPARE(s->value(QStringLiteral("image/bgmusic/name")).toString(), reset ? QStringLiteral("None") : "Song");
    QCOMPARE(ImageState::bgmusicSwitcher, !reset);
    QCOMPARE(m_screen->topIndex(), 0);
    // The root is shared by the rows, so the song is taken away again.
    QFile::remove(file);
}

void TestImageBrowser::cardChangeWithSettingsShown()
{
    QSettings *s = Vela::settings();
    s->setValue(QStringLiteral("image/bgmusic/switcher"), true);
    // The song lies on the card and the card goes, which resets the music in backgroundMusic().
    // With the settings page shown, the screen must pass the change on by signal and leave the
    // stored switch alone.
    s->setValue(QStringLiteral("image/bgmusic/file"), m_root->host("/mnt/mmc/mmc1p1/x.mp3"));
    m_screen.reset(new QImageBrowser);
    QSignalSpy relayed(m_screen.get(), &QImageBrowser::signalMmcChanged);
    QImageBrowser::setSettingsShown(true);
    m_screen->handleMmcChanged(false);
    QCOMPARE(relayed.count(), 1);
    QCOMPARE(relayed.first().at(0).toBool(), false);
    QVERIFY(s->value(QStringLiteral("image/bgmusic/switcher")).toBool());
    // A static setter, so its effect would outlast this screen.
    QImageBrowser::setSettingsShown(false);
}

QTEST_MAIN(TestImageBrowser)
#include "tst_imagebrowser.moc"
