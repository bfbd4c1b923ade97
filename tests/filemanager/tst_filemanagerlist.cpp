// The file manager's list and rows: paging, folders, opening by suffix,
// roots and the memory card, and what a row shows in each mode.
#include "fmfixture.h"
#include "pagedlistwalk.h"

#include "device/vela.h"
#include "filemanager/qfilemanager.h"
#include "filemanager/qfilemanagerlistitem.h"
#include "filemanager/qfilemanagerlistwidget.h"
#include "widgets/velagotopage.h"
#include "widgets/velalabel.h"
#include "widgets/velalistview.h"
#include "widgets/velatimeouts.h"

#include <QCheckBox>
#include <QLayout>
#include <QDirModel>
#include <QRadioButton>
#include <QSignalSpy>
#include "filemanager/velasearchfilelistwidget.h"
#include <QtTest>

// Drives the file manager's list over a small storage tree on disk and compares what it reports
// with fixed expectations. One StorageRoot lives for the whole run and is emptied before each
// test; a test puts its files there first and then builds the list, which loads its model at that
// point. Folders are entered through changeLevel or an emitted click, and results are read from
// getters and signal spies. Row tests feed model indexes to a QFilemanagerListItem of their own.
// The card state outlives a test, so cleanup switches the card off.
class TestFilemanagerList : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this once after the last test, when cleanup has already deleted that test's
    // list, so no list outlives the storage it shows.
    void cleanupTestCase()
    {
        delete m_storage;
        m_storage = nullptr;
    }
    void initTestCase();
    void init();
    void cleanup();
    void paging_data();
    void paging();
    void goToPage();
    void resizeRounding();
    void emptiedLastPage();
    void lowList();
    void everyPage_data();
    void everyPage();
    void opening_data();
    void opening();
    void backAtRoot();
    void pathLabel();
    void noCard();
    void cardRemovedWhileShown();
    void rowTexts();
    void icons_data();
    void icons();
    void rowButtonsByMode();
    void middleElision();

private:
    // Stores the new list in m_list, which cleanup deletes; a test calls it once at most, or the
    // earlier list would be lost.
    QFilemanagerListWidget *makeList(int height);
    QModelIndex indexOf(const QString &name) const;
    static QList<QVariantList> pages(const QSignalSpy &spy);

    StorageRoot *m_storage = nullptr;
    // Null between tests and in tests that build a whole screen instead; indexOf needs it set.
    QFilemanagerListWidget *m_list = nullptr;
};

void TestFilemanagerList::initTestCase()
{
    m_storage = new StorageRoot;
    // When initTestCase fails, Qt Test runs none of the test functions, so no test writes under a
    // root that could not be made.
    QVERIFY(m_storage->root.isValid());
    VelaTimeouts::setScale(100);
}

void TestFilemanagerList::init()
{
    m_storage->clear();
}

// Runs after failed tests as well, which is why the list is deleted here and not at the end of
// each test. The list goes before the card does, so it no longer sees the card change.
void TestFilemanagerList::cleanup()
{
    delete m_list;
    m_list = nullptr;
    if (Vela::mmcState())
        Vela::runCommand(QStringLiteral("<mmc.off>"));
}

// The height decides how many rows make a page: 650 gives eight, 400 gives five and 30 gives one.
// The width plays no part in the expected numbers.
QFilemanagerListWidget *TestFilemanagerList::makeList(int height)
{
    m_list = new QFilemanagerListWidget;
    m_list->resize(580, height);
    m_list->show();
    m_list->loadModel();
    return m_list;
}

// Walks the rows below the list's current root and compares names exactly, case included. The
// result is invalid when the name is not listed, which the opening test uses on purpose. An index
// is good only until the model is reloaded, so look it up again after that.
QModelIndex TestFilemanagerList::indexOf(const QString &name) const
{
    const QModelIndex root = m_list->rootIndex();
    for (int r = 0; r < m_list->model()->rowCount(root); ++r) {
        const QModelIndex i = m_list->model()->index(r, 0, root);
        if (m_list->fileName(i) == name)
            return i;
    }
    return QModelIndex();
}

// Copies the spy's records into a plain list, so that one record compares directly with an
// expected pair such as {2, 3}: the page counted from 0, then the number of pages. Callers take
// last() of the result, so at least one signal must have arrived.
QList<QVariantList> TestFilemanagerList::pages(const QSignalSpy &spy)
{
    QList<QVariantList> out;
    for (const QList<QVariant> &args : spy)
        out.append(args);
    return out;
}

// Numbers are padded to two digits so that name order is number order: file02 comes before file10,
// while an unpadded file2 would come after it. That holds up to 100 files. A failed put marks the
// test as failed but leaves only this helper.
static void fillFolder(StorageRoot *s, const QString &folder, int n)
{
    for (int i = 0; i < n; ++i)
        QVERIFY(s->put(QStringLiteral("%1/file%2.txt").arg(folder).arg(i, 2, 10, QLatin1Char('0'))));
}

// Each letter of moves is one step, n for forward and p for back, and positions holds the page
// expected after each step. The page counts rest on eight rows a page.
void TestFilemanagerList::paging_data()
{
    QTest::addColumn<int>("entries");
    QTest::addColumn<QString>("moves");
    QTest::addColumn<QList<int>>("positions");
    QTest::addColumn<int>("pageCount");

    // Twenty entries fill pages of 8, 8 and 4. The third step finds no page after 2, stays there
    // and still reports its position.
    QTest::newRow("forward to the end and past it") << 20 << "nnn" << QList<int>{1, 2, 2} << 3;
    QTest::newRow("back on the first page") << 20 << "p" << QList<int>{0} << 3;
    QTest::newRow("forward and back") << 20 << "nnpp" << QList<int>{1, 2, 1, 0} << 3;
    // Sixteen entries are exactly two pages; a full last page must not add an empty third one.
    QTest::newRow("exactly two pages") << 16 << "nn" << QList<int>{1, 1} << 2;
    // An empty folder has no pages at all, yet its position is still given as 0.
    QTest::newRow("empty folder") << 0 << "np" << QList<int>{0, 0} << 0;
}

void TestFilemanagerList::paging()
{
    QFETCH(int, entries);
    QFETCH(QString, moves);
    QFETCH(QList<int>, positions);
    QFETCH(int, pageCount);

    QVERIFY(m_storage->putDir("mmc0p2/many"));
    fillFolder(m_storage, "mmc0p2/many", entries);
    makeList(650);
    // Pins the page size that the expected positions and page counts are built on, so a changed
    // row height fails here first.
    QCOMPARE(m_list->showCount(), 8);
    // Both spies exist before the folder is entered, because entering it already reports page 0
    // with the page count.
    QSignalSpy page(m_list, &QFilemanagerListWidget::setPage);
    QSignalSpy path(m_list, &QFilemanagerListWidget::updatePathLabelByPath);
    m_list->changeLevel(m_list->model()->index(m_storage->internal() + "/many"));
    QCOMPARE(pages(page).last(), (QVariantList{0, pageCount}));
    // Drops the reports made on entering, so the records that follow match the moves one to one.
    page.clear();
    path.clear();
    for (const QChar m : moves) {
        if (m == 'n')
            m_list->nextPage();
        else
            m_list->prePage();
    }
    // One report of each kind for each move, including moves that cannot go anywhere.
    QCOMPARE(page.size(), positions.size());
    QCOMPARE(path.size(), positions.size());
    for (int i = 0; i < positions.size(); ++i)
        QCOMPARE(pages(page).at(i), (QVariantList{positions.at(i), pageCount}));
    // The top row is the first row of the page: page 2 starts at 2 * 8 = 16.
    QCOMPARE(m_list->topRow(), positions.last() * 8);
    // The path is given relative to the storage root, without the root's own folder.
    QCOMPARE(path.last().first().toString(), QStringLiteral("/many"));
}

void TestFilemanagerList::goToPage()
{
    QVERIFY(m_storage->putDir("mmc0p2/many"));
    fillFolder(m_storage, "mmc0p2/many", 20);
    makeList(650);
    m_list->changeLevel(m_list->model()->index(m_storage->internal() + "/many"));
    QSignalSpy page(m_list, &QFilemanagerListWidget::setPage);
    int maxPage = -1;
    // The watcher has to exist before handleGotoPage is called, since the dialog is answered while
    // that call is still running. The QVERIFY inside leaves only the lambda.
    ModalWatcher answer([&](QWidget *w) {
        auto *dialog = qobject_cast<VelaGoToPage *>(w);
        QVERIFY(dialog);
        maxPage = dialog->maxPage();
        dialog->handleKey(Qt::Key_3, QStringLiteral("3"));
        dialog->handleOk();
    });
    m_list->handleGotoPage();
    // The dialog counts pages from 1 and the list from 0. The typed 3 therefore becomes page 2,
    // whose first row is 2 * 8 = 16, and is reported as {2, 3}.
    QCOMPARE(maxPage, 3);
    QCOMPARE(m_list->topRow(), 16);
    QCOMPARE(pages(page).last(), (QVariantList{2, 3}));

    // Not in a mode.
    m_list->setDeleteMode(true);
    // Cleared after the switch to delete mode, so anything the switch itself reports does not
    // count against the call below.
    page.clear();
    m_list->handleGotoPage();
    // Still the one dialog from before: in delete mode the call neither asks nor moves.
    QCOMPARE(answer.seen(), 1);
    QCOMPARE(page.size(), 0);
}

// A resize keeps the page number, not the top row. Page 2 starts at row 16 with eight rows a page;
// with five rows the 20 entries make four pages and page 2 starts at row 10.
void TestFilemanagerList::resizeRounding()
{
    QVERIFY(m_storage->putDir("mmc0p2/many"));
    fillFolder(m_storage, "mmc0p2/many", 20);
    makeList(650);
    m_list->changeLevel(m_list->model()->index(m_storage->internal() + "/many"));
    m_list->nextPage();
    m_list->nextPage();
    QCOMPARE(m_list->topRow(), 16);
    QSignalSpy page(m_list, &QFilemanagerListWidget::setPage);
    m_list->resize(580, 400);   // five rows a page
    // The new page size may be worked out only once events are processed, so wait for the report.
    QTRY_VERIFY(!page.isEmpty());
    // The same page, shown from its first row.
    QCOMPARE(pages(page).last(), (QVariantList{2, 4}));
    QCOMPARE(m_list->topRow(), 10);
    // Counting again must not move the list: row 10 at five rows a page is still page 2.
    QMetaObject::invokeMethod(m_list, "refreshPageNumber");
    QCOMPARE(pages(page).last(), (QVariantList{2, 4}));
}

// Page 2 shows the rows 16 to 19. Once those four files are gone, 16 are left on two pages and
// page 2 no longer exists; the list then goes back to the first page, not to the last one left.
void TestFilemanagerList::emptiedLastPage()
{
    QVERIFY(m_storage->putDir("mmc0p2/many"));
    fillFolder(m_storage, "mmc0p2/many", 20);
    makeList(650);
    m_list->changeLevel(m_list->model()->index(m_storage->internal() + "/many"));
    m_list->nextPage();
    m_list->nextPage();
    for (int i = 16; i < 20; ++i)
        QVERIFY(QFile::remove(QStringLiteral("%1/many/file%2.txt").arg(m_storage->internal()).arg(i)));
    // Set up after the files are removed, so the first report seen comes from the update.
    QSignalSpy page(m_list, &QFilemanagerListWidget::setPage);
    m_list->fileListViewUpdate();
    QTRY_VERIFY(!page.isEmpty());
    QCOMPARE(pages(page).last(), (QVariantList{0, 2}));
    QCOMPARE(m_list->topRow(), 0);
}

// However low the list is, a page holds at least one row. Three entries then make three pages, and
// the page count never rests on a page size of 0.
void TestFilemanagerList::lowList()
{
    QVERIFY(m_storage->putDir("mmc0p2/many"));
    fillFolder(m_storage, "mmc0p2/many", 3);
    makeList(30);
    QCOMPARE(m_list->showCount(), 1);
    QSignalSpy page(m_list, &QFilemanagerListWidget::setPage);
    m_list->changeLevel(m_list->model()->index(m_storage->internal() + "/many"));
    m_list->nextPage();
    QCOMPARE(pages(page).last(), (QVariantList{1, 3}));
}

// Every page of a folder at counts around the page boundaries, a tap on
// rows of each page and a resize on each.
void TestFilemanagerList::everyPage_data()
{
    QTest::addColumn<int>("rows");
    // Each count is also the name of its data row, so a failure tells the folder size.
    for (int rows : pagedListCounts(4))
        QTest::addRow("%d", rows) << rows;
}

// Hands the shared walker what it needs to know about this list: the page size, the view, the
// number of rows, the row height, and the signals that report pages and taps.
void TestFilemanagerList::everyPage()
{
    QFETCH(int, rows);
    QVERIFY(m_storage->putDir("mmc0p2/many"));
    fillFolder(m_storage, "mmc0p2/many", rows);
    makeList(650);
    // The walk taps and resizes a real window, so it has to be on screen first.
    QVERIFY(QTest::qWaitForWindowExposed(m_list));
    QSignalSpy page(m_list, &QFilemanagerListWidget::setPage);
    QSignalSpy opened(m_list, &QFilemanagerListWidget::executeFile);
    m_list->changeLevel(m_list->model()->index(m_storage->internal() + "/many"));
    QCOMPARE(m_list->rowCount(), rows);

    PagedListWalk w;
    w.follow(m_list, &QFilemanagerListWidget::showCount);
    w.view = m_list->listView();
    w.rows = rows;
    w.rowHeight = m_list->listView()->gridSize().height();
    w.labelFrom(&page);
    // Turns the opened path back into a row number: file07.txt has the base name file07, and the
    // part after the first four letters is 7. This works because the padded names are listed in
    // number order. Any other name gives -2, which is no row.
    w.tapsTold(&opened, [](const QList<QVariant> &told) {
        const QString name = QFileInfo(told.at(1).toString()).completeBaseName();
        return name.startsWith(QLatin1String("file")) ? name.mid(4).toInt() : -2;
    });
    w.walk(4);
}

// The codes 0, 1 and 2 are the first argument of executeFile for documents, pictures and music.
// The mixed case in the names shows that the suffix is matched without regard to case.
void TestFilemanagerList::opening_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("folder");
    QTest::addColumn<int>("code");   // -1: not listed; -2: entered

    QTest::newRow("BOOK.PDF") << "BOOK.PDF" << false << 0;
    QTest::newRow("Song.Mp3") << "Song.Mp3" << false << 2;
    QTest::newRow("photo.JPG") << "photo.JPG" << false << 1;
    QTest::newRow("tale.fb2") << "tale.fb2" << false << 0;
    QTest::newRow("notes.rtf") << "notes.rtf" << false << -1;
    // A folder whose name ends in a known suffix is still a folder: it is entered, and nothing is
    // opened.
    QTest::newRow("folder x.pdf") << "x.pdf" << true << -2;
}

void TestFilemanagerList::opening()
{
    QFETCH(QString, name);
    QFETCH(bool, folder);
    QFETCH(int, code);

    if (folder)
        QVERIFY(m_storage->putDir("mmc0p2/" + name));
    else
        QVERIFY(m_storage->put("mmc0p2/" + name));
    makeList(650);
    QSignalSpy open(m_list, &QFilemanagerListWidget::executeFile);
    const QModelIndex row = indexOf(name);
    // A file of an unknown kind gets no row, so there is nothing to click.
    if (code == -1) {
        QVERIFY(!row.isValid());
        return;
    }
    QVERIFY(row.isValid());
    // Emitting the view's signal runs the list's handler without a mouse, so the result can be
    // checked on the next line.
    emit m_list->listView()->clicked(row);
    if (code == -2) {
        QCOMPARE(open.size(), 0);
        QCOMPARE(m_list->currentPath(), m_storage->internal() + "/" + name);
        return;
    }
    QCOMPARE(open.size(), 1);
    QCOMPARE(open.first(), (QVariantList{code, m_storage->internal() + "/" + name}));
}

// The return value of handleBack says whether it went up a level. At the storage root it is false
// and the path stays, which lets the caller deal with the key itself.
void TestFilemanagerList::backAtRoot()
{
    QVERIFY(m_storage->put("mmc0p2/books/deep/a.txt"));
    makeList(650);
    QVERIFY(!m_list->handleBack());
    QCOMPARE(m_list->currentPath(), m_storage->internal());
    // Goes two levels down in one step; going back still passes through the parent folder, one
    // level at a time.
    m_list->changeLevel(m_list->model()->index(m_storage->internal() + "/books/deep"));
    QVERIFY(m_list->handleBack());
    QCOMPARE(m_list->currentPath(), m_storage->internal() + "/books");
    QVERIFY(m_list->handleBack());
    QCOMPARE(m_list->currentPath(), m_storage->internal());
    QCOMPARE(m_list->topRow(), 0);
    QVERIFY(!m_list->handleBack());
}

// The storage root is cut from the front of the path without regard to case, and the rest keeps
// its spelling. The root itself becomes an empty string.
void TestFilemanagerList::pathLabel()
{
    makeList(650);
    QString out;
    QMetaObject::invokeMethod(m_list, "transPathFromPhyToAbs", Q_RETURN_ARG(QString, out),
                              Q_ARG(QString, m_storage->internal().toUpper() + "/Books"));
    QCOMPARE(out, QStringLiteral("/Books"));
    QMetaObject::invokeMethod(m_list, "transPathFromPhyToAbs", Q_RETURN_ARG(QString, out),
                              Q_ARG(QString, m_storage->internal()));
    // The variable still held /Books from the first call, so the empty value must come from the
    // second.
    QCOMPARE(out, QString());
}

void TestFilemanagerList::noCard()
{
    QVERIFY(!Vela::mmcState());
    makeList(650);
    QStringList notices;
    // The notice has to be closed from here, as the call that shows it returns only afterwards.
    ModalWatcher close([&](QWidget *w) {
        notices << dialogText(w);
        w->close();
    });
    QMetaObject::invokeMethod(m_list, "updateFileListToSdRoot");
    QCOMPARE(notices, QStringList{"No SD Card!"});
    QCOMPARE(m_list->diskState(), 0);
    QCOMPARE(m_list->currentPath(), m_storage->internal());
}

// Uses a whole screen, so m_list stays null. The card's folder is filled before the card is
// switched on; the command changes the card state, not the files.
void TestFilemanagerList::cardRemovedWhileShown()
{
    QVERIFY(m_storage->put("mmc1p1/card.pdf"));
    QVERIFY(m_storage->put("mmc0p2/inside.pdf"));
    auto *screen = new QFileManager;
    screen->resize(600, 662);
    screen->show();
    QFilemanagerListWidget *files = screen->list();
    Vela::runCommand(QStringLiteral("<mmc.on>"));
    QSignalSpy path(files, &QFilemanagerListWidget::updatePathLabelByPath);
    QMetaObject::invokeMethod(files, "updateFileListToSdRoot");
    QCOMPARE(files->diskState(), 1);
    QCOMPARE(files->currentPath(), m_storage->card());
    // The card's root is shown as an empty path, just like the internal root.
    QCOMPARE(path.last().first().toString(), QString());
    QSignalSpy back(files, &QFilemanagerListWidget::returnToInternal);
    Vela::runCommand(QStringLiteral("<mmc.off>"));
    // Read right after the command, with no waiting: the list has told of the loss once and is
    // back on internal storage by then.
    QCOMPARE(back.size(), 1);
    QCOMPARE(files->diskState(), 0);
    QCOMPARE(files->currentPath(), m_storage->internal());
    delete screen;
}

void TestFilemanagerList::rowTexts()
{
    QVERIFY(m_storage->putDir("mmc0p2/Books"));
    QVERIFY(m_storage->put("mmc0p2/<b>bold<i>.txt", QByteArray(1536, 'a')));
    makeList(650);
    QFilemanagerListItem item;
    item.setListWidget(m_list);
    item.setModelIndex(indexOf("Books"));
    QCOMPARE(item.findChild<VelaLabel *>("ItemName")->text(), QStringLiteral("[Books]"));
    QCOMPARE(item.findChild<VelaLabel *>("ItemSize")->text(), QString());
    const QModelIndex file = indexOf("<b>bold<i>.txt");
    // The same item is reused for a file, so the brackets and the empty size of the folder must
    // both be replaced.
    item.setModelIndex(file);
    QCOMPARE(item.findChild<VelaLabel *>("ItemName")->text(), QStringLiteral("<b>bold<i>.txt"));
    // A label left to detect the format would take a name like this for markup and hide the tags.
    QCOMPARE(item.findChild<VelaLabel *>("ItemName")->textFormat(), Qt::PlainText);
    // Worded as the file search words it, in the program's language.
    QCOMPARE(item.findChild<VelaLabel *>("ItemSize")->text(), VelaSearchFileListItem::sizeText(1536));
    // 1536 bytes are 1.5 KB, and the fraction is dropped.
    QCOMPARE(item.findChild<VelaLabel *>("ItemSize")->text(), QStringLiteral("1 KB"));
    QVERIFY(!item.findChild<QLabel *>("fileIconLabel")->pixmap(Qt::ReturnByValue).isNull());
}

// An empty picture means that none of the program's own pictures belongs to the name. With several
// dots only the last suffix counts: book.tar.pdf is a document, archive.tar.gz is not.
void TestFilemanagerList::icons_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("folder");
    QTest::addColumn<QString>("picture");

    const QString doc = ":/VelaFilemanager/res/btn_doc_icon.png";
    QTest::newRow("REPORT.PDF") << "REPORT.PDF" << false << doc;
    QTest::newRow("report.pdf") << "report.pdf" << false << doc;
    QTest::newRow("book.tar.pdf") << "book.tar.pdf" << false << doc;
    QTest::newRow("photo.JPG") << "photo.JPG" << false << ":/VelaFilemanager/res/btn_image_icon.png";
    QTest::newRow("song.Mp3") << "song.Mp3" << false << ":/VelaFilemanager/res/btn_music_icon.png";
    QTest::newRow("archive.tar.gz") << "archive.tar.gz" << false << "";
    QTest::newRow("README") << "README" << false << "";
    QTest::newRow("novel.chm") << "novel.chm" << false << "";
    QTest::newRow("folder Books") << "Books" << true << ":/VelaFilemanager/res/btn_folder_icon.png";
}

void TestFilemanagerList::icons()
{
    QFETCH(QString, name);
    QFETCH(bool, folder);
    QFETCH(QString, picture);

    if (folder)
        QVERIFY(m_storage->putDir("mmc0p2/" + name));
    else
        QVERIFY(m_storage->put("mmc0p2/" + name));
    const QFileInfo info(m_storage->internal() + "/" + name);
    QCOMPARE(QFilemanagerIconProvider::pictureFor(info), picture);
    QFilemanagerIconProvider icons;
    const QImage shown = icons.icon(info).pixmap(49, 49).toImage();
    if (picture.isEmpty()) {
        // Without a picture of its own a name may get no icon or some other one, but none of these
        // four.
        for (const char *p : {"doc", "image", "music", "folder"}) {
            const QImage own = QPixmap(QStringLiteral(":/VelaFilemanager/res/btn_%1_icon.png").arg(p)).toImage();
            // Images in different formats compare unequal even when they look the same, so the
            // format is matched first. A null image has no format to convert to, hence the test
            // before it.
            QVERIFY(shown.isNull() || shown != own.convertToFormat(shown.format()));
        }
    } else {
        // A wrong resource path does not fail by itself; it loads as a null pixmap.
        QVERIFY(!QPixmap(picture).isNull());
    }
}

void TestFilemanagerList::rowButtonsByMode()
{
    QVERIFY(m_storage->put("mmc0p2/a.txt"));
    QVERIFY(m_storage->put("mmc0p2/b.txt"));
    makeList(650);
    const QModelIndex a = indexOf("a.txt");
    const QModelIndex b = indexOf("b.txt");
    QFilemanagerListItem item;
    item.setListWidget(m_list);
    // Sets the index again each time, so the item reads the present mode and marks, and packs its
    // three buttons into one string in the order delete, copy, rename. A dash is a hidden button,
    // a small letter an empty one, a capital a marked one: D-- is a row marked for deletion.
    auto state = [&](const QModelIndex &i) {
        item.setModelIndex(i);
        QString s;
        // isHidden looks at the button's own state. The item is never shown, so isVisible would be
        // false for all three buttons.
        s += item.findChild<QCheckBox *>("delCheckBox")->isHidden() ? '-' : (item.findChild<QCheckBox *>("delCheckBox")->isChecked() ? 'D' : 'd');
        s += item.findChild<QCheckBox *>("copyCheckBox")->isHidden() ? '-' : (item.findChild<QCheckBox *>("copyCheckBox")->isChecked() ? 'C' : 'c');
        s += item.findChild<QRadioButton *>("renameRadioButton")->isHidden() ? '-'
                                                        : (item.findChild<QRadioButton *>("renameRadioButton")->isChecked() ? 'R' : 'r');
        return s;
    };
    QCOMPARE(state(a), QStringLiteral("---"));
    m_list->setDeleteMode(true);
    emit m_list->listView()->clicked(a);
    QCOMPARE(state(a), QStringLiteral("D--"));
    QCOMPARE(state(b), QStringLiteral("d--"));
    emit m_list->listView()->clicked(a);   // twice: unmarked again
    QCOMPARE(state(a), QStringLiteral("d--"));
    QVERIFY(m_list->deleteCheckedIndexes().isEmpty());
    // Leaves the row marked for deletion, so a mark carried over into copy mode would show as a
    // capital C.
    emit m_list->listView()->clicked(a);
    // The copy mode shows its own marks, not the delete marks.
    m_list->setDeleteMode(false);
    m_list->setCopyMode(true);
    QCOMPARE(state(a), QStringLiteral("-c-"));
    m_list->setCopyMode(false);
    m_list->setRenameMode(true);
    QCOMPARE(state(a), QStringLiteral("--r"));
    // Renaming takes one row only: choosing b takes the choice away from a.
    emit m_list->listView()->clicked(a);
    emit m_list->listView()->clicked(b);
    QCOMPARE(state(a), QStringLiteral("--r"));
    QCOMPARE(state(b), QStringLiteral("--R"));
}

void TestFilemanagerList::middleElision()
{
    const QString name = QStringLiteral("The beginning of a very long file name that cannot fit in one row at all.pdf");
    QVERIFY(m_storage->put("mmc0p2/" + name));
    makeList(650);
    QFilemanagerListItem item;
    item.setListWidget(m_list);
    item.resize(580, 80);
    item.setModelIndex(indexOf(name));
    // The name is cut to the label's width, so the layout must have placed the label before the
    // item is painted.
    item.layout()->activate();
    item.grab();   // as the delegate paints a row
    // text() is not virtual in QLabel, so the cast reads the string the base label holds, which is
    // the shortened one.
    const QString shown = static_cast<QLabel *>(item.findChild<VelaLabel *>("ItemName"))->text();
    QVERIFY2(shown.size() < name.size(), qPrintable(shown));
    QVERIFY2(shown.startsWith(QStringLiteral("The beg")), qPrintable(shown));
    // The cut is made in the middle, so the suffix that tells the kind of file stays readable.
    QVERIFY(shown.endsWith(QStringLiteral(".pdf")));
    QVERIFY(shown.contains(QChar(0x2026)));
}

QTEST_MAIN(TestFilemanagerList)
#include "tst_filemanagerlist.moc"
