// The file search's result list and screen: size texts, special rows,
// opening by suffix, paging, the empty result, and the screen's notice,
// card changes, keys and keyboard dialog.
#include "fmfixture.h"

#include "device/vela.h"
#include "filemanager/velasearchfile.h"
#include "filemanager/velasearchfilelistwidget.h"
#include "input/velatextedit.h"
#include "widgets/velainfodialog.h"
#include "widgets/velalabel.h"
#include "widgets/velalistview.h"
#include "widgets/velapageslider.h"
#include "widgets/velasearch.h"
#include "widgets/velatimeouts.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include "pagedlistwalk.h"

// Drives the search result list and the whole search screen through their calls, button clicks and
// key events, then checks texts, signals and paging. The rows sit in one shared model that
// outlives the widgets, so tests that need known rows first empty it with a search over area 0,
// append their own, and call resetUi when the pages have to be counted. Searches can open modal
// dialogs, so a watcher that closes or answers them is in place before the call that opens one. A
// test builds either a bare list or a screen, and cleanup deletes whichever exists.
class TestFileSearchScreen : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void sizeTexts_data();
    void sizeTexts();
    void specialRows_data();
    void specialRows();
    void opening_data();
    void opening();
    void paging_data();
    void everyPage_data();
    void everyPage();
    void paging();
    void nothingFound();
    void findListsEveryFile();
    void noticeBeforeSearch();
    void cardChanges();
    void keys();
    void keyboardDialog();

private:
    void fill(int count);
    QList<QVariantList> pages(const QSignalSpy &spy) const;

    StorageRoot *m_storage = nullptr;
    // Holds a list that a test built by itself. The list returned by the screen's resultList()
    // must not be stored here, since cleanup would delete it while the screen still exists.
    VelaSearchFileListWidget *m_list = nullptr;
    VelaSearchFile *m_screen = nullptr;
};

void TestFileSearchScreen::initTestCase()
{
    // The expected size texts, such as "2.79 GB", have a decimal point, so the default locale is
    // fixed instead of taken from the machine.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    m_storage = new StorageRoot;
    VelaTimeouts::setScale(100);
}

// The test's storage folder goes with it.
void TestFileSearchScreen::cleanupTestCase()
{
    delete m_storage;
    m_storage = nullptr;
}

// Runs before each data row as well as each plain test, so files put by one do not turn up in
// another's search.
void TestFileSearchScreen::init()
{
    m_storage->clear();
}

// Qt Test calls this even when a failed check has returned early from the test, which is why the
// widgets are deleted here and not at the end of the tests. The pointers go back to null because
// the next test may set just one of them.
void TestFileSearchScreen::cleanup()
{
    delete m_list;
    m_list = nullptr;
    delete m_screen;
    m_screen = nullptr;
    // The card state belongs to the program, not to a widget, and would carry over into the next
    // test. The widgets are already gone, so no screen reacts to this command.
    if (Vela::mmcState())
        Vela::runCommand(QStringLiteral("<mmc.off>"));
}

// Turns the recorded signals into a plain list that can be compared whole with a literal one. A
// setPage entry holds the zero-based page and the page count, so {1, 3} is the second of three.
QList<QVariantList> TestFileSearchScreen::pages(const QSignalSpy &spy) const
{
    QList<QVariantList> out;
    for (const QList<QVariant> &args : spy)
        out.append(args);
    return out;
}

// Needs m_list to be set. It changes the model without telling the list to recount, so a test that
// looks at pages calls resetUi afterwards.
void TestFileSearchScreen::fill(int count)
{
    VelaSearchFileListModel *model = VelaSearchFileListModel::getInstance();
    // The search below finds nothing and reports that in a modal dialog, which would hold up the
    // test if nobody closed it.
    ModalWatcher close([](QWidget *w) { w->close(); });
    m_list->startSearch(QString(), QString(), 0);   // empties the model
    // The row number is part of the path, "/x/f12.txt" for row 12, which lets everyPage tell from
    // a signal which row was tapped.
    for (int i = 0; i < count; ++i)
        model->appendInfo({QStringLiteral("f%1.txt").arg(i), QStringLiteral("/x/f%1.txt").arg(i), 10, i});
}

void TestFileSearchScreen::sizeTexts_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("text");

    QTest::newRow("512") << qint64(512) << "512 byte(s)";
    QTest::newRow("0") << qint64(0) << "0 byte(s)";
    QTest::newRow("1024") << qint64(1024) << "1 KB";
    // 1536 / 1024 is 1.5, yet kilobytes are shown whole and cut down, not rounded up to 2.
    QTest::newRow("1536") << qint64(1536) << "1 KB";
    QTest::newRow("2621440") << qint64(2621440) << "2.5 MB";
    // 3000000000 / 1024³ is about 2.794, shown with two decimals. The value is also too big for a
    // signed 32-bit integer.
    QTest::newRow("3000000000") << qint64(3000000000) << "2.79 GB";
    QTest::newRow("4294967295") << qint64(4294967295) << "4.00 GB";
    // The shift is done on a qint64, since shifting a plain int by 40 is undefined.
    QTest::newRow("2^40") << (qint64(1) << 40) << "1.000 TB";
}

// Checks the text twice, from the static function and from the label of a filled row, so the two
// cannot drift apart.
void TestFileSearchScreen::sizeTexts()
{
    QFETCH(qint64, size);
    QFETCH(QString, text);
    QCOMPARE(VelaSearchFileListItem::sizeText(size), text);
    VelaSearchFileListItem item;
    item.setInfo({"a.pdf", "/x/a.pdf", size, 0}, QModelIndex());
    QCOMPARE(item.findChild<VelaLabel *>("ItemSize")->text(), text);
}

// Negative sizes are no byte counts but mark special rows: the size label shows a word, and a tap
// is answered according to the marker.
void TestFileSearchScreen::specialRows_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("sizeText");
    QTest::addColumn<QString>("nameText");
    QTest::addColumn<QString>("signal");

    QTest::newRow("Ap") << qint64(-1) << "Ap" << "<b>n</b>" << "ap /x/<b>n</b>";
    QTest::newRow("Result") << qint64(-2) << "Result" << "<b>n</b>" << "file 0 /x/<b>n</b>";
    // Here the row shows the path but the tap sends the bare name, the reverse of the two rows
    // above.
    QTest::newRow("DrEye") << qint64(-3) << "DrEye" << "/x/<b>n</b>" << "dreye <b>n</b>";
}

void TestFileSearchScreen::specialRows()
{
    QFETCH(qint64, size);
    QFETCH(QString, sizeText);
    QFETCH(QString, nameText);
    QFETCH(QString, signal);

    // The path ends in ".txt" after the markup-like name.
    const VelaSearchFileInfo info{"<b>n</b>", "/x/<b>n</b>", size, 0};
    VelaSearchFileListItem item;
    item.setInfo(info, QModelIndex());
    QCOMPARE(item.findChild<VelaLabel *>("ItemSize")->text(), sizeText);
    QCOMPARE(item.findChild<VelaLabel *>("ItemName")->text(), nameText);
    // A file name may contain markup characters. Without plain text format "<b>n</b>" would appear
    // as a bold n.
    QCOMPARE(item.findChild<VelaLabel *>("ItemName")->textFormat(), Qt::PlainText);

    m_list = new VelaSearchFileListWidget;
    fill(0);
    VelaSearchFileListModel::getInstance()->appendInfo({info.fileName, info.filePath + ".txt", size, 0});
    // All three signals write into one list, so a wrong signal or a second one fails the
    // comparison just as a missing one does.
    QStringList got;
    connect(m_list, &VelaSearchFileListWidget::executeAp, this, [&](const QString &u) { got << "ap " + u; });
    connect(m_list, &VelaSearchFileListWidget::DreyeLookUp, this, [&](const QString &w) { got << "dreye " + w; });
    connect(m_list, &VelaSearchFileListWidget::executeFile, this,
            [&](int c, const QString &u) { got << QStringLiteral("file %1 %2").arg(c).arg(u); });
    m_list->handleClick(VelaSearchFileListModel::getInstance()->index(0, 0));
    QString expected = signal;
    // The look-up signal carries the file name, which has no suffix here; the other two carry the
    // path, to which ".txt" was added.
    if (!expected.startsWith("dreye"))
        expected += ".txt";
    QCOMPARE(got, QStringList{expected});
}

void TestFileSearchScreen::opening_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("code");   // -1: nothing

    QTest::newRow("A.PDF") << "/mmc1p1/Books/A.PDF" << 0;
    QTest::newRow("html") << "/mmc1p1/page.html" << 0;
    QTest::newRow("gif") << "/mmc1p1/p.GIF" << 1;
    QTest::newRow("mp3") << "/mmc1p1/s.mp3" << 2;
    QTest::newRow("tar.gz") << "/mmc1p1/x.tar.gz" << -1;
    // The only dot is in the folder's name, so a suffix taken from the whole path instead of the
    // file name would be wrong.
    QTest::newRow("dotted folder") << "/mmc1p1/my.dir/readme" << -1;
    QTest::newRow("fb2") << "/mmc1p1/b.fb2" << -1;
    QTest::newRow("xls") << "/mmc1p1/b.xls" << -1;
    QTest::newRow("ppt") << "/mmc1p1/b.ppt" << -1;
    QTest::newRow("4294967295 bytes") << "/mmc1p1/big.txt" << 0;
}

void TestFileSearchScreen::opening()
{
    QFETCH(QString, path);
    QFETCH(int, code);
    m_list = new VelaSearchFileListWidget;
    fill(0);
    // Each row of this test has this size, not just the last. Cut to 32 signed bits, 4294967295
    // becomes -1, the marker of an "Ap" row, and executeFile would not be the answer to the tap.
    VelaSearchFileListModel::getInstance()->appendInfo({path.section('/', -1), path, qint64(4294967295), 0});
    QSignalSpy open(m_list, &VelaSearchFileListWidget::executeFile);
    m_list->handleClick(VelaSearchFileListModel::getInstance()->index(0, 0));
    if (code < 0) {
        QCOMPARE(open.size(), 0);
    } else {
        QCOMPARE(open.size(), 1);
        QCOMPARE(open.first(), (QVariantList{code, path}));
    }
}

// Every page of the results at counts around the page boundaries, a tap on
// rows of each page and a resize on each.
void TestFileSearchScreen::everyPage_data()
{
    QTest::addColumn<int>("rows");
    for (int rows : pagedListCounts(4))
        QTest::addRow("%d", rows) << rows;
}

// The window is exposed before the rows are added, so that the list has its real height when
// resetUi works out the pages.
void TestFileSearchScreen::everyPage()
{
    QFETCH(int, rows);
    m_list = new VelaSearchFileListWidget;
    m_list->resize(587, 650);
    m_list->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_list));
    fill(rows);
    QSignalSpy page(m_list, &VelaSearchFileListWidget::setPage);
    QSignalSpy opened(m_list, &VelaSearchFileListWidget::executeFile);
    {
        ModalWatcher close([](QWidget *w) { w->close(); });
        m_list->resetUi();
    }

    PagedListWalk w;
    w.follow(m_list, &VelaSearchFileListWidget::showCount);
    w.view = m_list->listView();
    w.rows = rows;
    w.rowHeight = m_list->listView()->gridSize().height();
    w.labelFrom(&page);
    // Reads the row number back from the opened path: "/x/f" is four characters, so "/x/f12.txt"
    // leaves "12.txt" and then 12. A path of another form gives -2, which is no row.
    w.tapsTold(&opened, [](const QList<QVariant> &told) {
        const QString path = told.at(1).toString();
        return path.startsWith(QLatin1String("/x/f")) ? path.mid(4).section(QLatin1Char('.'), 0, 0).toInt() : -2;
    });
    w.walk(4);
}

void TestFileSearchScreen::paging_data()
{
    QTest::addColumn<int>("results");
    QTest::addColumn<QString>("moves");
    QTest::addColumn<QList<int>>("positions");
    QTest::addColumn<int>("count");

    // With 8 rows to a page, 20 results need 3 pages. The third "n" stays on page 2 but still
    // emits setPage, so there are as many signals as moves.
    QTest::newRow("20 results") << 20 << "nnnp" << QList<int>{1, 2, 2, 1} << 3;
    QTest::newRow("back on the first page") << 20 << "p" << QList<int>{0} << 3;
    // 16 results fill two pages exactly, and no empty third page may follow.
    QTest::newRow("16 results") << 16 << "nn" << QList<int>{1, 1} << 2;
}

void TestFileSearchScreen::paging()
{
    QFETCH(int, results);
    QFETCH(QString, moves);
    QFETCH(QList<int>, positions);
    QFETCH(int, count);

    m_list = new VelaSearchFileListWidget;
    m_list->resize(587, 650);
    m_list->show();
    // The row count depends on the laid-out height, so the test waits until the list fits 8 rows;
    // the expected page counts rest on that number.
    QTRY_COMPARE(m_list->showCount(), 8);
    fill(results);
    QSignalSpy page(m_list, &VelaSearchFileListWidget::setPage);
    m_list->resetUi();
    QCOMPARE(pages(page).last(), (QVariantList{0, count}));
    page.clear();
    for (const QChar m : moves) {
        if (m == 'n')
            m_list->nextPage();
        else
            m_list->prePage();
    }
    QCOMPARE(page.size(), positions.size());
    for (int i = 0; i < positions.size(); ++i)
        QCOMPARE(pages(page).at(i), (QVariantList{positions.at(i), count}));
    // Clearing reports zero pages and also detaches the model from the view, so the old rows can
    // no longer be shown.
    m_list->clearList();
    QCOMPARE(pages(page).last(), (QVariantList{0, 0}));
    QVERIFY(!m_list->listView()->model());
}

void TestFileSearchScreen::nothingFound()
{
    m_list = new VelaSearchFileListWidget;
    QSignalSpy page(m_list, &VelaSearchFileListWidget::setPage);
    QStringList notices;
    ModalWatcher watch([&](QWidget *w) {
        notices << dialogText(w);
        w->close();
    });
    m_list->startSearch("nothing-like-this", QString(), 1);
    QCOMPARE(notices, QStringList{"File not found !!"});
    QCOMPARE(pages(page), (QList<QVariantList>{{0, 0}}));
}

// Subfolders are searched too, while the .rtf file is left out: three files are stored and two are
// found.
void TestFileSearchScreen::findListsEveryFile()
{
    QVERIFY(m_storage->put("mmc0p2/a.pdf", QByteArray(1536, 'a')));
    QVERIFY(m_storage->put("mmc0p2/sub/b.mp3"));
    QVERIFY(m_storage->put("mmc0p2/c.rtf"));
    m_screen = new VelaSearchFile;
    m_screen->resize(600, 668);
    m_screen->show();
    // Before the first search the page bar counts the empty list.
    QCOMPARE(m_screen->findChild<VelaPageSlider *>("pages")->text(), QStringLiteral("1 of 1"));
    ModalWatcher watch([](QWidget *w) { w->close(); });
    m_screen->findChild<QPushButton *>("btnFind")->click();
    QCOMPARE(m_screen->searchArea(), 1);
    QList<VelaSearchFileInfo> found = VelaSearchFileListModel::getInstance()->results();
    QCOMPARE(found.size(), 2);
    QCOMPARE(found.at(0).fileName, QStringLiteral("a.pdf"));
    QCOMPARE(found.at(1).fileName, QStringLiteral("b.mp3"));
    QCOMPARE(m_screen->resultList()->listView()->model(), VelaSearchFileListModel::getInstance());
    QCOMPARE(m_screen->findChild<VelaPageSlider *>("pages")->pageCount(), 1);
}

void TestFileSearchScreen::noticeBeforeSearch()
{
    QVERIFY(m_storage->put("mmc0p2/a.pdf"));
    m_screen = new VelaSearchFile;
    m_screen->show();
    QStringList notices;
    // Starts at -1, which no row count can be, so a notice that never appears is not mistaken for
    // an empty model.
    int resultsWhileShown = -1;
    ModalWatcher watch([&](QWidget *w) {
        notices << dialogText(w);
        if (notices.size() == 1) {
            resultsWhileShown = VelaSearchFileListModel::getInstance()->rowCount();
            QCOMPARE(qobject_cast<VelaInfoDialog *>(w)->timeout(), 1000);
            QTest::mouseClick(w, Qt::LeftButton);   // a tap ends it early
        }
    });
    VelaSearchFileListModel::getInstance()->appendInfo({"old", "/old", 1, 0});
    // The shared model may still hold rows of earlier tests, so the count is taken here and not
    // assumed to be 1.
    const int before = VelaSearchFileListModel::getInstance()->rowCount();
    m_screen->findChild<QPushButton *>("btnFind")->click();
    QCOMPARE(notices, QStringList{"Search..."});
    QCOMPARE(resultsWhileShown, before);   // nothing was searched yet
    QCOMPARE(VelaSearchFileListModel::getInstance()->rowCount(), 1);
}

// The card's file is in the storage from the start. Only the card state decides whether it is
// searched: area 1 finds one file, area 3 finds both.
void TestFileSearchScreen::cardChanges()
{
    QVERIFY(m_storage->put("mmc0p2/a.pdf"));
    QVERIFY(m_storage->put("mmc1p1/card.pdf"));
    m_screen = new VelaSearchFile;
    m_screen->show();
    ModalWatcher watch([](QWidget *w) { w->close(); });
    auto find = [&] {
        m_screen->findChild<QPushButton *>("btnFind")->click();
        return VelaSearchFileListModel::getInstance()->rowCount();
    };
    QCOMPARE(find(), 1);
    Vela::runCommand(QStringLiteral("<mmc.on>"));
    QCOMPARE(find(), 2);
    QCOMPARE(m_screen->searchArea(), 3);
    // Created after the second search, so it records just what the removal of the card causes: a
    // single report of zero pages.
    QSignalSpy page(m_screen->resultList(), &VelaSearchFileListWidget::setPage);
    Vela::runCommand(QStringLiteral("<mmc.off>"));
    QCOMPARE(pages(page), (QList<QVariantList>{{0, 0}}));
    QVERIFY(!m_screen->resultList()->listView()->model());
    QCOMPARE(find(), 1);
    QCOMPARE(m_screen->searchArea(), 1);
}

void TestFileSearchScreen::keys()
{
    m_screen = new VelaSearchFile;
    m_screen->resize(600, 668);
    m_screen->show();
    VelaSearchFileListWidget *list = m_screen->resultList();
    m_list = nullptr;
    VelaSearchFileListModel *model = VelaSearchFileListModel::getInstance();
    ModalWatcher watch([](QWidget *w) { w->close(); });
    // The rows are added by hand because fill works on m_list, which stays null while the list
    // belongs to the screen.
    list->startSearch(QString(), QString(), 0);
    for (int i = 0; i < 30; ++i)
        model->appendInfo({QStringLiteral("f%1.txt").arg(i), QStringLiteral("/x/f%1.txt").arg(i), 10, i});
    list->resetUi();
    const int rows = list->showCount();
    // sendEvent delivers at once and leaves the event with the caller, so its accepted flag can be
    // read right after.
    QKeyEvent down(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
    QApplication::sendEvent(m_screen, &down);
    QVERIFY(down.isAccepted());
    QCOMPARE(list->topRow(), rows);
    QKeyEvent up(QEvent::KeyPress, Qt::Key_PageUp, Qt::NoModifier);
    QApplication::sendEvent(m_screen, &up);
    QCOMPARE(list->topRow(), 0);
    QKeyEvent search(QEvent::KeyPress, Qt::Key_Search, Qt::NoModifier);
    QApplication::sendEvent(m_screen, &search);
    QVERIFY(search.isAccepted());
    QCOMPARE(watch.seen(), 1);   // only the empty search's notice
    QKeyEvent back(QEvent::KeyPress, Qt::Key_Back, Qt::NoModifier);
    QApplication::sendEvent(m_screen, &back);
    QVERIFY(!back.isAccepted());   // the application window takes it
}

// The first click finds an empty field, enters "report" and confirms; the second finds "report"
// and cancels, which must leave the button's text as it was.
void TestFileSearchScreen::keyboardDialog()
{
    m_screen = new VelaSearchFile;
    m_screen->show();
    auto *button = m_screen->findChild<QPushButton *>("btnFileName");
    QString preset;
    QString title;
    ModalWatcher answer([&](QWidget *w) {
        auto *dialog = qobject_cast<VelaSearch *>(w);
        QVERIFY(dialog);
        preset = dialog->findChild<VelaTextEdit *>("text")->toPlainText();
        title = dialog->findChild<QLabel *>("title")->text();
        QCOMPARE(dialog->inputMode(), int(VelaSearch::PlainText));
        if (preset.isEmpty()) {
            dialog->setText("report");
            // The slot is looked up by name at run time, so renaming it would still compile and
            // the dialog would get no answer.
            QMetaObject::invokeMethod(dialog, "handleOk");
        } else {
            QMetaObject::invokeMethod(dialog, "handleCancel");
        }
    });
    button->click();
    QCOMPARE(title, QStringLiteral("FileName:"));
    QCOMPARE(button->text(), QStringLiteral("report"));
    button->click();
    QCOMPARE(preset, QStringLiteral("report"));
    QCOMPARE(button->text(), QStringLiteral("report"));
}

QTEST_MAIN(TestFileSearchScreen)
#include "tst_filesearchscreen.moc"
