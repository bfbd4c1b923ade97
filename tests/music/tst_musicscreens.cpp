// The music screens over a generated library and the fake decoder: list
// paging and playing marks, the player pop-up, the music screen's taps,
// sorting, sleep, card and USB handling, the search results, the sort
// pop-up and menu, and the song information screen.
#include "music/qmusicitem.h"
#include "music/qmusiclist.h"
#include "music/qmusicmenu.h"
#include "music/qmusicplayer.h"
#include "music/qmusicscreens.h"
#include "music/qmusicsearch.h"
#include "music/qmusicsonginfo.h"
#include "music/qmusicsortwidget.h"
#include "services/qmusicutil.h"
#include "device/vela.h"
#include "mp3fixtures.h"
#include "pagedlistwalk.h"
#include "testroot.h"
#include "widgets/velaformmanager.h"
#include "widgets/velalabel.h"
#include "widgets/velalistview.h"
#include "widgets/velapageslider.h"
#include "widgets/velatimeouts.h"
#include "widgets/velatitlebar.h"

#include <QDir>
#include <QListView>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStringListModel>
#include <QScopeGuard>
#include <QtTest>

using namespace Mp3Fixtures;

namespace {

// A small form manager for the tests. The last form on the stack is the active one: pushing
// deactivates the form below, popping activates it again. Titles are recorded, and requests the
// tests do not need are ignored.
class Manager : public VelaFormManager
{
public:
    Manager()
    {
        resize(600, 800);
        title = new VelaTitleBar(this);
        menu = new QWidget(this);
    }
    ~Manager() override
    {
        // The forms are child widgets and are deleted by the base destructor, after the stack and
        // the titles are gone. Cutting the link first keeps them from calling back into a
        // half-destroyed manager.
        for (VelaForm *f : qAsConst(stack))
            f->setFormManager(nullptr);
    }
    QWidget *menuBar() override { return menu; }
    VelaTitleBar *titleBar() override { return title; }
    void pushForm(VelaForm *form) override
    {
        // The old top is told before the new form is added, so two forms are not active at once.
        if (!stack.isEmpty())
            stack.last()->deactivateForm();
        // The manager is set before activateForm, because a form may reach for its title bar or
        // menu there.
        form->setFormManager(this);
        form->setParent(this);
        form->resize(600, 800);
        stack << form;
        form->show();
        form->activateForm();
        form->setFocus();
    }
    void popForm(VelaForm *form) override
    {
        // Popping a form that is not on the stack does nothing, so a second pop of the same form
        // is harmless.
        if (!form || !stack.removeOne(form))
            return;
        form->deactivateForm();
        form->setFormManager(nullptr);
        // A kept form is hidden and can be pushed again. Others are deleted later, from the event
        // loop, since a form may ask to be popped from inside its own key handler; that is why the
        // tests wait for their guards to clear.
        if (form->formFlags() & VelaForm::KeepFlag)
            form->hide();
        else
            form->deleteLater();
        if (!stack.isEmpty()) {
            stack.last()->activateForm();
            stack.last()->setFocus();
        }
    }
    void clearForms() override {}
    void updateTitleIcon(const QString &) override {}
    // songInfo reads the last recorded title.
    void updateTitle(const QString &t) override { titles << t; }
    void openUrl(const QString &, const QString &) override {}
    void home() override {}
    VelaForm *top() const { return stack.isEmpty() ? nullptr : stack.last(); }

    QList<VelaForm *> stack;
    QStringList titles;
    VelaTitleBar *title;
    QWidget *menu;
};

} // namespace

// Drives the music screens as a user would, with clicks, keys and direct calls, and checks the
// playback service, the shared song model and the widgets against each other. Each test gets a new
// manager from init and usually a browser from makeLibrary. The service and the settings live
// through the whole run, so init and cleanup must put back whatever a test changed.
class TestMusicScreens : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void listPaging();
    void listEveryPage_data();
    void listEveryPage();
    void listMarks();
    void pressOnRow();
    void player_data();
    void player();
    void playerSaysNothingPlays();
    void titleEdge_data();
    void titleEdge();
    void screenTaps();
    void sortKeepsPlaying();
    void deviceEvents_data();
    void deviceEvents();
    void menuButton_data();
    void menuButton();
    void openFromFileManager();
    void keywordDialogOverMenuBar();
    void search_data();
    void search();
    void searchPageShowsAllRows();
    void searchEveryPage_data();
    void searchEveryPage();
    void searchPlaysByPath();
    void searchClosesOnDeviceChanges_data();
    void searchClosesOnDeviceChanges();
    void sortPopup_data();
    void sortPopup();
    void menuHidesFirst();
    void songInfo_data();
    void songInfo();
    void plainText();

private:
    void makeLibrary(const QStringList &names, const QString &folder = "/home/audio");
    QString song(const QString &name, const QString &folder = "/home/audio") const
    {
        return m_root.host(folder + "/" + name + ".mp3");
    }

    TestRoot m_root;
    // Made by init and deleted by cleanup. The browser becomes its child when pushed, so it goes
    // with it.
    Manager *m_manager = nullptr;
    QMusicBrowser *m_browser = nullptr;
    QMusicUtil *m_util = nullptr;
};

void TestMusicScreens::initTestCase()
{
    QVERIFY(registerPictureBundle());
    QVERIFY(m_root.writeFile("/home/settings/" + QCoreApplication::applicationName() + ".ini", "[setting]\n"));
    QVERIFY(QDir().mkpath(m_root.host("/home/audio")));
    QVERIFY(QDir().mkpath(m_root.host("/mnt/mmc/mmc1p1")));
    m_root.addNode("/dev/audio_cmd", {"7 0"});
    m_root.addProgram("/vexa/bin/amixer");
    // The fake decoder sleeps, so a song stays "playing" for up to a minute, long enough for a
    // test to act on it.
    m_root.addProgram("/usr/local/astrel/bin/madplay", "exec sleep 60");
    // Replaces the pause after a mixer call with nothing, so the tests do not wait for it.
    QMusicUtil::environment().pauseAfterMixer = [] {};
    VelaTimeouts::setScale(1);
    m_util = QMusicUtil::getInstance();
}

void TestMusicScreens::init()
{
    // 1 sorts by name. It is stored again before each test because listPaging, sortKeepsPlaying
    // and sortPopup leave or store other values.
    Vela::settings()->setValue("music/sort_type", 1);
    Vela::settings()->remove("setting/menukey");
    m_manager = new Manager;
    m_manager->show();
}

void TestMusicScreens::cleanup()
{
    // Playback is stopped while the browser still exists. The modes are reset as well, since the
    // service carries them into the next test; screenTaps counts on repeat starting at 0.
    m_util->stop();
    m_util->setRepeat(0);
    m_util->setShuffle(false);
    m_util->setPlayAll(false);
    // Deletes the browser and the other forms still parented to the manager; the pointers are
    // cleared so no stale one is left.
    delete m_manager;
    m_manager = nullptr;
    m_browser = nullptr;
    // The songs go with their folders, which are then made again empty, so song counts and rows
    // start afresh.
    QDir(m_root.host("/home/audio")).removeRecursively();
    QDir(m_root.host("/mnt/mmc/mmc1p1")).removeRecursively();
    QDir().mkpath(m_root.host("/home/audio"));
    QDir().mkpath(m_root.host("/mnt/mmc/mmc1p1"));
}

// Writes the songs first and opens the browser after, which then lists them. Songs already in the
// folders are listed too, so an empty list of names just opens the browser.
void TestMusicScreens::makeLibrary(const QStringList &names, const QString &folder)
{
    for (const QString &n : names)
        QVERIFY(write(song(n, folder), QByteArray(), 1));
    m_browser = new QMusicBrowser;
    // Keeps m_browser valid after a pop; openFromFileManager pops it and pushes it again.
    m_browser->setFormFlag(VelaForm::KeepFlag, true);
    m_manager->pushForm(m_browser);
    m_browser->resize(600, 668);
    // 340 pixels hold exactly four rows of 85.
    m_browser->list()->resize(600, 340);
}

// Two digits with a leading zero make name order the same as number order: s00, s01 up to s09,
// then s10.
static QStringList numbered(int n)
{
    QStringList out;
    for (int i = 0; i < n; ++i)
        out << QStringLiteral("s%1").arg(i, 2, 10, QLatin1Char('0'));
    return out;
}

void TestMusicScreens::listPaging()
{
    makeLibrary(numbered(10));
    QMusicList *list = m_browser->list();
    // Ten songs at four a page make three pages, starting at rows 0, 4 and 8.
    QCOMPARE(list->rowsPerPage(), 4);
    QSignalSpy page(list, &QMusicList::setPage);
    list->nextPage();
    list->nextPage();
    // The signal carries the page, counted from 0, and the number of pages.
    QCOMPARE(page.last(), QVariantList({2, 3}));
    list->nextPage();   // the last page stays and reports again
    QCOMPARE(page.last(), QVariantList({2, 3}));
    QCOMPARE(list->topRow(), 8);
    list->gotoPage(0);
    // Going back from the first page stays there and still reports.
    list->prePage();
    QCOMPARE(page.last(), QVariantList({0, 3}));
    // Row 5 lies on page 1, which starts at row 4: the list moves by whole pages, not to the row
    // itself.
    list->gotoRow(5);
    QCOMPARE(list->topRow(), 4);
    // Without this the minimum height could keep the list from shrinking.
    list->setMinimumHeight(0);
    // At three rows a page the ten songs need four pages; page 1 now starts at row 3.
    list->resize(600, 3 * 85);
    QCOMPARE(list->rowsPerPage(), 3);
    // The same page, shown from its first row.
    QCOMPARE(page.last(), QVariantList({1, 4}));
    QCOMPARE(list->topRow(), 3);
    // No page past the last.
    list->gotoPage(9);
    // Page 9 is held to page 3, where row 9 stands alone.
    QCOMPARE(page.last(), QVariantList({3, 4}));
    QCOMPARE(list->topRow(), 9);
    // Sorting by time stores 0 and keeps the page.
    list->gotoPage(1);
    list->sortSelected(0);
    QCOMPARE(Vela::settings()->value("music/sort_type").toInt(), 0);
    QCOMPARE(list->topRow(), 3);
    // A list lower than a row still has one row a page.
    list->resize(600, 20);
    QCOMPARE(list->rowsPerPage(), 1);
    list->nextPage();
    // One row a page turns ten songs into ten pages.
    QCOMPARE(page.last().at(1).toInt(), 10);
}

// Every page of the song list at counts around the page boundaries, a tap
// on rows of each page and a resize on each.
void TestMusicScreens::listEveryPage_data()
{
    QTest::addColumn<int>("rows");
    for (int rows : pagedListCounts(4))
        QTest::addRow("%d", rows) << rows;
}

void TestMusicScreens::listEveryPage()
{
    QFETCH(int, rows);
    makeLibrary(numbered(rows));
    QMusicList *list = m_browser->list();
    QTRY_COMPARE(QMusicList::songCount(), rows);
    QVERIFY(QTest::qWaitForWindowExposed(m_manager));
    // The rows' taps are told, not played.
    disconnect(list, &QMusicList::selectedSignal, nullptr, nullptr);
    QSignalSpy page(list, &QMusicList::setPage);
    // Attached after the disconnect, which cuts every receiver of the signal and would have cut
    // this spy too.
    QSignalSpy selected(list, &QMusicList::selectedSignal);
    list->setMinimumHeight(0);
    list->resetUi();

    PagedListWalk w;
    w.follow(list, &QMusicList::rowsPerPage);
    w.view = list->view();
    w.rows = rows;
    w.rowHeight = 85;
    w.labelFrom(&page);
    // The signal's first value is the tapped row.
    w.tapsTold(&selected, [](const QList<QVariant> &told) { return told.at(0).toInt(); });
    w.walk(4);
}

void TestMusicScreens::listMarks()
{
    makeLibrary(numbered(6));
    QMusicList *list = m_browser->list();
    QMusicModel *model = QMusicModel::getInstance();
    // iconUpdate is both a signal with a bool and a call with two rows, so the overload has to be
    // named.
    QSignalSpy icon(list, QOverload<bool>::of(&QMusicList::iconUpdate));
    // Stopped or paused: an update changes no mark.
    list->iconUpdate(0, 2);
    QVERIFY(!model->recordAt(2).playing);
    // A click on a stopped row starts it and sets its mark.
    m_browser->handleListClick(2);
    QVERIFY(model->recordAt(2).playing);
    m_util->pause();
    // While paused, the mark stays on row 2 and does not move to row 3.
    list->iconUpdate(2, 3);
    QVERIFY(model->recordAt(2).playing);
    QVERIFY(!model->recordAt(3).playing);
    // Resume marks the current row and reports it.
    icon.clear();
    m_util->resume();
    QVERIFY(model->recordAt(2).playing);
    QCOMPARE(icon.count(), 1);
    QCOMPARE(icon.last().at(0).toBool(), true);
    // Stop with nothing marked still writes the row and reports false.
    list->clearPlayingMarks();
    icon.clear();
    // The false report comes even though the marks were already cleared.
    list->stopUpdate();
    QVERIFY(!model->recordAt(2).playing);
    QCOMPARE(icon.count(), 1);
    QCOMPARE(icon.last().at(0).toBool(), false);
}

void TestMusicScreens::pressOnRow()
{
    makeLibrary(numbered(6));
    QMusicList *list = m_browser->list();
    QVERIFY(QTest::qWaitForWindowExposed(m_manager));
    QSignalSpy selected(list, &QMusicList::selectedSignal);
    QWidget *viewport = list->view()->viewport();
    // Row 1 covers y 85 to 169. The points lie near its left end, in its middle and near its lower
    // right corner, so the whole width has to react.
    for (const QPoint &p : {QPoint(30, 85 + 40), QPoint(300, 85 + 20), QPoint(590, 85 + 80)}) {
        selected.clear();
        QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, p);
        QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, p);
        // Press and release together must tell the row once, not twice.
        QCOMPARE(selected.count(), 1);
        QCOMPARE(selected.first().at(0).toInt(), 1);
    }
    m_util->stop();
}

void TestMusicScreens::player_data()
{
    QTest::addColumn<QString>("before");   // "", "play", "pause"
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("index");
    // In the state column 0 is stopped and 1 is playing. Except in this row, the song on row 1 was
    // chosen first, so forward leads to 2 and backward to 0.
    QTest::newRow("stopped, empty title: play starts nothing") << "" << "playBtn" << 0 << 0;
    QTest::newRow("forward while paused plays the next") << "pause" << "forwardBtn" << 1 << 2;
    // The index moves on although nothing is started.
    QTest::newRow("forward while stopped moves only") << "stopped" << "forwardBtn" << 0 << 2;
    QTest::newRow("backward while playing") << "play" << "backwardBtn" << 1 << 0;
    QTest::newRow("play while paused resumes") << "pause" << "playBtn" << 1 << 1;
    QTest::newRow("stop") << "play" << "stopBtn" << 0 << 1;
}

void TestMusicScreens::player()
{
    QFETCH(QString, before);
    QFETCH(QString, button);
    makeLibrary(numbered(4));
    QMusicPlayer *player = m_browser->player();
    if (before.isEmpty()) {
        // With an empty title the play button has no song to start.
        player->updateInfo(QString());   // no song chosen
    } else {
        m_browser->handleListClick(1);
        if (before == "pause")
            m_util->pause();
        if (before == "stopped")
            m_util->stop();
    }
    QVERIFY(before.isEmpty() == player->title().isEmpty());
    player->findChild<QPushButton *>(button)->click();
    QTEST(m_util->getState(), "state");
    QTEST(m_util->getIndex(), "index");
    // The icon is shown while paused too, not just while playing.
    QCOMPARE(player->playingIconShown(), m_util->getState() != 0);
    if (m_util->getState() == 1)
        QCOMPARE(player->title(), QString("s%1").arg(m_util->getIndex(), 2, 10, QLatin1Char('0')));
}

void TestMusicScreens::playerSaysNothingPlays()
{
    makeLibrary(numbered(4));
    // Every song ends at once as Debian's madplay ends a damaged one.
    m_root.addProgram("/usr/local/astrel/bin/madplay",
                      "echo '0 frames decoded (0:00:00.0), 0.0 dB peak amplitude, 0 clipped samples' >&2");
    // Puts the sleeping decoder back even when a check below returns early; later tests need songs
    // that last.
    auto restore = qScopeGuard([this] { m_root.addProgram("/usr/local/astrel/bin/madplay", "exec sleep 60"); });
    QMusicPlayer *player = m_browser->player();
    // Even with a repeat mode on, playback has to end instead of going round the failing songs for
    // good.
    m_util->setRepeat(2);
    m_browser->handleListClick(1);
    // The stopped state alone would not show that a song was tried, so a decoder run must be in
    // the log as well.
    QTRY_VERIFY_WITH_TIMEOUT(m_util->getState() == 0 && !m_root.programLog().filter("madplay").isEmpty(), 30000);
    QTRY_COMPARE(player->title(), QStringLiteral("None of these songs can be played"));
    QVERIFY(!player->playingIconShown());
    m_util->setRepeat(0);
}

void TestMusicScreens::titleEdge_data()
{
    QTest::addColumn<int>("dx");
    QTest::addColumn<int>("dy");
    QTest::addColumn<int>("opened");
    // The offsets count from the title's top left corner. A press exactly on the left or top edge
    // does not count as inside, one 10 pixels in does.
    QTest::newRow("left edge") << 0 << 10 << 0;
    QTest::newRow("top edge") << 10 << 0 << 0;
    QTest::newRow("inside") << 10 << 10 << 1;
}

void TestMusicScreens::titleEdge()
{
    QFETCH(int, dx);
    QFETCH(int, dy);
    makeLibrary(numbered(2));
    QMusicPlayer *player = m_browser->player();
    QSignalSpy info(player, &QMusicPlayer::openInfo);
    const QRect r = player->findChild<QWidget *>("displayBtn")->geometry();
    // The press goes to the player and not to the title label, so the player itself decides
    // whether the point hits the title.
    QTest::mousePress(player, Qt::LeftButton, Qt::NoModifier, r.topLeft() + QPoint(dx, dy));
    QTEST(int(info.count()), "opened");
}

void TestMusicScreens::screenTaps()
{
    makeLibrary(numbered(4));
    m_browser->handleListClick(2);
    QCOMPARE(m_util->getState(), 1);
    m_browser->handleListClick(2);   // the playing row: stop
    QCOMPARE(m_util->getState(), 0);
    // With the log emptied, the first madplay line is the run started by the next click.
    m_root.writeFile("/var/log/programs.log", QByteArray());
    m_browser->handleListClick(2);   // again: from the start
    QCOMPARE(m_util->getState(), 1);
    // value(0) gives an empty string while nothing is logged yet, so the check can be repeated
    // until the decoder has started.
    QTRY_VERIFY(m_root.programLog().filter("madplay").value(0).endsWith("--sample-rate=48000 " + song("s02")));
    m_util->pause();
    m_root.writeFile("/var/log/programs.log", QByteArray());
    m_browser->handleListClick(2);   // a paused row resumes
    QCOMPARE(m_util->getState(), 1);
    // The start option shows that the song went on from its place and not from the beginning.
    QTRY_VERIFY(m_root.programLog().filter("madplay").value(0).contains("--start="));
    // Repeat presses cycle 0, 1, 2, 0.
    QPushButton *repeat = m_browser->player()->findChild<QPushButton *>("repeatBtn");
    QList<int> modes;
    for (int i = 0; i < 4; ++i) {
        repeat->click();
        modes << m_util->getRepeat();
    }
    // Cleanup leaves repeat at 0, so four presses give 1, 2, 0, 1.
    QCOMPARE(modes, QList<int>({1, 2, 0, 1}));
    // Volume off swaps its picture before the mute changes.
    QPushButton *volOff = m_browser->player()->findChild<QPushButton *>("volOffBtn");
    const QImage before = volOff->icon().pixmap(60, 60).toImage();
    bool swappedFirst = false;
    // The handler runs inside click(), so it sees the moment between the new picture and the
    // change of the mute state.
    connect(m_browser->player(), &QMusicPlayer::volOffPress, this, [&] {
        swappedFirst = volOff->icon().pixmap(60, 60).toImage() != before && !m_util->getmutestate();
    });
    volOff->click();
    QVERIFY(swappedFirst);
}

void TestMusicScreens::sortKeepsPlaying()
{
    // By name: a00..a09, then by time the last written comes last.
    QStringList names = numbered(10);
    makeLibrary(names);
    const QDateTime t(QDate(2020, 1, 1), QTime(0, 0));
    // s00 gets the latest time, +10 seconds, and s09 the earliest, +1, so time order is name order
    // reversed and song i lands on row 9 - i.
    for (int i = 0; i < 10; ++i) {
        QFile f(song(names[i]));
        QVERIFY(f.open(QIODevice::ReadWrite));
        f.setFileTime(t.addSecs(10 - i), QFileDevice::FileModificationTime);
    }
    // Loads again, because the model still holds the times read before they were changed.
    QMusicModel::loadMusics();
    m_browser->handleListClick(1);   // s01
    QCOMPARE(m_util->getPlayingFile(), song("s01"));
    m_browser->list()->sortSelected(0);   // by time: s09 .. s00, s01 on row 8
    QCOMPARE(m_util->getState(), 1);
    QCOMPARE(m_util->getPlayingFile(), song("s01"));
    // The service follows the song to its new row: 9 - 1 = 8. The list shows page 2, which starts
    // at that same row.
    QCOMPARE(m_util->getIndex(), 8);
    QCOMPARE(m_browser->list()->topRow(), 8);
    // The playing file leaves the library: playback stops.
    QVERIFY(QFile::remove(song("s01")));
    // The song is missing from the new list, so the service cannot go on with it and the player's
    // title is cleared.
    QMusicModel::loadMusics();
    QCOMPARE(m_util->getState(), 0);
    QCOMPARE(m_browser->player()->title(), QString());
}

void TestMusicScreens::deviceEvents_data()
{
    QTest::addColumn<QString>("where");    // the playing song's folder
    QTest::addColumn<QString>("before");   // "play" or "pause"
    QTest::addColumn<QString>("event");
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("index");
    // Sleep also sets the index back to 0; the stops by card and USB below leave it at 1.
    QTest::newRow("sleep while paused") << "/home/audio" << "pause" << "sleep" << 0 << 0;
    // Taking the card out matters to a song that lies on it; one from the internal folder goes on.
    QTest::newRow("card out, internal song plays on") << "/home/audio" << "play" << "mmc" << 1 << 1;
    QTest::newRow("card out, card song stops") << "/mnt/mmc/mmc1p1" << "play" << "mmc" << 0 << 1;
    QTest::newRow("usb mount stops") << "/home/audio" << "play" << "usb" << 0 << 1;
    QTest::newRow("usb unmount does nothing") << "/home/audio" << "play" << "usboff" << 1 << 1;
}

void TestMusicScreens::deviceEvents()
{
    QFETCH(QString, where);
    QFETCH(QString, before);
    QFETCH(QString, event);
    for (const QString &n : {"a", "b"})
        QVERIFY(write(song(n, where), QByteArray(), 1));
    // The two songs are already in the folder under test, so this call just opens the browser over
    // them.
    makeLibrary({});
    QCOMPARE(QMusicList::songCount(), 2);
    m_browser->handleListClick(1);
    if (before == "pause")
        m_util->pause();
    if (event == "sleep")
        m_browser->handleSleepMode(true);
    else if (event == "mmc")
        m_browser->handleMmcChanged(false);
    else
        m_browser->handleUsbMountStateChanged(event == "usb");
    QTEST(m_util->getState(), "state");
    QTEST(m_util->getIndex(), "index");
    // Whenever the event stopped the song the title must be empty, and otherwise it must still be
    // there.
    QCOMPARE(m_browser->player()->title().isEmpty(), m_util->getState() == 0);
}

void TestMusicScreens::menuButton_data()
{
    QTest::addColumn<QVariant>("menukey");
    QTest::addColumn<bool>("shown");
    // A missing setting counts as true: the button on the screen appears when the setting says
    // false.
    QTest::newRow("absent") << QVariant() << false;
    QTest::newRow("true") << QVariant(true) << false;
    QTest::newRow("false") << QVariant(false) << true;
}

void TestMusicScreens::menuButton()
{
    QFETCH(QVariant, menukey);
    QFETCH(bool, shown);
    if (menukey.isValid())
        Vela::settings()->setValue("setting/menukey", menukey);
    makeLibrary(numbered(2));
    QPushButton *sub = m_browser->findChild<QPushButton *>("subMenu");
    // isHidden tells the button's own state, whether or not the windows around it are shown.
    QCOMPARE(!sub->isHidden(), shown);
    if (shown) {
        sub->click();
        QVERIFY(m_browser->isMenuVisible());
        // Centred over the bottom of the screen, wholly on it.
        const QRect menu = m_browser->menu()->geometry();
        QCOMPARE(menu.center().x(), m_browser->rect().center().x());
        QCOMPARE(menu.bottom(), m_browser->rect().bottom());
        // Leaving the screen closes the menu too, so it cannot stay open over another form.
        m_browser->deactivateForm();
        QVERIFY(!m_browser->isMenuVisible());
    }
}

void TestMusicScreens::openFromFileManager()
{
    makeLibrary(numbered(3));
    QVERIFY(write(m_root.host("/elsewhere/x.mp3"), QByteArray(), 1));
    // The file exists but is not in the library: openUrl answers 1 and starts nothing. An empty
    // path gets the same answer.
    QCOMPARE(m_browser->openUrl(m_root.host("/elsewhere/x.mp3")), 1);
    QCOMPARE(m_util->getState(), 0);
    QCOMPARE(m_browser->openUrl(QString()), 1);
    // The path is matched without regard to case, and 0 means it was found. The service then holds
    // the library's spelling of the path, not the one passed in.
    QCOMPARE(m_browser->openUrl(song("s02").toUpper()), 0);
    QCOMPARE(m_util->getPlayingFile(), song("s02"));
    // Pushed over another screen; Back returns to it and marks tab 10.
    auto *files = new VelaForm;
    // The browser leaves the stack so that it can be pushed again above the other form; its keep
    // flag saves it from deletion.
    m_manager->popForm(m_browser);
    m_manager->pushForm(files);
    m_manager->pushForm(m_browser);
    m_browser->setFromFileManager(true);
    QSignalSpy tab(m_browser, &QMusicBrowser::tabChanged);
    QTest::keyClick(m_browser, Qt::Key_Back);
    QCOMPARE(tab.count(), 1);
    QCOMPARE(tab.first().at(0).toInt(), 10);
    QCOMPARE(m_manager->top(), files);
    // The mark is used up by one Back, so a later Back does not lead to the file manager again.
    QVERIFY(!m_browser->fromFileManager());
}

// The keyword dialog ends where the panel ends: at the bottom of the menu
// bar below the screen, whatever the screen's height.
void TestMusicScreens::keywordDialogOverMenuBar()
{
    makeLibrary(numbered(2));
    m_manager->show();
    // Away from the corner, a dialog placed in local instead of global coordinates would be found
    // out.
    m_browser->move(0, 40);
    QRect placed;
    // The dialog is modal and the key click does not return until it closes. The timer is
    // therefore set first; it fires inside the dialog's event loop, notes the place and closes it.
    // If no dialog appears, the rectangle stays invalid and the test fails.
    QTimer::singleShot(0, this, [&] {
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            placed = QRect(dialog->pos(), QSize(dialog->width(), dialog->maximumHeight()));
            dialog->reject();
        }
    });
    QTest::keyClick(m_browser, Qt::Key_Search);
    QVERIFY(placed.isValid());
    const QRect screen(m_browser->mapToGlobal(QPoint(0, 0)), m_browser->size());
    QCOMPARE(placed.center().x(), screen.center().x());
    // 40 above, 668 for the screen and 92 for the menu bar add up to the manager's height of 800.
    QCOMPARE(placed.bottom(), screen.bottom() + 92);
}

void TestMusicScreens::search_data()
{
    QTest::addColumn<int>("songs");
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<int>("found");
    QTest::addColumn<QList<int>>("pages");   // page index after PageDown, PageDown, PageUp
    // Eight results fill one page exactly, so PageDown has nowhere to go.
    QTest::newRow("8 results") << 8 << "s" << 8 << QList<int>{0, 0, 0};
    // The ninth result opens a second page. The second PageDown stays there and PageUp returns.
    QTest::newRow("9 results") << 9 << "S" << 9 << QList<int>{1, 1, 0};
    QTest::newRow("none") << 3 << "zzz" << 0 << QList<int>{0, 0, 0};
    // Blanks around a keyword are dropped before the search; one made of blanks alone finds every
    // song.
    QTest::newRow("blanks around") << 3 << "  s01  " << 1 << QList<int>{0, 0, 0};
    QTest::newRow("blanks only") << 3 << "   " << 3 << QList<int>{0, 0, 0};
}

void TestMusicScreens::search()
{
    QFETCH(int, songs);
    QFETCH(QString, keyword);
    QFETCH(QList<int>, pages);
    makeLibrary(numbered(songs));
    auto *s = new QMusicSearch(keyword, m_browser->player(), m_browser);
    m_manager->pushForm(s);
    QTEST(s->resultCount(), "found");
    // The "no match" notice and the page bar take turns: exactly one of them is unhidden.
    QCOMPARE(s->findChild<QWidget *>("noMatchWidget")->isHidden(), s->resultCount() > 0);
    QCOMPARE(s->findChild<QWidget *>("page")->isHidden(), s->resultCount() == 0);
    QList<int> got;
    for (Qt::Key k : {Qt::Key_PageDown, Qt::Key_PageDown, Qt::Key_PageUp}) {
        QTest::keyClick(s, k);
        // Eight rows a page, so the top row divided by 8 is the page.
        got << s->topRow() / 8;
    }
    QCOMPARE(got, pages);
    // Clears itself when the form is deleted, which happens some time after Back.
    QPointer<QMusicSearch> guard(s);
    QTest::keyClick(s, Qt::Key_Back);
    QTRY_VERIFY(!guard);
    QCOMPARE(m_manager->top(), static_cast<VelaForm *>(m_browser));
}

void TestMusicScreens::searchPageShowsAllRows()
{
    makeLibrary(numbered(9));
    auto *s = new QMusicSearch("s", m_browser->player(), m_browser);
    m_manager->pushForm(s);
    QPointer<QMusicSearch> guard(s);
    // The height the screen has on the device, under the title bar.
    s->resize(600, 760);
    QVERIFY(QTest::qWaitForWindowExposed(m_manager));
    QListView *view = s->findChild<QListView *>("list");
    QVERIFY(view && view->model());
    // Every row of each page lies wholly inside the list's visible area.
    auto rowsInside = [view](int first, int count) {
        const QRect area = view->viewport()->rect();
        for (int r = first; r < first + count; ++r) {
            const QRect row = view->visualRect(view->model()->index(r, 0));
            // An invalid rectangle means the view has no place for the row, and that counts as not
            // shown.
            if (!row.isValid() || !area.contains(row))
                return false;
        }
        return true;
    };
    // The layout may need a few turns of the event loop after the resize, so the check is
    // repeated.
    QTRY_VERIFY2(rowsInside(0, 8), qPrintable(QStringLiteral("list %1 high").arg(view->viewport()->height())));
    QTest::keyClick(s, Qt::Key_PageDown);
    QCOMPARE(s->topRow(), 8);
    QVERIFY(rowsInside(8, 1));
    // The last page holds one song and it must stand at the top. A list that stopped scrolling at
    // its end would leave it at the bottom, under songs of the page before.
    QCOMPARE(view->visualRect(view->model()->index(8, 0)).top(), 0);
    QTest::keyClick(s, Qt::Key_Back);
    QTRY_VERIFY(!guard);
}

// Every page of the search results at counts around the page boundaries:
// eight songs a page upright, the whole rows the list shows when it is
// lower (the panel turned), a tap on the first and the last row of each
// page and a resize on each.
void TestMusicScreens::searchEveryPage_data()
{
    QTest::addColumn<int>("rows");
    QList<int> counts = pagedListCounts(8);
    // 13 = 8 + 5 adds a last page that is neither full nor a single row.
    counts << 13;
    for (int rows : counts)
        QTest::addRow("%d", rows) << rows;
}

void TestMusicScreens::searchEveryPage()
{
    QFETCH(int, rows);
    makeLibrary(numbered(rows));
    QTRY_COMPARE(QMusicList::songCount(), rows);
    auto *s = new QMusicSearch("s", m_browser->player(), m_browser);
    m_manager->pushForm(s);
    QPointer<QMusicSearch> guard(s);
    s->resize(600, 760);
    QVERIFY(QTest::qWaitForWindowExposed(m_manager));
    QCOMPARE(s->resultCount(), rows);
    QListView *view = s->findChild<QListView *>("list");
    auto *bar = s->findChild<VelaPageSlider *>("page");
    // The rows' taps are told, not played.
    auto *delegate = qobject_cast<QMusicDelegate *>(view->itemDelegate());
    QVERIFY(delegate);
    disconnect(delegate, &QMusicDelegate::musicSelected, nullptr, nullptr);
    // Attached after the disconnect, which would have removed it as well.
    QSignalSpy selected(delegate, &QMusicDelegate::musicSelected);

    PagedListWalk w;
    w.follow(s, &QMusicSearch::rowsPerPage);
    w.list = view;
    w.view = view;
    w.rows = rows;
    w.rowHeight = 85;
    // However high the list is, a page holds at most eight songs.
    w.most = 8;
    // The page and the number of pages are read from the bar itself, so the walk checks what the
    // user sees.
    w.label = [bar] { return qMakePair(bar->pageStart(), bar->pageCount()); };
    w.tapsTold(&selected, [](const QList<QVariant> &told) { return told.at(0).toModelIndex().row(); });
    w.walk(8);
    // A failed check inside the walk returns from the walk alone, so the test has to stop here by
    // itself.
    if (QTest::currentTestFailed())
        return;
    QTest::keyClick(s, Qt::Key_Back);
    QTRY_VERIFY(!guard);
}

void TestMusicScreens::searchPlaysByPath()
{
    makeLibrary({"alpha", "beta", "gamma"});
    // The library is re-sorted elsewhere after the service got its list.
    QMusicModel::getInstance()->sortByType(1);
    // Makes the two orders differ: gamma is row 2 in the library but 0 in the service, where 2 is
    // alpha. Playing by the library's row would start the wrong song, so the search has to go by
    // path.
    QStringList reversed = m_util->getPlayList();
    std::reverse(reversed.begin(), reversed.end());
    m_util->SetPlayList(reversed);
    auto *s = new QMusicSearch("GAM", m_browser->player(), m_browser);
    m_manager->pushForm(s);
    QPointer<QMusicSearch> guard(s);
    QListView *view = s->findChild<QListView *>("list");
    QVERIFY(QTest::qWaitForWindowExposed(m_manager));
    // The one result is on row 0, which covers y 0 to 84. The press alone is enough to play it.
    QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(300, 40));
    QCOMPARE(m_util->getPlayingFile(), song("gamma"));
    QTRY_VERIFY(!guard);   // closed by the posted Back
    QCOMPARE(m_browser->player()->title(), QString("gamma"));
}

void TestMusicScreens::searchClosesOnDeviceChanges_data()
{
    QTest::addColumn<bool>("usb");
    QTest::addColumn<int>("state");
    // Both events close the results, but the card leaves the song playing while the cable stops
    // it.
    QTest::newRow("card") << false << 1;
    QTest::newRow("usb cable") << true << 0;
}

void TestMusicScreens::searchClosesOnDeviceChanges()
{
    QFETCH(bool, usb);
    makeLibrary(numbered(3));
    // A song must be playing first, or the two rows could not be told apart by the state.
    m_browser->handleListClick(0);
    auto *s = new QMusicSearch("s", m_browser->player(), m_browser);
    m_manager->pushForm(s);
    QPointer<QMusicSearch> guard(s);
    if (usb)
        emit Vela::device()->usbStateChanged(true);
    else
        emit Vela::device()->mmcChanged(true);
    QTRY_VERIFY(!guard);
    QTEST(m_util->getState(), "state");
}

void TestMusicScreens::sortPopup_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<int>("ticked");
    // Without a stored value the row for sorting by name is ticked.
    QTest::newRow("missing") << QVariant() << 1;
    QTest::newRow("0") << QVariant(0) << 0;
    QTest::newRow("1") << QVariant(1) << 1;
}

void TestMusicScreens::sortPopup()
{
    QFETCH(QVariant, stored);
    if (stored.isValid())
        Vela::settings()->setValue("music/sort_type", stored);
    else
        Vela::settings()->remove("music/sort_type");
    QMusicSortWidget popup;
    QTEST(popup.tickedRow(), "ticked");
    QSignalSpy selected(&popup, &QMusicSortWidget::sortSelected);
    QSignalSpy text(&popup, &QMusicSortWidget::setSortText);
    popup.show();
    QTest::keyClick(&popup, Qt::Key_Back);
    QVERIFY(!popup.isVisible());
    // Back closes the pop-up without choosing: neither signal is sent.
    QCOMPARE(selected.count() + text.count(), 0);
    popup.show();
    // The choice is made on the press, without waiting for the release. The pop-up then tells the
    // type, sets the new text, moves its tick and closes.
    QTest::mousePress(popup.findChild<QPushButton *>("button1"), Qt::LeftButton);
    QCOMPARE(selected.count(), 1);
    QCOMPARE(selected.first().at(0).toInt(), 0);
    QCOMPARE(text.first().at(0).toString(), QString("Sort By Time >>"));
    QCOMPARE(popup.tickedRow(), 0);
    QVERIFY(!popup.isVisible());
}

void TestMusicScreens::menuHidesFirst()
{
    QWidget owner;
    QMusicMenu *menu = new QMusicMenu(&owner);
    owner.show();
    for (const char *name : {"playallBtn", "playerBtn", "optionBtn"}) {
        menu->show();
        bool hiddenFirst = false;
        int signals_ = 0;
        // Runs during the click, so it sees whether the menu was already gone when the signal was
        // sent. A menu hidden afterwards could cover the form that the receiver opens.
        auto c1 = connect(menu, &QMusicMenu::playallPressed, this, [&] { ++signals_; hiddenFirst = !menu->isVisible(); });
        auto c2 = connect(menu, &QMusicMenu::playerPressed, this, [&] { ++signals_; hiddenFirst = !menu->isVisible(); });
        menu->findChild<QPushButton *>(name)->click();
        QVERIFY(!menu->isVisible());
        // The option button closes the menu but sends neither of these two signals.
        QCOMPARE(signals_, QByteArray(name) == "optionBtn" ? 0 : 1);
        if (signals_)
            QVERIFY(hiddenFirst);
        // The handlers refer to variables of this round and the menu is used again in the next, so
        // they must go before the round ends.
        disconnect(c1);
        disconnect(c2);
    }
}

void TestMusicScreens::songInfo_data()
{
    QTest::addColumn<QByteArray>("tag");
    QTest::addColumn<QStringList>("lines");
    // The lines start with a blank one. A missing title reads "Unknown" here, whereas the library
    // falls back to the file name.
    QTest::newRow("no tag") << QByteArray()
                            << QStringList{" ", "Artist: Unknown", "Title: Unknown", "Genre: Unknown", "Album: Unknown",
                                           "Year: Unknown", "Track: Unknown"};
    QTest::newRow("title and track")
        << id3v2(4, {textFrame("TIT2", Utf8, {"Song"}), textFrame("TRCK", Utf8, {"3/9"})})
        << QStringList{" ", "Artist: Unknown", "Title: Song", "Genre: Unknown", "Album: Unknown", "Year: Unknown",
                       "Track: 3/9"};
    // "(17)" is the number of a genre and has to be shown as its name. The comment holds a label
    // and a tab on purpose: its text must not end up as the title.
    QTest::newRow("numeric genre, comment ignored")
        << id3v2(3, {textFrame("TCON", Latin1, {"(17)"}), commentFrame(Latin1, "eng", "", "Title\tx")})
        << QStringList{" ", "Artist: Unknown", "Title: Unknown", "Genre: Rock", "Album: Unknown", "Year: Unknown",
                       "Track: Unknown"};
}

void TestMusicScreens::songInfo()
{
    QFETCH(QByteArray, tag);
    const QString path = m_root.host("/info/song.mp3");
    QVERIFY(write(path, tag, 1));
    auto *info = new QMusicSongInfo(path);
    // The lines are complete once the form is made, before it is shown.
    QTEST(info->lines(), "lines");
    auto *below = new VelaForm;
    // Gives Back a form to return to.
    m_manager->pushForm(below);
    m_manager->pushForm(info);
    // The information screen hides the menu bar while it is open.
    QVERIFY(!m_manager->menu->isVisible());
    QCOMPARE(m_manager->titles.last(), QString("Song Information"));
    QPointer<QMusicSongInfo> guard(info);
    QTest::keyClick(info, Qt::Key_Back);
    QTRY_VERIFY(!guard);
    QCOMPARE(m_manager->top(), below);
}

void TestMusicScreens::plainText()
{
    makeLibrary({"<b>x"});
    QVERIFY(write(m_root.host("/home/audio/tagged.mp3"), id3v2(4, {textFrame("TIT2", Utf8, {"<img src=a>"})}), 1));
    // The second song was written after the browser had opened, so the library is read again.
    QMusicModel::loadMusics();
    // "<" sorts before "t", so row 0 is the song with markup in its name.
    m_browser->handleListClick(0);
    QCOMPARE(m_browser->player()->title(), QString("<b>x"));
    auto *label = m_browser->player()->findChild<QLabel *>("displayBtn");
    // With plain text set, the label draws the brackets as they are instead of reading them as
    // formatting; the list's row needs the same.
    QCOMPARE(label->textFormat(), Qt::PlainText);
    QMusicDelegate delegate(m_browser->list()->view());
    auto *row = qobject_cast<QMusicItem *>(delegate.itemWidget());
    QCOMPARE(row->findChild<QLabel *>("ItemName")->textFormat(), Qt::PlainText);
    QMusicSongInfo info(m_root.host("/home/audio/tagged.mp3"));
    QCOMPARE(info.lines().at(2), QString("Title: <img src=a>"));
}

// Widgets need a full application object, which this macro creates.
QTEST_MAIN(TestMusicScreens)
#include "tst_musicscreens.moc"
