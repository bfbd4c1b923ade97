// Thumbnail rows, the paged thumbnail list and the sort pop-up.
#include "image/imagelist.h"
#include "image/imagestate.h"
#include "device/vela.h"
#include "widgets/velalabel.h"
#include "widgets/velalistview.h"
#include "pagedlistwalk.h"
#include "testroot.h"

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

// The lists here are fed with records put straight into the shared picture model, so no picture
// files are needed. The usual order is fillLibrary(), makeList() and then resetUi(), which fills
// the list and reports its first page.
class TestImageList : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void everyPage_data();
    void everyPage();
    void rows_data();
    void rows();
    void rowsOnOneGrid();
    void pressReportsRow();
    void paging_data();
    void paging();
    void handleBack_data();
    void handleBack();
    void handleSort_data();
    void handleSort();
    void storedOrderOtherThanBoth();
    void sortPopUp();

private:
    // n records a0.png .. named by row, in path order.
    void fillLibrary(int n);
    std::unique_ptr<QImageListWidget> makeList(int rows);

    std::unique_ptr<TestRoot> m_root;
};

void TestImageList::initTestCase()
{
    m_root.reset(new TestRoot);
    QVERIFY(m_root->isValid());
    QVERIFY(registerPictureBundle());
}

void TestImageList::init()
{
    // Sorting tests store this key, and a list built later would take up their order.
    Vela::settings()->remove(QStringLiteral("image/sort_type"));
    ImageState::onFocus = false;
    ImageState::thumbnailReady = false;
    ImageModel::getInstance()->unload();
}

void TestImageList::fillLibrary(int n)
{
    ImageModel *m = ImageModel::getInstance();
    // The model is shared, so records of an earlier call have to go before new ones are appended.
    m->unload();
    for (int i = 0; i < n; ++i) {
        QImageInfo info;
        // Two digits keep path order equal to row order for up to 100 records; "p100" would sort
        // before "p11".
        info.name = QStringLiteral("p%1").arg(i, 2, 10, QLatin1Char('0'));
        info.path = QStringLiteral("/x/%1.png").arg(info.name);
        // Times fall by a second a row, 07:04:09 for row 0 and 07:04:01 for row 8, so sorting by
        // time turns the order round.
        info.lastModified = QDateTime(QDate(2010, 3, 5), QTime(7, 4, 9)).addSecs(-i);
        m->append(info);
    }
}

std::unique_ptr<QImageListWidget> TestImageList::makeList(int rows)
{
    std::unique_ptr<QImageListWidget> list(new QImageListWidget);
    // The 50 extra pixels are less than a row: for 4 rows the height is 482, which has no room for
    // a fifth row of 108.
    list->resize(600, rows * 108 + 50);
    list->show();
    return list;
}

// Every page at counts around the page boundaries, a tap on rows of each
// page and a resize on each.
void TestImageList::everyPage_data()
{
    QTest::addColumn<int>("rows");
    // The 4 has to match the rows per page that everyPage() gives to makeList() and walk().
    for (int rows : pagedListCounts(4))
        QTest::addRow("%d", rows) << rows;
}

void TestImageList::everyPage()
{
    QFETCH(int, rows);
    fillLibrary(rows);
    auto list = makeList(4);
    // Both spies exist before resetUi(), so the page signal it sends is already there for the walk
    // to read.
    QSignalSpy page(list.get(), &QImageListWidget::setPage);
    QSignalSpy selected(list.get(), &QImageListWidget::imageSelected);
    list->resetUi();
    QVERIFY(QTest::qWaitForWindowExposed(list.get()));

    PagedListWalk w;
    w.follow(list.get(), &QImageListWidget::rowsPerPage);
    w.view = list->listView();
    w.rows = rows;
    w.rowHeight = 108;
    // Far right in the row, on the empty space that pressReportsRow() also presses.
    w.tapX = 560;
    w.labelFrom(&page);
    // Turns a recorded signal into its row. When path and row disagree, as with "/x/p03.png" and
    // 4, it gives -2, which no row has.
    w.tapsTold(&selected, [](const QList<QVariant> &told) {
        // The row told and the picture's own name agree.
        const int row = told.at(1).toInt();
        return told.at(0).toString() == QStringLiteral("/x/p%1.png").arg(row, 2, 10, QLatin1Char('0')) ? row : -2;
    });
    w.walk(4);
}

void TestImageList::rows_data()
{
    QTest::addColumn<bool>("ready");
    QTest::addColumn<bool>("hasThumbnail");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QDateTime>("time");
    QTest::addColumn<QString>("dateText");
    QTest::addColumn<QString>("shown");  // "placeholder", "thumbnail", "none"

    const QDateTime t(QDate(2010, 3, 5), QTime(7, 4, 9));
    // A thumbnail exists here, but the ready flag is still off, so the placeholder must win.
    QTest::newRow("before thumbnails") << false << true << "beach" << t << "2010-03-05T07:04:09" << "placeholder";
    QTest::newRow("thumbnail") << true << true << "beach" << t << "2010-03-05T07:04:09" << "thumbnail";
    QTest::newRow("never made") << true << false << "beach" << t << "2010-03-05T07:04:09" << "none";
    // An invalid time must give an empty date text, and the tags in the name must show as typed.
    QTest::newRow("markup in the name") << true << true << "<b>x</b>" << QDateTime() << "" << "thumbnail";
}

void TestImageList::rows()
{
    QFETCH(bool, ready);
    QFETCH(bool, hasThumbnail);
    QFETCH(QString, name);
    QFETCH(QDateTime, time);
    QFETCH(QString, dateText);
    QFETCH(QString, shown);

    QImageInfo info;
    info.name = name;
    info.path = QStringLiteral("/x/") + name + QStringLiteral(".png");
    info.lastModified = time;
    if (hasThumbnail) {
        // The pixmap fits into the photo area of 130 x 100, so the row has no need to scale it and
        // rows() can expect the very same pixmap back.
        info.thumbnail = QPixmap(130, 65);
        info.thumbnail.fill(Qt::black);
    }
    // Set before setData(), as the expected picture depends on it.
    ImageState::thumbnailReady = ready;
    QImageItem item;
    QCOMPARE(item.size(), QSize(600, 108));
    item.setData(info, 7);
    auto *nameLabel = item.findChild<QLabel *>(QStringLiteral("name"));
    auto *dateLabel = item.findChild<QLabel *>(QStringLiteral("dateTime"));
    auto *photo = item.findChild<QLabel *>(QStringLiteral("photo"));
    QVERIFY(nameLabel && dateLabel && photo);
    QCOMPARE(nameLabel->textFormat(), Qt::PlainText);
    QCOMPARE(qobject_cast<VelaLabel *>(nameLabel)->text(), name);
    QCOMPARE(qobject_cast<VelaLabel *>(dateLabel)->text(), dateText);
    // The by-value form gives a null pixmap for a label without a picture, so the "none" case
    // needs no pointer check.
    const QPixmap pic = photo->pixmap(Qt::ReturnByValue);
    if (shown == QLatin1String("placeholder")) {
        QVERIFY(!pic.isNull());
        QCOMPARE(pic.toImage(), QPixmap(QStringLiteral(":/VelaImage/res/icon_photo_dummy file.png")).toImage());
        // A picture not read yet does not look like one that cannot be read.
        const QImage broken = QPixmap(QStringLiteral(":/VelaImage/res/icon_photo_broken file.png")).toImage();
        QVERIFY(!broken.isNull());
        // Both are brought to one format first, since images of different formats may compare as
        // unequal even when they look alike.
        QVERIFY(pic.toImage().convertToFormat(QImage::Format_ARGB32) != broken.convertToFormat(QImage::Format_ARGB32));
    } else if (shown == QLatin1String("thumbnail")) {
        // The same cache key means the label shows the record's own pixmap; a scaled copy would
        // have another key.
        QCOMPARE(pic.cacheKey(), info.thumbnail.cacheKey());
    } else {
        QVERIFY(pic.isNull());
    }
    QCOMPARE(item.path(), info.path);
    QCOMPARE(item.row(), 7);
}

void TestImageList::rowsOnOneGrid()
{
    // Thumbnails of every shape, and a record without one.
    fillLibrary(4);
    ImageModel *m = ImageModel::getInstance();
    // The last entry is an invalid size, for which isEmpty() is true, so that record keeps its
    // null thumbnail.
    const QList<QSize> shapes{{130, 100}, {130, 20}, {33, 100}, {}};
    for (int row = 0; row < shapes.size(); ++row) {
        QImageInfo info = m->recordAt(row);
        if (!shapes.at(row).isEmpty()) {
            info.thumbnail = QPixmap(shapes.at(row));
            info.thumbnail.fill(Qt::black);
        }
        m->replaceAt(row, info);
    }
    ImageState::thumbnailReady = true;
    auto list = makeList(4);
    list->resetUi();
    QVERIFY(QTest::qWaitForWindowExposed(list.get()));
    // The dividers, seen left of the photos: one every 108 pixels.
    const QImage shot = list->listView()->viewport()->grab().toImage();
    QList<int> dividers;
    // Walks down the pixel column at x = 3 and notes where dark begins: a pixel under 200 with a
    // lighter one above it. A line several pixels thick is thus counted once. The test for y == 0
    // comes first, so that pixel(3, -1) is not read.
    for (int y = 0; y < qMin(shot.height(), 4 * 108); ++y) {
        if (qGray(shot.pixel(3, y)) < 200 && (y == 0 || qGray(shot.pixel(3, y - 1)) >= 200))
            dividers << y;
    }
    // Checked before the loop, which would pass without comparing anything if no divider had been
    // found.
    QCOMPARE(dividers.size(), 4);
    for (int i = 1; i < dividers.size(); ++i)
        QCOMPARE(dividers.at(i) - dividers.at(i - 1), 108);
    // And the photo area keeps its full size in every row.
    QImageItem item;
    // One item takes the four shapes in turn, so a size left behind by one record would show up
    // with the next.
    QLabel *photo = item.findChild<QLabel *>(QStringLiteral("photo"));
    for (int row = 0; row < shapes.size(); ++row) {
        item.setData(m->recordAt(row), row);
        // The item is not shown, so its layout is made to run now instead of waiting for events.
        item.layout()->activate();
        QCOMPARE(photo->size(), QSize(130, 100));
    }
}

void TestImageList::pressReportsRow()
{
    fillLibrary(6);
    auto list = makeList(4);
    list->resetUi();
    QSignalSpy selected(list.get(), &QImageListWidget::imageSelected);
    VelaListView *view = list->listView();
    QVERIFY(QTest::qWaitForWindowExposed(list.get()));
    // The third row, pressed on its photo and on its empty space.
    for (int x : {170, 560}) {
        QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(x, 2 * 108 + 50));
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(x, 2 * 108 + 50));
    }
    // Waits for both reports, in case they are delivered after the release.
    QTRY_COMPARE(selected.count(), 2);
    for (const QList<QVariant> &args : selected) {
        QCOMPARE(args.at(0).toString(), QStringLiteral("/x/p02.png"));
        QCOMPARE(args.at(1).toInt(), 2);
    }
}

void TestImageList::paging_data()
{
    QTest::addColumn<int>("images");
    QTest::addColumn<int>("pages");
    QTest::addColumn<QList<int>>("nextTops");  // setTopIndex of three next pages
    QTest::addColumn<QList<int>>("prevTops");  // then of three previous pages

    // Nine pictures have pages starting at rows 0, 4 and 8. Two steps forward reach 4 and 8 and
    // the third cannot move, which is reported as -1; the way back gives 4, 0 and again -1.
    QTest::newRow("9 images") << 9 << 3 << QList<int>{4, 8, -1} << QList<int>{4, 0, -1};
    QTest::newRow("4 images") << 4 << 1 << QList<int>{-1, -1, -1} << QList<int>{-1, -1, -1};
    // An empty library has 0 pages, not one empty page.
    QTest::newRow("empty") << 0 << 0 << QList<int>{-1, -1, -1} << QList<int>{-1, -1, -1};
}

void TestImageList::paging()
{
    QFETCH(int, images);
    QFETCH(int, pages);
    QFETCH(QList<int>, nextTops);
    QFETCH(QList<int>, prevTops);

    fillLibrary(images);
    auto list = makeList(4);
    QCOMPARE(list->rowsPerPage(), 4);
    QSignalSpy page(list.get(), &QImageListWidget::setPage);
    QSignalSpy top(list.get(), &QImageListWidget::setTopIndex);
    list->resetUi();
    // takeLast() also removes the signal, so the checks further down see newer ones. It needs a
    // non-empty list, so the step before must have sent a signal.
    QCOMPARE(page.takeLast(), (QList<QVariant>{0, pages}));
    QCOMPARE(top.takeLast(), QList<QVariant>{0});
    // Up to the last page's first row, never past the last row.
    QCOMPARE(list->listView()->verticalScrollBar()->maximum(), qMax(0, pages - 1) * 4);

    for (int expected : nextTops) {
        list->nextPage();
        QCOMPARE(top.takeLast().at(0).toInt(), expected);
    }
    // With 0 pages the index stays at 0 instead of becoming -1.
    QCOMPARE(page.takeLast().at(0).toInt(), qMax(0, pages - 1));
    if (images == 9) {
        // The last page shows its one picture at the top.
        QCOMPARE(list->listView()->indexAt(QPoint(10, 10)).row(), 8);
    }
    // Starts from the last page, where the loop above has left the list.
    for (int expected : prevTops) {
        list->prePage();
        QCOMPARE(top.takeLast().at(0).toInt(), expected);
    }
    QCOMPARE(page.takeLast(), (QList<QVariant>{0, pages}));
}

void TestImageList::handleBack_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("top");
    // The top is the first row of the page holding the given row: 6 / 4 = 1, and 1 * 4 = 4.
    QTest::newRow("row 6") << 6 << 4;
    QTest::newRow("row 3") << 3 << 0;
    QTest::newRow("row 8") << 8 << 8;
    // A row of -1, for no picture, leads to the first page.
    QTest::newRow("row -1") << -1 << 0;
}

void TestImageList::handleBack()
{
    QFETCH(int, row);
    QFETCH(int, top);

    fillLibrary(9);
    auto list = makeList(4);
    list->resetUi();
    // The spies are made after resetUi(), so what they record comes from handleBack() alone.
    QSignalSpy page(list.get(), &QImageListWidget::setPage);
    QSignalSpy topIndex(list.get(), &QImageListWidget::setTopIndex);
    list->handleBack(row);
    QCOMPARE(list->topRow(), top);
    QCOMPARE(page.takeLast(), (QList<QVariant>{top / 4, 3}));
    // The way back reports the page but must not send setTopIndex, unlike nextPage() and
    // prePage().
    QCOMPARE(topIndex.count(), 0);
}

void TestImageList::handleSort_data()
{
    QTest::addColumn<int>("sortType");
    QTest::addColumn<int>("stored");
    QTest::addColumn<QString>("firstOnPage2");

    // Names p00..p08, times falling with the row: by time p08 comes first.
    QTest::newRow("time") << 0 << 0 << "/x/p04.png";
    QTest::newRow("file name") << 1 << 1 << "/x/p04.png";
    // A sort type that is neither 0 nor 1 sorts by path and is stored as 1.
    QTest::newRow("other value: by path") << 2 << 1 << "/x/p04.png";
}

void TestImageList::handleSort()
{
    QFETCH(int, sortType);
    QFETCH(int, stored);
    QFETCH(QString, firstOnPage2);

    fillLibrary(9);
    auto list = makeList(4);
    list->resetUi();
    // Moves to the second page first, to show that sorting keeps the page and does not jump to the
    // top.
    list->nextPage();
    QSignalSpy page(list.get(), &QImageListWidget::setPage);
    list->handleSort(sortType);
    QCOMPARE(page.takeLast(), (QList<QVariant>{1, 3}));
    QCOMPARE(list->topRow(), 4);
    QCOMPARE(Vela::settings()->value(QStringLiteral("image/sort_type")).toInt(), stored);
    QCOMPARE(ImageState::imageSortType, stored);
    ImageModel *m = ImageModel::getInstance();
    // Of nine pictures p04 is the middle one and lands on row 4 in both orders. The order by time
    // is therefore told by row 0, where the oldest picture, p08, must be.
    if (stored == 0)
        QCOMPARE(m->getPath(0), QStringLiteral("/x/p08.png"));
    else
        QCOMPARE(m->getPath(4), firstOnPage2);
    QTRY_COMPARE(list->listView()->indexAt(QPoint(10, 10)).row(), 4);
}

void TestImageList::storedOrderOtherThanBoth()
{
    fillLibrary(3);
    ImageModel *m = ImageModel::getInstance();
    QImageInfo info = m->recordAt(0);
    // The name changes but the path stays "/x/p00.png". Sorted by path the record would remain in
    // row 0; by name it goes last, to row 2.
    info.name = QStringLiteral("zz");
    m->replaceAt(0, info);
    Vela::settings()->setValue(QStringLiteral("image/sort_type"), 2);
    auto list = makeList(4);
    list->resetUi();
    QCOMPARE(m->recordAt(2).name, QStringLiteral("zz"));
    // A 2 read from the settings is kept, while handleSort(2) turns it into 1.
    QCOMPARE(ImageState::imageSortType, 2);
}

void TestImageList::sortPopUp()
{
    QImageSortWidget popup;
    QCOMPARE(popup.size(), QSize(280, 129));
    auto *check1 = popup.findChild<QLabel *>(QStringLiteral("check1"));
    auto *check2 = popup.findChild<QLabel *>(QStringLiteral("check2"));
    auto *button1 = popup.findChild<QPushButton *>(QStringLiteral("button1"));
    QVERIFY(check1 && check2 && button1);
    // No stored order: the mark is at "Sort By Filename".
    QVERIFY(check1->isHidden());
    QVERIFY(!check2->isHidden());

    QSignalSpy selected(&popup, &QImageSortWidget::sortSelected);
    QSignalSpy text(&popup, &QImageSortWidget::setSortText);
    QSignalSpy rejected(&popup, &QDialog::rejected);
    popup.show();
    // In the second round the mark is already on this choice, and pressing it again must still
    // report it and close the pop-up.
    for (int round = 1; round <= 2; ++round) {
        QTest::mousePress(button1, Qt::LeftButton);
        // Checked before the release, so the choice has to be made on the press.
        QCOMPARE(selected.count(), round);
        QCOMPARE(selected.last().at(0).toInt(), 0);
        QCOMPARE(text.last().at(0).toString(), QStringLiteral("Sort By Time >>"));
        // The pop-up closes through a rejection even when a choice was made, so the choice is
        // known by sortSelected and not by the dialog's result.
        QCOMPARE(rejected.count(), round);
        QVERIFY(!check1->isHidden());
        QVERIFY(check2->isHidden());
        // Ends the press, so that the button is not still held down when the next round begins.
        QTest::mouseRelease(button1, Qt::LeftButton);
        // The press has closed the pop-up. After the last round this leaves it open for the key
        // checks below.
        popup.show();
    }

    // Escape does nothing; Back closes without a choice.
    QTest::keyClick(&popup, Qt::Key_Escape);
    QVERIFY(popup.isVisible());
    QTest::keyClick(&popup, Qt::Key_Back);
    QVERIFY(!popup.isVisible());
    // Two closings by choice and one by the Back key; the count of choices stays at 2.
    QCOMPARE(rejected.count(), 3);
    QCOMPARE(selected.count(), 2);

    // A stored order by time puts the mark there in a new pop-up.
    Vela::settings()->setValue(QStringLiteral("image/sort_type"), 0);
    // Built after the value is stored, since a new pop-up takes its mark from the stored order.
    QImageSortWidget second;
    QVERIFY(!second.findChild<QLabel *>(QStringLiteral("check1"))->isHidden());
}

QTEST_MAIN(TestImageList)
#include "tst_imagelist.moc"
