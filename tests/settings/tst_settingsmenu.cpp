/*
 * Drives the settings menu and the pages it opens inside a StackManager, and checks the row
 * delegate's look and painting on their own. Each menu test pushes a fresh QSettingList onto its
 * own manager, sends it keys, clicks or direct calls, then reads the outcome from the manager's
 * top form and last title. Paging is read from the child widgets, which are found by object name.
 * Only the kit member outlives a single test.
 */
#include "settings/qitemlist.h"
#include "settings/qsettingadvancedsetting.h"
#include "settings/qsettingdeviceinfo.h"
#include "settings/qsettinglist.h"
#include "settings/qsettinglistdelegate.h"
#include "settings/qsettingorientation.h"
#include "settingsfixture.h"
#include "widgets/velapageslider.h"

#include <QKeyEvent>
#include <QListView>
#include <QPainter>
#include <QSignalSpy>
#include <QStringListModel>
#include <QtTest>

class TestSettingsMenu : public QObject
{
    Q_OBJECT

private slots:
    void delegateLook_data();
    void delegateLook();
    void selectedRowIsWhiteOnBlack();
    void menuPaging();
    void pageClosesBackToMenu();
    void invalidRowOpensNothing();
    void informationAndAdvancedPages();

private:
    // The lookup needs a VelaPageSlider named pageField somewhere below the menu; the string and
    // the object name have to change together.
    static QString pageText(QSettingList *menu)
    {
        return menu->findChild<VelaPageSlider *>(QStringLiteral("pageField"))->text();
    }
    static QItemList *list(QSettingList *menu) { return menu->findChild<QItemList *>(QStringLiteral("listView")); }
    // sendEvent delivers at once and needs no keyboard focus, so the widget's handler has run when
    // this returns. No release event follows.
    static void press(QWidget *w, int key)
    {
        QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    }
    // visualRect is in viewport coordinates, so the click goes to the viewport and not to the
    // view. The row has to be on the page being shown, or its centre lies outside the viewport.
    static void tapRow(QItemList *l, int row)
    {
        QListView *view = l->view();
        const QRect r = view->visualRect(view->model()->index(row, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
    }

    // Built with the test object, after QTEST_MAIN has created the application, and kept until the
    // last test is over.
    KitRoot kit;
};

void TestSettingsMenu::delegateLook_data()
{
    QTest::addColumn<bool>("grayed");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<bool>("showSelection");
    QTest::addColumn<int>("look");
    QTest::newRow("plain") << false << false << true << int(QSettingListDelegate::Plain);
    QTest::newRow("selected") << false << true << true << int(QSettingListDelegate::Selected);
    // The style's selected bit is not enough by itself: with showSelection off the row stays
    // Plain.
    QTest::newRow("selected, selection not shown") << false << true << false << int(QSettingListDelegate::Plain);
    QTest::newRow("grayed") << true << false << true << int(QSettingListDelegate::Grayed);
    QTest::newRow("grayed wins over selected") << true << true << true << int(QSettingListDelegate::Grayed);
}

void TestSettingsMenu::delegateLook()
{
    QFETCH(bool, grayed);
    QFETCH(bool, selected);
    QFETCH(bool, showSelection);
    QFETCH(int, look);
    QSettingListDelegate d;
    d.setGrayed(grayed);
    d.setShowSelection(showSelection);
    QStyleOptionViewItem option;
    if (selected)
        option.state |= QStyle::State_Selected;
    QCOMPARE(int(d.look(option)), look);
    // The size is asked with an invalid index, so it may depend neither on the row's data nor on
    // the look.
    QCOMPARE(d.sizeHint(option, QModelIndex()), QSize(600, 84));
}

// The painted row: dark when chosen, light otherwise, scaled into the row.
void TestSettingsMenu::selectedRowIsWhiteOnBlack()
{
    QStringListModel model({QStringLiteral("Orientation")});
    QSettingListDelegate d;
    d.setShowSelection(true);
    // Gives the share of dark pixels in whole percent, or -1 when any pixel kept the red
    // background. Of the 48000 pixels, 38880 dark ones give 81, the least that passes as chosen.
    auto darkShare = [&](bool selected) -> int {
        QImage img(600, 80, QImage::Format_RGB32);
        // Pure red marks unpainted pixels; its gray value of 87 is also above the dark limit of
        // 64.
        img.fill(Qt::red);
        QPainter p(&img);
        QStyleOptionViewItem option;
        option.rect = img.rect();
        if (selected)
            option.state |= QStyle::State_Selected;
        d.paint(&p, option, model.index(0));
        p.end();
        int dark = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QRgb c = img.pixel(x, y);
                if (c == qRgb(255, 0, 0))
                    return -1;    // the row was not filled
                if (qGray(c) < 64)
                    ++dark;
            }
        return dark * 100 / (img.width() * img.height());
    };
    const int chosen = darkShare(true);
    QVERIFY2(chosen > 80, qPrintable(QString::number(chosen)));
    const int plain = darkShare(false);
    // The lower bound is needed because the -1 of an unfilled row would pass the upper one.
    QVERIFY(plain >= 0 && plain < 20);
}

void TestSettingsMenu::menuPaging()
{
    StackManager manager;
    auto *menu = new QSettingList;
    manager.pushForm(menu);
    QCOMPARE(manager.lastTitle(), QStringLiteral("Settings"));
    // Nine rows at eight to a page make two pages. The text counts pages from 1, page() from 0.
    QTRY_COMPARE(pageText(menu), QStringLiteral("1 of 2"));
    QCOMPARE(list(menu)->view()->model()->rowCount(), 9);
    QCOMPARE(list(menu)->rowsPerPage(), 8);

    press(menu, Qt::Key_PageDown);
    QCOMPARE(pageText(menu), QStringLiteral("2 of 2"));
    // The page text is checked straight after the key, but the list's top row only once pending
    // events have run. Page 1 starts at row 1 * 8 = 8, the ninth and last entry.
    QApplication::processEvents();
    QCOMPARE(list(menu)->topRow(), 8);
    QCOMPARE(list(menu)->view()->model()->index(8, 0).data().toString(), QStringLiteral("Screen Saver"));
    // Paging stops at the last page and does not wrap round; the second Page Up below checks the
    // same at the first.
    press(menu, Qt::Key_PageDown);
    QCOMPARE(pageText(menu), QStringLiteral("2 of 2"));
    QCOMPARE(list(menu)->page(), 1);
    press(menu, Qt::Key_PageUp);
    QCOMPARE(pageText(menu), QStringLiteral("1 of 2"));
    press(menu, Qt::Key_PageUp);
    QCOMPARE(pageText(menu), QStringLiteral("1 of 2"));
    QCOMPARE(list(menu)->page(), 0);
}

void TestSettingsMenu::pageClosesBackToMenu()
{
    StackManager manager;
    auto *menu = new QSettingList;
    manager.pushForm(menu);
    QTRY_COMPARE(pageText(menu), QStringLiteral("1 of 2"));
    // Pending layout work has to run first, since the tap takes its position from the row's
    // current rectangle.
    QApplication::processEvents();
    tapRow(list(menu), QSettingList::Orientation);
    auto *page = qobject_cast<QSettingOrientation *>(manager.top());
    QVERIFY(page);
    QCOMPARE(manager.lastTitle(), QStringLiteral("Orientation"));
    QVERIFY(manager.menu->isHidden());

    press(page, Qt::Key_Back);
    // Closing may need the event loop, hence the retrying compare. The cast gives both sides the
    // same pointer type, which the macro requires.
    QTRY_COMPARE(manager.top(), static_cast<VelaForm *>(menu));
    QCOMPARE(manager.lastTitle(), QStringLiteral("Settings"));
    // The tapped row stays chosen: white on black when the menu is back.
    QListView *view = list(menu)->view();
    QCOMPARE(view->currentIndex().row(), int(QSettingList::Orientation));
    QVERIFY(view->selectionModel()->isSelected(view->currentIndex()));
}

void TestSettingsMenu::invalidRowOpensNothing()
{
    StackManager manager;
    auto *menu = new QSettingList;
    manager.pushForm(menu);
    QApplication::processEvents();
    // A default index is invalid and its row is -1, so the menu must stay on top.
    menu->settingItemSelect(QModelIndex());
    QCOMPARE(manager.top(), static_cast<VelaForm *>(menu));
}

// The device-information and advanced rows open their pages; the advanced
// page's restore signals reach the menu's, and its Back brings the menu's
// title back.
void TestSettingsMenu::informationAndAdvancedPages()
{
    StackManager manager;
    auto *menu = new QSettingList;
    manager.pushForm(menu);
    menu->settingItemSelect(list(menu)->view()->model()->index(int(QSettingList::DeviceInfo), 0));
    QVERIFY(qobject_cast<QSettingDeviceInfo *>(manager.top()));
    QCOMPARE(manager.lastTitle(), QStringLiteral("Device info"));
    QKeyEvent back(QEvent::KeyPress, Qt::Key_Back, Qt::NoModifier);
    QApplication::sendEvent(manager.top(), &back);
    QTRY_COMPARE(manager.top(), static_cast<VelaForm *>(menu));
    QCOMPARE(manager.lastTitle(), QStringLiteral("Settings"));

    menu->settingItemSelect(list(menu)->view()->model()->index(int(QSettingList::Advanced), 0));
    auto *advanced = qobject_cast<QSettingAdvancedSetting *>(manager.top());
    QVERIFY(advanced);
    QCOMPARE(manager.lastTitle(), QStringLiteral("Advanced Setting"));
    // The spies listen on the menu and must exist before the page emits. The test emits the page's
    // signals itself, so a count of 1 shows that each was forwarded exactly once; a doubled
    // connection would give 2.
    QSignalSpy begin(menu, &QSettingList::restoreBegin);
    QSignalSpy failed(menu, &QSettingList::restoreFailed);
    emit advanced->restoreBegin(QStringLiteral("Please wait..."));
    emit advanced->restoreFailed();
    QCOMPARE(begin.count(), 1);
    QCOMPARE(failed.count(), 1);
}

QTEST_MAIN(TestSettingsMenu)
#include "tst_settingsmenu.moc"
