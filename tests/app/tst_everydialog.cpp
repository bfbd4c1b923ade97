// Every dialog class of the program, set up as its screen sets it up and
// drawn on a white panel: the frame's lines whole and nothing inside (text,
// a sign, a button, a list row) touching them, and the dialog within the
// panel's width. The widget kit's own prompts have their rows in the
// widgets' test of the same check; here are the others.
#include "appfixture.h"
#include "dialogframe.h"
#include "panelshot.h"
#include "showcatcher.h"

#include "device/vela.h"
#include "filemanager/qfilemanagermenu.h"
#include "input/velakeyboard.h"
#include "input/velanumkeypad.h"
#include "image/imagelist.h"
#include "input/hwr/velahwrpanel.h"
#include "library/velasortwidget.h"
#include "music/qmusicsortwidget.h"
#include "reader/veladoclayout.h"
#include "reader/velanote.h"
#include "reader/velasubmenu.h"
#include "settings/qsettingkeyboard.h"
#include "settings/qsettinglinkpc.h"
#include "widgets/velainputdialog.h"
#include "widgets/velamenudialog.h"
#include "widgets/velasearch.h"
#include "widgets/velatimeouts.h"

#include <QDialog>
#include <QFrame>
#include <QtTest>

#include <functional>

namespace {

// Shows a dialog as its screen does; the test looks at it while it is up.
typedef std::function<void(QWidget *screen)> Run;

} // namespace

Q_DECLARE_METATYPE(Run)

class TestEveryDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void insideFrame_data();
    void insideFrame();
    // The pop-up line entry of the Wi-Fi pages and the browser: its strip
    // of label, field, OK and Cancel is framed, the keypads stand below.
    void entryStripInsideFrame_data();
    void entryStripInsideFrame();

private:
    std::unique_ptr<AppRoot> m_root;
};

void TestEveryDialog::initTestCase()
{
    m_root.reset(new AppRoot);
    // Untimed: each stays up until the test closes it.
    VelaTimeouts::setScale(100);
}

void TestEveryDialog::insideFrame_data()
{
    QTest::addColumn<Run>("run");
    // A framed dialog has its frame checked; a pop-up list or a panel of
    // keys, which has none, only its place on the panel.
    QTest::addColumn<bool>("framed");
    // The panel's width and height (800 x 600 turned).
    QTest::addColumn<QSize>("panel");
    const QSize portrait(600, 800);

    QTest::newRow("note editor, new note") << Run([](QWidget *screen) {
        VelaNote d(screen);
        d.setNewNote(3);
        d.exec();
    }) << true << portrait;
    QTest::newRow("note editor, a note shown") << Run([](QWidget *screen) {
        VelaNote d(screen);
        d.setNote(3, QStringLiteral("The keeper lit the lamp at dusk."));
        d.exec();
    }) << true << portrait;
    QTest::newRow("keyword entry") << Run([](QWidget *screen) {
        VelaSearch d(screen);
        d.setTitle(QStringLiteral("Keyword"));
        d.exec();
    }) << true << portrait;
    QTest::newRow("keyword entry, as tall as its field") << Run([](QWidget *screen) {
        VelaSearch d(screen);
        d.setFitToContent(true);
        d.setText(QStringLiteral("lamp"));
        d.exec();
    }) << true << portrait;
    // The reading screen turned gives the keyword entry its own width of
    // 800 pixels (and places it on the bottom edge).
    QTest::newRow("keyword entry, turned") << Run([](QWidget *screen) {
        VelaSearch d(screen);
        d.setFitToContent(true);
        d.setText(QStringLiteral("lamp"));
        d.resize(screen->width(), d.height());
        d.exec();
    }) << true << QSize(800, 600);
    QTest::newRow("prompt with a hint (page's field, password)") << Run([](QWidget *screen) {
        VelaInputDialog d(screen, Qt::WindowFlags(), QString());
        d.setHint(QStringLiteral("Password"));
        d.exec();
    }) << true << portrait;
    QTest::newRow("reader menu") << Run([](QWidget *screen) {
        VelaSubMenu d(screen);
        d.setTocEnabled(true);
        d.setLayoutEnabled(true);
        d.exec();
    }) << false << portrait;
    QTest::newRow("page mode") << Run([](QWidget *screen) {
        VelaDocLayout d(0, screen);
        d.setSupportedModes(true, true, true);
        // The reading screen gives it its own width.
        d.setFixedWidth(screen->width());
        d.exec();
    }) << false << portrait;
    QTest::newRow("file manager's modes") << Run([](QWidget *screen) {
        QFilemanagerMenu d(screen);
        d.exec();
    }) << false << portrait;
    QTest::newRow("library's sort") << Run([](QWidget *screen) {
        VelaSortWidget d(0, screen);
        d.exec();
    }) << false << portrait;
    QTest::newRow("pictures' sort") << Run([](QWidget *screen) {
        (new QImageSortWidget(screen))->open();
    }) << false << portrait;
    QTest::newRow("music's sort") << Run([](QWidget *screen) {
        (new QMusicSortWidget(screen))->open();
    }) << false << portrait;
    QTest::newRow("PC link") << Run([](QWidget *screen) {
        (new QSettingDialogSync(screen, true))->open();
    }) << false << portrait;
    QTest::newRow("menu of pictures") << Run([](QWidget *screen) {
        auto *d = new VelaMenuDialog(screen);
        d->setTitle(QStringLiteral("Menu"));
        d->setColumns(2);
        for (int i = 0; i < 4; ++i)
            d->addItem(QStringLiteral(":/reader/menu-note"));
        d->show();
    }) << false << portrait;
    QTest::newRow("handwriting panel") << Run([](QWidget *screen) {
        (new VelaHWRPanel(screen))->show();
    }) << false << portrait;
}

void TestEveryDialog::insideFrame()
{
    QFETCH(Run, run);
    QFETCH(bool, framed);
    QFETCH(QSize, panel);
    QWidget screen;
    screen.setFixedSize(panel);
    screen.show();
    bool shown = false;
    QString fault;
    QRect placed;
    whenShown<QDialog>([&](QDialog *d) {
        shown = true;
        placed = d->geometry();
        if (framed)
            fault = dialogFrameFault(onWhitePanel(d), nullptr, 0);
        // A keyboard spans its dialog: nothing of the screen below shows
        // beside it.
        for (const VelaKeyboard *k : d->findChildren<VelaKeyboard *>()) {
            if (fault.isEmpty() && k->isVisibleTo(d) && k->width() != d->width())
                fault = QStringLiteral("a keyboard %1 pixels wide in a dialog %2 wide").arg(k->width()).arg(d->width());
        }
        d->close();
    });
    run(&screen);
    QTRY_VERIFY(shown);
    QVERIFY2(fault.isEmpty(), qPrintable(QStringLiteral("%1 (dialog %2 x %3)").arg(fault).arg(placed.width()).arg(placed.height())));
    QVERIFY2(placed.width() <= screen.width() && placed.height() <= screen.height(),
             qPrintable(QStringLiteral("%1 x %2").arg(placed.width()).arg(placed.height())));
}

void TestEveryDialog::entryStripInsideFrame_data()
{
    QTest::addColumn<QList<int>>("modes");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QSize>("panel");
    const QSize portrait(600, 800);
    QTest::newRow("Wi-Fi password") << QList<int>{2, 1} << QStringLiteral("Password:") << portrait;
    QTest::newRow("Wi-Fi address") << QList<int>{0} << QStringLiteral("IP:") << portrait;
    QTest::newRow("browser address") << QList<int>{1} << QStringLiteral("url:") << portrait;
    QTest::newRow("browser address, turned") << QList<int>{1} << QStringLiteral("url:") << QSize(800, 600);
}

void TestEveryDialog::entryStripInsideFrame()
{
    QFETCH(QList<int>, modes);
    QFETCH(QString, label);
    QFETCH(QSize, panel);
    QWidget screen;
    screen.setFixedSize(panel);
    auto *entry = new QSettingKeyBoard(&screen);
    for (int m : modes)
        entry->setMode(m);
    entry->setLabel(label);
    entry->placeAtBottom();
    screen.show();
    QVERIFY(QTest::qWaitForWindowExposed(&screen));
    auto *strip = entry->findChild<QFrame *>(QStringLiteral("up_field"));
    QVERIFY(strip);
    const QString fault = dialogFrameFault(onWhitePanel(strip), nullptr, 0);
    QVERIFY2(fault.isEmpty(), qPrintable(QStringLiteral("%1 (strip %2 x %3)").arg(fault).arg(strip->width()).arg(strip->height())));
    // The strip and the keys below it whole on the panel.
    QVERIFY2(screen.rect().contains(entry->geometry()),
             qPrintable(QStringLiteral("%1, %2, %3 x %4").arg(entry->x()).arg(entry->y()).arg(entry->width()).arg(entry->height())));
    for (QWidget *keys : {static_cast<QWidget *>(entry->keyboard()), static_cast<QWidget *>(entry->numberKeypad())}) {
        if (keys->isVisibleTo(entry))
            QVERIFY(entry->rect().contains(keys->geometry()));
    }
}

QTEST_MAIN(TestEveryDialog)
#include "tst_everydialog.moc"
