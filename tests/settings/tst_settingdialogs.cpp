/*
 * Drives the settings confirm dialog, the info dialog and the page header and footer through their
 * public calls, then reads back answers, visibility, texts, pictures and signals. The confirm
 * tests take their cases from data tables: a variant number goes to setUp(), which prepares the
 * dialog, and child widgets are then found by object name. A modal exec() blocks its caller, so
 * the action that ends a dialog is arranged beforehand and runs inside the dialog's own event
 * loop.
 */
#include "settings/qsettingpagefooter.h"
#include "settings/qsettingpageheader.h"
#include "settingsfixture.h"
#include "widgets/qsettingdialogconfirm.h"
#include "widgets/qsettingdialoginfo.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

namespace {
enum Variant { LinkPc, Firmware, Restore, ClearData, Power };

// Takes an int because the data tables carry the variant in an int column. Power has no case of
// its own: it goes through default, as would a number outside the enum.
void setUp(QSettingDialogConfirm &d, int variant)
{
    switch (variant) {
    case LinkPc: d.initLinkPcDialog(); break;
    case Firmware: d.initFirmwareDialog(); break;
    case Restore: d.initRestoreDialog(); break;
    case ClearData: d.initClearDataDialog(); break;
    default: d.initPowerDialog(); break;
    }
}

// Looks the button up by object name and gives null when there is none. Callers use the result
// unchecked, so the names passed in must match those set in the dialogs.
QPushButton *button(QWidget *w, const char *name)
{
    return w->findChild<QPushButton *>(QLatin1String(name));
}
}

class TestSettingDialogs : public QObject
{
    Q_OBJECT

private slots:
    void answers_data();
    void answers();
    void yesNoVariantsHideThePowerOffButton();
    void tiltRecentres_data();
    void tiltRecentres();
    void timeoutOnDeletedDialog();
    void info();
    void headerStates();
    void footer();

private:
    // Being a member, the fixture is built together with the test object, before the first test
    // function runs, and stays until the last one is done.
    KitRoot kit;
};

// Builds 28 rows: five endings for each of the five variants, one more for the power prompt and
// two more for the PC link.
void TestSettingDialogs::answers_data()
{
    QTest::addColumn<int>("variant");
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("confirmed");
    QTest::addColumn<int>("choice");

    const QList<QPair<int, QString>> variants = {
        {LinkPc, "mass storage"}, {Firmware, "firmware"}, {Restore, "restore"}, {ClearData, "clear data"}, {Power, "power"}};
    for (const auto &v : variants) {
        auto row = [&](const char *action, bool confirmed, int choice) {
            QTest::addRow("%s: %s", qPrintable(v.second), action) << v.first << QString::fromLatin1(action) << confirmed << choice;
        };
        // A confirmation goes with choice 1 and a refusal with choice 0. The second button gives
        // choice 2 without counting as confirmed, so a caller that reads only isConfirmed() takes
        // it for a no.
        row("ok", true, 1);
        row("cancel", false, 0);
        row("back", false, 0);
        row("press beside the buttons", false, 0);
        row("time-out", false, 0);
        // Only the power prompt shows this button; the other four variants hide it, so they have
        // no such row.
        if (v.first == Power)
            row("okTwo", false, 2);
        if (v.first == LinkPc) {
            row("usb gone", false, 0);
            row("usb attached", false, 0);
        }
    }
}

// Each way of ending a dialog, and what the caller reads afterwards.
void TestSettingDialogs::answers()
{
    QFETCH(int, variant);
    QFETCH(QString, action);
    QFETCH(bool, confirmed);
    QFETCH(int, choice);

    QSettingDialogConfirm d;
    setUp(d, variant);
    bool stayedOpen = false;
    // Has to be set up before exec(), which returns only once the dialog has closed. Each branch
    // therefore acts on an open dialog.
    whenShown<QSettingDialogConfirm>([&](QSettingDialogConfirm *) {
        if (action == QLatin1String("ok")) {
            button(&d, "ok")->click();
        } else if (action == QLatin1String("cancel")) {
            button(&d, "cancel")->click();
        } else if (action == QLatin1String("okTwo")) {
            button(&d, "ok_2")->click();
        } else if (action == QLatin1String("back")) {
            QTest::keyClick(&d, Qt::Key_Back);
        } else if (action == QLatin1String("press beside the buttons")) {
            // The point lies three pixels in from the top left corner, clear of the buttons, and
            // the press is expected to count as a cancel.
            QTest::mouseClick(&d, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
        } else if (action == QLatin1String("time-out")) {
            d.setTimeout(1);
        } else if (action == QLatin1String("usb gone")) {
            emit Vela::device()->usbStateChanged(false);
        } else if (action == QLatin1String("usb attached")) {
            emit Vela::device()->usbStateChanged(true);
            // Sampled here because the dialog is hidden in any case once exec() has returned. This
            // signal must leave it open, so accept() is needed to end the loop. The row still
            // expects false and 0: the answer comes from the buttons, not from the way the QDialog
            // was closed.
            stayedOpen = d.isVisible();
            d.accept();
        }
    });
    d.exec();
    QVERIFY(!d.isVisible());
    QCOMPARE(d.isConfirmed(), confirmed);
    QCOMPARE(d.choice(), choice);
    if (action == QLatin1String("usb attached"))
        QVERIFY(stayedOpen);
}

void TestSettingDialogs::yesNoVariantsHideThePowerOffButton()
{
    for (int variant : {LinkPc, Firmware, Restore, ClearData}) {
        QSettingDialogConfirm d;
        setUp(d, variant);
        // isHidden() is asked because these dialogs are never shown: isVisible() would be false
        // for each child, whereas isHidden() is true only for one hidden explicitly.
        QVERIFY(button(&d, "ok_2")->isHidden());
        QVERIFY(!button(&d, "ok")->isHidden());
        QVERIFY(!d.question().isEmpty());
        QVERIFY(button(&d, "ok")->text().isEmpty());
    }
    QSettingDialogConfirm power;
    power.initPowerDialog();
    QVERIFY(!button(&power, "ok_2")->isHidden());
    QVERIFY(power.question().isEmpty());
}

void TestSettingDialogs::tiltRecentres_data()
{
    // The mass-storage and power prompts follow a tilt; the firmware and restore questions stay
    // where they were put.
    QTest::addColumn<int>("variant");
    QTest::addColumn<bool>("recentred");
    QTest::newRow("mass storage") << int(LinkPc) << true;
    QTest::newRow("power prompt") << int(Power) << true;
    QTest::newRow("firmware") << int(Firmware) << false;
    QTest::newRow("restore") << int(Restore) << false;
}

void TestSettingDialogs::tiltRecentres()
{
    QFETCH(int, variant);
    QFETCH(bool, recentred);
    QSettingDialogConfirm d;
    setUp(d, variant);
    // Starts from the corner so that a recentring, or its absence, can be told from the position
    // alone.
    d.move(0, 0);
    emit Vela::device()->tiltStateChanged(1);
    // Uses the integer arithmetic of rect().center(), which takes half of the size minus one. On a
    // screen 600 wide, a dialog of 400 starts at 300 - 199 = 101, not at 100.
    const QPoint centre(Vela::screenWidth() / 2 - (d.width() - 1) / 2, Vela::screenHeight() / 2 - (d.height() - 1) / 2);
    QCOMPARE(d.pos(), recentred ? centre : QPoint(0, 0));
}

void TestSettingDialogs::timeoutOnDeletedDialog()
{
    // On the heap because the test deletes it while the time-out is pending. The QPointer turns
    // null by itself on deletion.
    QPointer<QSettingDialogConfirm> d = new QSettingDialogConfirm;
    d->initRestoreDialog();
    d->setTimeout(0);
    d->show();
    delete d.data();
    // The zero time-out would run now; it must not reach the deleted dialog.
    QCoreApplication::processEvents();
    QVERIFY(d.isNull());
}

void TestSettingDialogs::info()
{
    QSettingDialogInfo plain;
    QCOMPARE(plain.text(), QStringLiteral("Info"));
    QVERIFY(!plain.findChild<QLabel *>(QStringLiteral("icon"))->pixmap(Qt::ReturnByValue).isNull());

    QSettingDialogInfo ok;
    ok.setOkInfo(QStringLiteral("Saved"));
    QCOMPARE(ok.text(), QStringLiteral("Saved"));
    // The zero timer fires only when an event loop runs, here the one inside exec(), so it is
    // started first. Naming the dialog as context drops the call if the dialog dies earlier.
    QTimer::singleShot(0, &ok, [&] { QTest::keyClick(&ok, Qt::Key_Back); });
    ok.exec();
    QVERIFY(!ok.isVisible());

    QSettingDialogInfo wrong;
    wrong.setWrongInfo(QStringLiteral("Failed"));
    QTimer::singleShot(0, &wrong, [&] { QTest::mouseClick(&wrong, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5)); });
    wrong.exec();
    QVERIFY(!wrong.isVisible());

    QSettingDialogInfo timed;
    // Here the time-out is set before exec(), whereas answers() sets it on a dialog that is
    // already open.
    timed.setTimeout(1);
    timed.exec();
    QVERIFY(!timed.isVisible());
}

// The header's buttons after each operation: shown, enabled, text, picture.
void TestSettingDialogs::headerStates()
{
    // One header goes through the whole sequence, so each check builds on the state left by the
    // calls before it. It is shown first because isVisible() of a child needs a visible parent.
    QSettingPageHeader h;
    h.show();
    // Lists names in the order of the array, with the title put in front, so the expected lists
    // must keep that order too.
    auto shown = [&h] {
        QStringList names;
        for (const char *n : {"connectbtn", "timeZone", "ON", "OFF", "refreshbtn"})
            if (h.button(QLatin1String(n))->isVisible())
                names << QLatin1String(n);
        if (h.title()->isVisible())
            names.prepend(QStringLiteral("Title"));
        return names;
    };
    QCOMPARE(shown(), (QStringList{"ON", "OFF"}));
    QCOMPARE(h.button("ON")->text(), QStringLiteral("ON"));
    QCOMPARE(h.button("OFF")->text(), QStringLiteral("OFF"));

    h.setTitle(new QString(QStringLiteral("Network")));
    QCOMPARE(h.title()->text(), QStringLiteral("Network"));
    QCOMPARE(shown(), (QStringList{"Title", "ON", "OFF"}));

    // The refresh button loses its picture and is disabled, also hidden.
    h.setOnButtonState(false);
    QVERIFY(!h.button("refreshbtn")->isEnabled());
    QVERIFY(h.button("refreshbtn")->styleSheet().isEmpty());
    QVERIFY(h.button("ON")->styleSheet().contains(QLatin1String("btn_wifi_on_hl.png")));
    // True gives the "nor" picture and false the "hl" one; the same flag also enables or disables
    // the refresh button.
    h.setOnButtonState(true);
    QVERIFY(h.button("refreshbtn")->isEnabled());
    QVERIFY(h.button("ON")->styleSheet().contains(QLatin1String("btn_wifi_on_nor.png")));
    h.setOffButtonState(false);
    QVERIFY(h.button("OFF")->styleSheet().contains(QLatin1String("btn_wifi_off_hl.png")));

    // The date and clock calls work on the same ON and OFF buttons: both lose their texts, and OFF
    // takes the clock picture.
    h.setDateButtonState(true);
    h.setClockButtonState(false);
    QVERIFY(h.button("ON")->text().isEmpty());
    QVERIFY(h.button("OFF")->text().isEmpty());
    QVERIFY(h.button("OFF")->styleSheet().contains(QLatin1String("btn_setup_clock_hl.png")));

    h.showZoneButton(true);
    QVERIFY(h.button("timeZone")->styleSheet().contains(QLatin1String("btn_zone_nor.png")));

    // The connect button hides ON and OFF for good.
    h.showConnectButton();
    QCOMPARE(shown(), (QStringList{"Title", "connectbtn", "timeZone"}));
    h.setConnectState(true);
    QVERIFY(h.button("connectbtn")->styleSheet().contains(QLatin1String("btn_disconnect_nor.png")));
    // These calls may restyle the two buttons but must not bring them back once the connect button
    // has replaced them.
    h.setOnButtonState(true);
    h.setOffButtonState(true);
    QCOMPARE(shown(), (QStringList{"Title", "connectbtn", "timeZone"}));

    QSignalSpy connectSpy(&h, &QSettingPageHeader::goConnect);
    h.button("connectbtn")->click();
    QCOMPARE(connectSpy.count(), 1);
}

void TestSettingDialogs::footer()
{
    QSettingPageFooter f;
    QSignalSpy save(&f, &QSettingPageFooter::goSave);
    QSignalSpy close(&f, &QSettingPageFooter::goClose);
    auto *saveButton = f.findChild<QPushButton *>(QStringLiteral("saveButton"));
    auto *cancelButton = f.findChild<QPushButton *>(QStringLiteral("cancelButton"));
    QVERIFY(saveButton->text().isEmpty());
    QVERIFY(cancelButton->text().isEmpty());
    // click() needs an enabled button but not a visible one, so the footer is never shown.
    saveButton->click();
    cancelButton->click();
    QCOMPARE(save.count(), 1);
    QCOMPARE(close.count(), 1);
    f.setHiddenSaveStyle();
    QVERIFY(saveButton->styleSheet().contains(QLatin1String("btn__hadden_save_nor.png")));
}

QTEST_MAIN(TestSettingDialogs)
#include "tst_settingdialogs.moc"
