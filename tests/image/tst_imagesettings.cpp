// The slideshow settings page and the background-music picker: interval
// steps and bounds, the two switches, stale songs at open, card and USB
// changes by where the song lies (also relayed by the image screen), the
// picker's pages, choice, Back, reloads and order over the music library.
#include "image/imagebgmusic.h"
#include "image/imagescreens.h"
#include "image/imagesettings.h"
#include "image/imageshow.h"
#include "image/imagestate.h"
#include "music/qmusiclist.h"
#include "music/qmusicmodel.h"
#include "music/qmusicscreens.h"
#include "device/vela.h"
#include "widgets/velalabel.h"
#include "widgets/velalistslider.h"
#include "widgets/velalistview.h"
#include "widgets/velapageslider.h"
#include "widgets/velatimeouts.h"
#include "imagestack.h"
#include "pagedlistwalk.h"
#include "testroot.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

// Each test works the real widgets through keys, clicks and slots invoked by name, then compares
// what the page displays with the settings file and, in several tests, with the static fields of
// ImageState. The fake device root is shared by the whole run, while init() rebuilds its folders,
// the settings keys and the form stack, so no test may count on another having run first.
class TestImageSettings : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void interval_data();
    void interval();
    void switches();
    void staleSongAtOpen_data();
    void staleSongAtOpen();
    void storageChanges_data();
    void storageChanges();
    void relayEndsWithBack();
    void pickerPages();
    void pickerEveryPage_data();
    void pickerEveryPage();
    void pickerChoice();
    void pickerBack();
    void pickerReloads_data();
    void pickerReloads();
    void pickerOrder_data();
    void pickerOrder();
    void musicScreenAfterReload();

private:
    // Turns a device folder and a bare song name into the host path of an .mp3 under the test
    // root. It creates nothing, so it also serves for naming a song that is meant to be absent.
    QString song(const QString &name, const QString &folder = QStringLiteral("/home/audio")) const;
    // The age is in seconds before now; 0 leaves the modification time as the file system set it.
    void writeSong(const QString &hostPath, qint64 age = 0);
    void setSong(bool on, const QString &file, const QString &name);
    QImageSettings *openPage();
    QImageBGMusicBrowser *openPicker();
    void key(QWidget *w, int k);
    void click(const char *button);
    QString shown() const;
    bool boxOn(const char *button) const;
    // A missing key yields an invalid value, which reads as false or as an empty string. Where
    // missing and false must be told apart, a test has to ask contains() as well.
    QVariant stored(const char *key) const { return Vela::settings()->value(QLatin1String(key)); }

    std::unique_ptr<TestRoot> m_root;
    std::unique_ptr<ImageStack> m_stack;
    // Guarded because this class never deletes the page itself: the pointer turns null when the
    // page is destroyed, instead of dangling into the next test.
    QPointer<QImageSettings> m_page;
};

void TestImageSettings::initTestCase()
{
    // The root comes first, since the settings file and every host path below are placed inside
    // it.
    m_root.reset(new TestRoot);
    QVERIFY(m_root->isValid());
    QVERIFY(m_root->writeFile("/home/settings/" + QCoreApplication::applicationName() + ".ini", "[setting]\n"));
    QVERIFY(registerPictureBundle());
    // A scale of 0 lets deferred steps run on the next turns of the event loop, which
    // pickerReloads() relies on when it takes a 0 ms timer as proof that nothing more will come.
    VelaTimeouts::setScale(0);
}

void TestImageSettings::init()
{
    // The card folder is removed as a whole, partition folder included, which is why mmc1p1 has to
    // be made again after the loop.
    for (const char *f : {"/home/audio", "/home/image", "/mnt/mmc"}) {
        QDir d(m_root->host(QLatin1String(f)));
        QVERIFY(d.removeRecursively());
        QVERIFY(QDir().mkpath(d.path()));
    }
    QVERIFY(QDir().mkpath(m_root->host("/mnt/mmc/mmc1p1")));
    QSettings *s = Vela::settings();
    // The keys are removed and not set to a default, because the "missing" rows of interval_data()
    // and pickerOrder_data() need them to be absent.
    for (const char *k : {"image/t_interval", "image/repeat/switcher", "image/bgmusic/switcher", "image/bgmusic/file",
                          "image/bgmusic/name", "music/sort_type"})
        s->remove(QLatin1String(k));
    // ImageState holds its values in static fields that outlive a test. Loading after the removal
    // replaces what the previous test left there; the flag on the next line is reset by hand for
    // the same reason.
    ImageState::loadSettings();
    ImageState::settingsShown = false;
    m_stack.reset(new ImageStack);
    m_stack->show();
}

// Runs after a failed test too, so a test that returned early still has its stack taken down
// before init() builds the next one.
void TestImageSettings::cleanup()
{
    m_stack.reset();
}

QString TestImageSettings::song(const QString &name, const QString &folder) const
{
    return m_root->host(folder + QLatin1Char('/') + name + QStringLiteral(".mp3"));
}

// The song is an empty file, which is enough for the library to list it under its file name. A
// QVERIFY that fails in here marks the test as failed but returns only from this helper, so the
// caller carries on.
void TestImageSettings::writeSong(const QString &hostPath, qint64 age)
{
    QVERIFY(QDir().mkpath(QFileInfo(hostPath).path()));
    QFile f(hostPath);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    if (age) {
        // setFileTime() needs an open file, hence the second opening. ReadWrite is used and
        // nothing is written, so the time set here is not replaced by a later write.
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(-age), QFileDevice::FileModificationTime));
    }
}

// Writes the three music keys and then reloads ImageState, so it has to be called before the page
// is opened for the page to start from these values.
void TestImageSettings::setSong(bool on, const QString &file, const QString &name)
{
    QSettings *s = Vela::settings();
    s->setValue("image/bgmusic/switcher", on);
    s->setValue("image/bgmusic/file", file);
    s->setValue("image/bgmusic/name", name);
    ImageState::loadSettings();
}

// The page is created without a parent and handed to the stack. The helpers click(), shown() and
// boxOn() look inside m_page and so need this call, or an assignment like the one in
// storageChanges(), beforehand.
QImageSettings *TestImageSettings::openPage()
{
    m_page = new QImageSettings(nullptr);
    m_stack->pushForm(m_page);
    return m_page;
}

// Needs an open page, whose slot is invoked by name. The result is null when no picker came to the
// top or when its list did not settle at nine rows within 20 seconds, so callers check it before
// use.
QImageBGMusicBrowser *TestImageSettings::openPicker()
{
    QMetaObject::invokeMethod(m_page, "handleSelectMusic");
    auto *picker = m_stack->topAs<QImageBGMusicBrowser>();
    if (picker) {
        // Nine rows of 75 pixels above the 85-pixel page bar.
        picker->resize(600, 9 * 75 + 85);
        // The layout may settle later than the resize, and every page number in the tests rests on
        // nine rows per page, so the helper waits for that count.
        auto *list = picker->findChild<QImageBGMusicWidget *>();
        if (!QTest::qWaitFor([list] { return list->rowsPerPage() == 9; }, 20000))
            return nullptr;
    }
    return picker;
}

// Sends the press straight to the widget, whichever widget has the focus, and returns once it has
// been handled. No release follows.
void TestImageSettings::key(QWidget *w, int k)
{
    QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
}

void TestImageSettings::click(const char *button)
{
    QTest::mouseClick(m_page->findChild<QPushButton *>(QLatin1String(button)), Qt::LeftButton);
}

QString TestImageSettings::shown() const
{
    return m_page->findChild<VelaLabel *>(QStringLiteral("fileName"))->text();
}

// Reads the state of a switch from the picture named in its style sheet, where "_hl" marks it as
// on. This checks what the user sees, apart from the value in the settings.
bool TestImageSettings::boxOn(const char *button) const
{
    return m_page->findChild<QPushButton *>(QLatin1String(button))->styleSheet().contains(QLatin1String("_hl"));
}

// Each row holds one text more than it has arrows, the first being the text at opening. The rows
// walk the steps 2, 3, 5 and 10 seconds; a missing value opens at 3, so "rrr" gives 3, 5, 10 and
// again 10 because the upper end holds.
void TestImageSettings::interval_data()
{
    QTest::addColumn<QVariant>("storedBefore");
    QTest::addColumn<QString>("arrows");   // r right, l left
    QTest::addColumn<QStringList>("texts");  // after opening, then after each arrow
    QTest::addColumn<int>("storedAfter");
    QTest::newRow("missing, right to the end")
        << QVariant() << "rrr" << QStringList{"3 secs", "5 secs", "10 secs", "10 secs"} << 10000;
    QTest::newRow("missing, left to the end") << QVariant() << "ll" << QStringList{"3 secs", "2 secs", "2 secs"} << 2000;
    QTest::newRow("10000 stays") << QVariant(10000) << "r" << QStringList{"10 secs", "10 secs"} << 10000;
    QTest::newRow("2000 stays") << QVariant(2000) << "l" << QStringList{"2 secs", "2 secs"} << 2000;
    // 7000 is not one of the steps. The page shows 3 secs for it and also steps from there: right
    // stores 5000 and left stores 2000, not the neighbours of 7000.
    QTest::newRow("7000 as 3 secs, right") << QVariant(7000) << "r" << QStringList{"3 secs", "5 secs"} << 5000;
    QTest::newRow("7000 as 3 secs, left") << QVariant(7000) << "l" << QStringList{"3 secs", "2 secs"} << 2000;
    QTest::newRow("5000 down and up") << QVariant(5000) << "llr" << QStringList{"5 secs", "3 secs", "2 secs", "3 secs"}
                                      << 3000;
}

void TestImageSettings::interval()
{
    QFETCH(QVariant, storedBefore);
    QFETCH(QString, arrows);
    QFETCH(QStringList, texts);
    QFETCH(int, storedAfter);
    // An invalid value stands for a missing key, and init() has already removed the key, so
    // nothing is written then.
    if (storedBefore.isValid())
        Vela::settings()->setValue("image/t_interval", storedBefore);
    // ImageState must take up the stored value before the page is built.
    ImageState::loadSettings();
    openPage();
    auto *label = m_page->findChild<QLabel *>(QStringLiteral("showIntervalBtn"));
    QStringList seen{label->text()};
    // The label is read after every click, so an arrow that skips a step and comes back to the
    // right end is still caught.
    for (QChar c : arrows) {
        click(c == QLatin1Char('r') ? "inIntervalBtn" : "deIntervalBtn");
        seen << label->text();
    }
    QCOMPARE(seen, texts);
    QCOMPARE(stored("image/t_interval").toInt(), storedAfter);
    // The running value must follow the file at once, without another loadSettings().
    QCOMPARE(ImageState::slideInterval, storedAfter);
}

void TestImageSettings::switches()
{
    const QString s = song(QStringLiteral("calm"));
    // The song has to exist, since opening the page forgets a song whose file is gone and "None"
    // would then stand in place of "calm".
    writeSong(s);
    setSong(false, s, QStringLiteral("calm"));
    openPage();
    QCOMPARE(m_stack->titles.last(), QStringLiteral("Slide show settings"));
    QVERIFY(m_stack->menu->isHidden());
    QCOMPARE(shown(), QStringLiteral("calm"));
    QVERIFY(!boxOn("repeatBtn"));
    QVERIFY(!boxOn("bgmusicBtn"));
    // Each click is checked in the picture and in the settings file. The second pair of clicks
    // further down shows that the switches also go back, and that false is stored.
    click("repeatBtn");
    QVERIFY(boxOn("repeatBtn"));
    QCOMPARE(stored("image/repeat/switcher").toBool(), true);
    QVERIFY(ImageState::repeatSwitcher);
    click("bgmusicBtn");
    QVERIFY(boxOn("bgmusicBtn"));
    QCOMPARE(stored("image/bgmusic/switcher").toBool(), true);
    click("repeatBtn");
    click("bgmusicBtn");
    QVERIFY(!boxOn("repeatBtn"));
    QVERIFY(!boxOn("bgmusicBtn"));
    QCOMPARE(stored("image/repeat/switcher").toBool(), false);
    QCOMPARE(stored("image/bgmusic/switcher").toBool(), false);
    // The page's texts and the song's name never read as markup.
    QCOMPARE(m_page->findChild<VelaLabel *>(QStringLiteral("fileName"))->textFormat(), Qt::PlainText);
}

void TestImageSettings::staleSongAtOpen_data()
{
    QTest::addColumn<bool>("on");
    QTest::addColumn<QString>("file");   // "song" an existing song, "gone" a deleted one, "" none
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("boxOn");
    QTest::addColumn<bool>("switchAfter");
    QTest::addColumn<bool>("fileKept");
    QTest::newRow("on, song there") << true << "song" << "calm" << true << true << true;
    QTest::newRow("off, song there") << false << "song" << "calm" << false << false << true;
    QTest::newRow("on, song deleted") << true << "gone" << "None" << false << false << false;
    // The song is forgotten even though the music was off, so the cleaning at open does not depend
    // on the switch.
    QTest::newRow("off, song deleted") << false << "gone" << "None" << false << false << false;
    QTest::newRow("on, no song") << true << "" << "None" << false << false << false;
    QTest::newRow("off, no song") << false << "" << "None" << false << false << false;
}

void TestImageSettings::staleSongAtOpen()
{
    QFETCH(bool, on);
    QFETCH(QString, file);
    QFETCH(QString, text);
    QFETCH(bool, boxOn);
    QFETCH(bool, switchAfter);
    QFETCH(bool, fileKept);
    // "song" and "gone" share one path and differ only in whether the file is written. init() has
    // emptied the folder, so for "gone" nothing lies there.
    const QString path = file.isEmpty() ? QString() : song(QStringLiteral("calm"));
    if (file == QLatin1String("song"))
        writeSong(path);
    setSong(on, path, file.isEmpty() ? QString() : QStringLiteral("calm"));
    openPage();
    QCOMPARE(shown(), text);
    // The fetched column boxOn hides the method of the same name, hence the explicit this.
    QCOMPARE(this->boxOn("bgmusicBtn"), boxOn);
    // Every opening writes the switch; a song that is not there is
    // forgotten in the file, with "None" as its name.
    QVERIFY(Vela::settings()->contains("image/bgmusic/switcher"));
    QCOMPARE(stored("image/bgmusic/switcher").toBool(), switchAfter);
    QCOMPARE(stored("image/bgmusic/file").toString(), fileKept ? path : QString());
    QCOMPARE(stored("image/bgmusic/name").toString(), fileKept ? QStringLiteral("calm") : QStringLiteral("None"));
    QCOMPARE(ImageState::bgmusicFile, fileKept ? path : QString());
}

// The outcome depends on the event and on where the song lies. A card song is forgotten when its
// card goes or when USB storage comes back, but not while USB storage is being taken; a song in
// internal storage survives the events tried here.
void TestImageSettings::storageChanges_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("event");   // "card in", "card out", "usb on", "usb off"
    QTest::addColumn<bool>("forgotten");
    QTest::newRow("card song, card removed") << "/mnt/mmc/mmc1p1/music" << "card out" << true;
    QTest::newRow("card song, card inserted") << "/mnt/mmc/mmc1p1/music" << "card in" << false;
    QTest::newRow("internal song, card removed") << "/home/audio" << "card out" << false;
    QTest::newRow("card song, USB storage taken") << "/mnt/mmc/mmc1p1" << "usb on" << false;
    // The file is still in place in this row, so it is forgotten because of its folder and not
    // because it is missing.
    QTest::newRow("card song, USB storage back") << "/mnt/mmc/mmc1p1" << "usb off" << true;
    // The folder lies under /mnt/mmc but outside mmc1p1, which shows that the rule covers the
    // whole storage root and not just the card's partition.
    QTest::newRow("storage root song, USB storage back") << "/mnt/mmc/other" << "usb off" << true;
    QTest::newRow("internal song, USB storage back") << "/home/audio" << "usb off" << false;
}

void TestImageSettings::storageChanges()
{
    QFETCH(QString, folder);
    QFETCH(QString, event);
    QFETCH(bool, forgotten);
    const QString path = song(QStringLiteral("calm"), folder);
    writeSong(path);
    setSong(true, path, QStringLiteral("calm"));
    // Opened by the image screen, which relays the changes while the page
    // is up and leaves the background music to it.
    auto *screen = new QImageBrowser;
    screen->setFormFlag(VelaForm::KeepFlag, true);
    m_stack->pushForm(screen);
    // The page is opened through the screen and not by openPage(), because the relay is steered by
    // ImageState::settingsShown, which is checked below.
    QMetaObject::invokeMethod(screen, "showSettings");
    m_page = m_stack->topAs<QImageSettings>();
    QVERIFY(m_page);
    QVERIFY(ImageState::settingsShown);
    QVERIFY(boxOn("bgmusicBtn"));
    // The card song is taken away together with its card.
    if (forgotten && event.startsWith(QLatin1String("card")))
        QVERIFY(QFile::remove(path));
    // The handlers of the screen are called directly, so a change on the page can only have come
    // by way of the screen.
    if (event == QLatin1String("card in") || event == QLatin1String("card out"))
        screen->handleMmcChanged(event == QLatin1String("card in"));
    else
        screen->handleUsbMountStateChanged(event == QLatin1String("usb on"));
    QCOMPARE(shown(), forgotten ? QStringLiteral("None") : QStringLiteral("calm"));
    QCOMPARE(boxOn("bgmusicBtn"), !forgotten);
    QCOMPARE(stored("image/bgmusic/switcher").toBool(), !forgotten);
    QCOMPARE(stored("image/bgmusic/file").toString(), forgotten ? QString() : path);
    QCOMPARE(stored("image/bgmusic/name").toString(), forgotten ? QStringLiteral("None") : QStringLiteral("calm"));
    if (forgotten) {
        // The same song back with its card stays forgotten.
        writeSong(path);
        screen->handleMmcChanged(true);
        QCOMPARE(shown(), QStringLiteral("None"));
        QCOMPARE(stored("image/bgmusic/file").toString(), QString());
    }
}

// Covers both ways the relay can end, with Back and with the page simply taken off the stack. In
// either case settingsShown has to fall back to false.
void TestImageSettings::relayEndsWithBack()
{
    const QString path = song(QStringLiteral("calm"), QStringLiteral("/mnt/mmc/mmc1p1"));
    writeSong(path);
    setSong(true, path, QStringLiteral("calm"));
    auto *screen = new QImageBrowser;
    screen->setFormFlag(VelaForm::KeepFlag, true);
    m_stack->pushForm(screen);
    QMetaObject::invokeMethod(screen, "showSettings");
    QVERIFY(m_stack->topAs<QImageSettings>());
    key(m_stack->top(), Qt::Key_Back);
    QCOMPARE(m_stack->top(), screen);
    QVERIFY(!ImageState::settingsShown);
    QCOMPARE(m_stack->popped, QStringList{"QImageSettings"});
    // The screen handles the card itself again.
    QVERIFY(QFile::remove(path));
    // With no page up, the settings can only be cleaned by the screen. The file was removed just
    // before, so the switch goes off and the name becomes "None".
    screen->handleMmcChanged(false);
    QCOMPARE(stored("image/bgmusic/switcher").toBool(), false);
    QCOMPARE(stored("image/bgmusic/name").toString(), QStringLiteral("None"));
    // A page that leaves without Back (the stack replaced) does not leave
    // the screen relaying to nobody.
    QMetaObject::invokeMethod(screen, "showSettings");
    QVERIFY(ImageState::settingsShown);
    // Pops the page without a key press, so the flag has to be cleared by the leaving of the page
    // itself and not by its key handling.
    m_stack->popForm(m_stack->top());
    QVERIFY(!ImageState::settingsShown);
}

void TestImageSettings::pickerPages()
{
    // Twenty songs at nine per page make three pages: rows 0 to 8, 9 to 17 and 18 to 19. The
    // numbers are padded to two digits so that the order by name is also the order by number, with
    // s02 before s10.
    for (int i = 0; i < 20; ++i)
        writeSong(song(QStringLiteral("s%1").arg(i, 2, 10, QLatin1Char('0'))));
    openPage();
    QImageBGMusicBrowser *picker = openPicker();
    QVERIFY(picker);
    QCOMPARE(m_stack->titles.last(), QStringLiteral("Background Music Selection"));
    QVERIFY(m_stack->menu->isHidden());
    auto *list = picker->findChild<QImageBGMusicWidget *>();
    auto *pages = picker->findChild<VelaPageSlider *>();
    // The spies are attached after the first page has been laid out, so they count only what the
    // keys cause.
    QSignalSpy page(list, &QImageBGMusicWidget::setPage);
    QSignalSpy bar(list, &QImageBGMusicWidget::setScrollBar);
    QCOMPARE(pages->text(), QStringLiteral("1 of 3"));
    key(picker, Qt::Key_PageUp);   // first page: nothing asked, nothing sent
    QCOMPARE(page.count(), 0);
    QCOMPARE(bar.count(), 0);
    key(picker, Qt::Key_PageDown);
    QCOMPARE(page.last(), QVariantList({1, 3}));
    // The three values are the first row of the stretch, its length and the number of rows.
    QCOMPARE(bar.last(), QVariantList({9, 9, 20}));
    QCOMPARE(list->listView()->indexAt(QPoint(5, 5)).row(), 9);
    key(picker, Qt::Key_PageDown);
    QCOMPARE(page.last(), QVariantList({2, 3}));
    // The indicator's stretch ends at the last row: rows 11 to 19.
    QCOMPARE(bar.last(), QVariantList({11, 9, 20}));
    QCOMPARE(pages->text(), QStringLiteral("3 of 3"));
    // The list itself starts at row 18 while the indicator starts at 11, since 11 + 9 = 20. The
    // two must not be taken for the same number.
    QCOMPARE(list->topRow(), 18);
    // Rows are 75 pixels high, so y = 5 falls into the first row on screen and y = 80 into the
    // second.
    QCOMPARE(list->listView()->indexAt(QPoint(5, 5)).row(), 18);
    QCOMPARE(list->listView()->indexAt(QPoint(5, 80)).row(), 19);
    const int sent = page.count();
    key(picker, Qt::Key_PageDown);   // last page: nothing sent
    QCOMPARE(page.count(), sent);
    key(picker, Qt::Key_PageUp);
    QCOMPARE(page.last(), QVariantList({1, 3}));
    // The indicator steps back by a page from its own start, 11 - 9 = 2, although the list now
    // begins at row 9. Only the list returns to an exact page boundary.
    QCOMPARE(bar.last(), QVariantList({2, 9, 20}));
    QCOMPARE(list->topRow(), 9);
    QCOMPARE(list->listView()->indexAt(QPoint(5, 5)).row(), 9);
}

// Every page of the picker's list at counts around the page boundaries, a
// tap on rows of each page and a resize on each.
void TestImageSettings::pickerEveryPage_data()
{
    QTest::addColumn<int>("rows");
    for (int rows : pagedListCounts(4))
        QTest::addRow("%d", rows) << rows;
}

void TestImageSettings::pickerEveryPage()
{
    QFETCH(int, rows);
    for (int i = 0; i < rows; ++i)
        writeSong(song(QStringLiteral("s%1").arg(i, 2, 10, QLatin1Char('0'))));
    // The list stands alone here, because the picker form goes away after a choice and this test
    // taps many rows in turn.
    QImageBGMusicWidget list;
    // Four rows of 75 pixels and 25 pixels left over, too few for a fifth row.
    list.resize(600, 4 * 75 + 25);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    // Unlike in pickerPages(), the spies come before the loading, so the page sent for the first
    // page is recorded too.
    QSignalSpy page(&list, &QImageBGMusicWidget::setPage);
    QSignalSpy chosen(&list, &QImageBGMusicWidget::musicSelected);
    list.loadModel();
    QCOMPARE(list.rowCount(), rows);

    PagedListWalk w;
    w.follow(&list, &QImageBGMusicWidget::rowsPerPage);
    w.view = list.listView();
    w.rows = rows;
    w.rowHeight = 75;
    w.labelFrom(&page);
    // Turns the signal back into a row number for the walk: the second argument is the song's
    // name, and "s07" gives 7. A name that does not start with "s" gives -2, which matches no row.
    w.tapsTold(&chosen, [](const QList<QVariant> &told) {
        const QString name = told.at(1).toString();
        return name.startsWith(QLatin1Char('s')) ? name.mid(1).toInt() : -2;
    });
    w.walk(4);
}

void TestImageSettings::pickerChoice()
{
    // The first name carries markup that has to stay visible as text. The second has a dot inside,
    // so just the last suffix may be cut off: "b.side.mp3" becomes "b.side" and not "b".
    writeSong(song(QStringLiteral("a <b>bold tune")));
    writeSong(song(QStringLiteral("b.side")));
    openPage();
    QImageBGMusicBrowser *picker = openPicker();
    QVERIFY(picker);
    QSignalSpy chosen(picker, &QImageBGMusicBrowser::musicSelected);
    // The picker destroys itself after the choice, some time after the signal. The guarded pointer
    // lets the test wait for that without touching a dead object.
    QPointer<QImageBGMusicBrowser> alive(picker);
    auto *view = picker->findChild<QImageBGMusicWidget *>()->listView();
    // The row widget shows the name as it is.
    auto *row = qobject_cast<QImageBGMusicItem *>(static_cast<VelaItemDelegate *>(view->itemDelegate())->itemWidget());
    QVERIFY(row);
    QCOMPARE(row->findChild<VelaLabel *>(QStringLiteral("title"))->textFormat(), Qt::PlainText);
    const QRect second = view->visualRect(view->model()->index(1, 0));
    // The press alone makes the choice; no release is sent. Row 1 is "b.side", because the list is
    // sorted by name.
    QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, second.center());
    QCOMPARE(chosen.count(), 1);
    QCOMPARE(chosen.first(), QVariantList({song(QStringLiteral("b.side")), QStringLiteral("b.side")}));
    QTRY_VERIFY(!alive);
    QCOMPARE(m_stack->top(), m_page.data());
    QCOMPARE(shown(), QStringLiteral("b.side"));
    QCOMPARE(stored("image/bgmusic/file").toString(), song(QStringLiteral("b.side")));
    QCOMPARE(stored("image/bgmusic/name").toString(), QStringLiteral("b.side"));
    // Choosing a song does not switch the music on.
    QVERIFY(!boxOn("bgmusicBtn"));
    // The key was removed by init() and has stayed absent or false, both of which read as false.
    QCOMPARE(stored("image/bgmusic/switcher").toBool(), false);
    QCOMPARE(m_stack->titles.last(), QStringLiteral("Slide show settings"));
    QVERIFY(m_stack->menu->isHidden());
}

void TestImageSettings::pickerBack()
{
    writeSong(song(QStringLiteral("a")));
    setSong(false, QString(), QString());
    openPage();
    QImageBGMusicBrowser *picker = openPicker();
    QVERIFY(picker);
    QSignalSpy chosen(picker, &QImageBGMusicBrowser::musicSelected);
    // Back must leave without reporting a song, even though one is on offer, and the page must
    // keep "None".
    key(picker, Qt::Key_Back);
    QCOMPARE(chosen.count(), 0);
    QCOMPARE(m_stack->top(), m_page.data());
    QCOMPARE(shown(), QStringLiteral("None"));
    QCOMPARE(stored("image/bgmusic/file").toString(), QString());
}

void TestImageSettings::pickerReloads_data()
{
    QTest::addColumn<QString>("event");
    QTest::addColumn<bool>("reloaded");
    QTest::newRow("card inserted") << "card in" << true;
    QTest::newRow("card removed") << "card out" << true;
    QTest::newRow("USB storage taken") << "usb on" << false;
    QTest::newRow("USB storage back") << "usb off" << true;
}

void TestImageSettings::pickerReloads()
{
    QFETCH(QString, event);
    QFETCH(bool, reloaded);
    // Twelve songs make a page of nine and one of three, so page two starts at row 9. A reload can
    // then be recognised by the return to row 0.
    for (int i = 0; i < 12; ++i)
        writeSong(song(QStringLiteral("s%1").arg(i, 2, 10, QLatin1Char('0'))));
    openPage();
    QImageBGMusicBrowser *picker = openPicker();
    QVERIFY(picker);
    auto *list = picker->findChild<QImageBGMusicWidget *>();
    key(picker, Qt::Key_PageDown);
    QCOMPARE(list->topRow(), 9);
    // Written before the event and without telling the picker, so the thirteenth row can only
    // appear through a reload.
    writeSong(song(QStringLiteral("new"), QStringLiteral("/mnt/mmc/mmc1p1")));
    QSignalSpy page(list, &QImageBGMusicWidget::setPage);
    // The device's own signals are emitted here, so the test also covers the picker's connection
    // to them.
    if (event.startsWith(QLatin1String("card")))
        emit Vela::device()->mmcChanged(event == QLatin1String("card in"));
    else
        emit Vela::device()->usbMountStateChanged(event == QLatin1String("usb on"));
    if (reloaded) {
        // Back on page one with what the storage holds now.
        QTRY_COMPARE(list->rowCount(), 13);
        QCOMPARE(list->topRow(), 0);
        // Thirteen rows at nine per page give two pages, and the list reports the first of them.
        QCOMPARE(page.last(), QVariantList({0, 2}));
    } else {
        // Nothing follows later either: the deferred step has run when a
        // later 0 ms step runs.
        bool later = false;
        QTimer::singleShot(0, this, [&later] { later = true; });
        QTRY_VERIFY(later);
        // The disk holds thirteen songs by now; still showing twelve proves that the list was not
        // read again.
        QCOMPARE(list->rowCount(), 12);
        QCOMPARE(list->topRow(), 9);
        QCOMPARE(page.count(), 0);
    }
}

void TestImageSettings::pickerOrder_data()
{
    QTest::addColumn<QVariant>("sortType");
    QTest::addColumn<QStringList>("order");
    // Oldest first: a, c, b.
    QTest::newRow("missing: by name, as the music screen") << QVariant() << QStringList{"a", "b", "c"};
    QTest::newRow("by name") << QVariant(1) << QStringList{"a", "b", "c"};
    QTest::newRow("by time") << QVariant(0) << QStringList{"a", "c", "b"};
}

void TestImageSettings::pickerOrder()
{
    QFETCH(QVariant, sortType);
    QFETCH(QStringList, order);
    // The ages lie 100 seconds apart so that no two times are equal, and the order by time (a, c,
    // b) differs from the order by name (a, b, c).
    writeSong(song(QStringLiteral("a")), 300);
    writeSong(song(QStringLiteral("c")), 200);
    writeSong(song(QStringLiteral("b")), 100);
    if (sortType.isValid())
        Vela::settings()->setValue("music/sort_type", sortType);
    openPage();
    QImageBGMusicBrowser *picker = openPicker();
    QVERIFY(picker);
    // The order is read from the shared model. The last check, that the picker's view uses this
    // very model, makes it count for what is on screen.
    QMusicModel *model = QMusicModel::getInstance();
    QStringList names;
    for (int row = 0; row < model->rowCount(); ++row)
        names << model->getName(row);
    QCOMPARE(names, order);
    QCOMPARE(picker->findChild<QImageBGMusicWidget *>()->listView()->model(), model);
}

// The picker and the music screen share one song model. A reload by the picker while the music
// screen is hidden must not leave that screen with the old count or the old play list.
void TestImageSettings::musicScreenAfterReload()
{
    for (const char *n : {"a", "b", "c", "d", "e"})
        writeSong(song(QLatin1String(n)));
    auto *music = new QMusicBrowser;
    // The flag keeps the form alive when it is popped. The test pushes it a second time and
    // therefore has to delete it itself at the end.
    music->setFormFlag(VelaForm::KeepFlag, true);
    m_stack->pushForm(music);
    QCOMPARE(QMusicList::songCount(), 5);
    m_stack->popForm(music);
    // Two songs go while the music screen is hidden; the picker's reload
    // finds three.
    QVERIFY(QFile::remove(song(QStringLiteral("d"))));
    QVERIFY(QFile::remove(song(QStringLiteral("e"))));
    openPage();
    QImageBGMusicBrowser *picker = openPicker();
    QVERIFY(picker);
    QCOMPARE(picker->findChild<QImageBGMusicWidget *>()->rowCount(), 3);
    key(picker, Qt::Key_Back);
    // The settings page is cleared away before the music screen comes back, so the screen is
    // activated afresh and has to take up the three remaining songs.
    m_stack->clearForms();
    m_stack->pushForm(music);
    QCOMPARE(QMusicList::songCount(), 3);
    QCOMPARE(music->findChild<QMusicList *>()->getPlayList().size(), 3);
    // Popped before the delete, so the stack does not keep a pointer to a deleted form.
    m_stack->popForm(music);
    delete music;
}

QTEST_MAIN(TestImageSettings)
#include "tst_imagesettings.moc"
