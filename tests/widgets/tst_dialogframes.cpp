// Every framed dialog of the widget kit, as drawn: the frame's lines whole
// and nothing inside (text, a sign, a button) touching them.
#include "kitfixture.h"

#include "dialogframe.h"
#include "panelshot.h"

#include "widgets/qsettingdialogconfirm.h"
#include "widgets/qsettingdialoginfo.h"
#include "widgets/velaconfirmdialog.h"
#include "widgets/velagotopage.h"
#include "widgets/velainfodialog.h"
#include "widgets/velamodal.h"
#include "widgets/velaprogressdialog.h"
#include "widgets/velarefreshdialog.h"

#include <QtTest>

#include <functional>

namespace {

// Runs a dialog modally; the test looks at it while it is up.
typedef std::function<void()> Run;

} // namespace

// Each table row holds a closure that builds one dialog and runs it modally. The test sets up a
// handler before calling the closure; once the dialog is up, the handler takes its picture, looks
// for a fault in the frame and closes it, which lets the closure return. The verdict is checked
// after that. This declaration lets such closures travel through the test table, and it has to
// stand at global scope, outside the namespace above.
Q_DECLARE_METATYPE(Run)

class TestDialogFrames : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void insideFrame_data();
    void insideFrame();

private:
    // Created in initTestCase() and kept as a member, so it lasts through all the rows.
    std::unique_ptr<KitRoot> m_kit;
};

void TestDialogFrames::initTestCase()
{
    m_kit.reset(new KitRoot);
    // Untimed: each stays up until the test closes it.
    VelaTimeouts::setScale(100);
}

void TestDialogFrames::insideFrame_data()
{
    QTest::addColumn<Run>("run");
    QTest::newRow("question") << Run([] {
        VelaConfirmDialog d;
        d.setText(QStringLiteral("Are you sure?"));
        d.exec();
    });
    QTest::newRow("question, two lines") << Run([] {
        // No text is set here, so the dialog is measured with the one it starts with.
        VelaConfirmDialog d;
        d.exec();
    });
    QTest::newRow("notice with OK only") << Run([] {
        VelaConfirmDialog d;
        d.showOkOnly();
        d.setText(QStringLiteral("Add Favorite Failed"));
        d.exec();
    });
    QTest::newRow("success without sign") << Run([] {
        VelaConfirmDialog d;
        d.showOkOnly();
        d.hideIcon();
        d.setText(QStringLiteral("Add Favorite Successfully"));
        d.exec();
    });
    QTest::newRow("warning") << Run([] {
        VelaInfoDialog d;
        // The show calls of this dialog run it modally themselves and return once it is closed, so
        // no exec() follows.
        d.showWarning(QStringLiteral("Could not delete 2 items."));
    });
    QTest::newRow("open error") << Run([] {
        VelaInfoDialog d;
        d.showOpenError(QString());
    });
    QTest::newRow("request timeout") << Run([] {
        VelaInfoDialog d;
        d.showRequestTimeout();
    });
    QTest::newRow("settings question") << Run([] {
        QSettingDialogConfirm d;
        d.initRestoreDialog();
        d.exec();
    });
    QTest::newRow("settings message") << Run([] {
        QSettingDialogInfo d;
        d.setWrongInfo(QStringLiteral("Update failed"));
        d.exec();
    });
    QTest::newRow("go to page") << Run([] {
        VelaGoToPage d;
        d.setMaxPage(120);
        d.exec();
    });
    QTest::newRow("busy") << Run([] {
        VelaRefreshDialog d(QStringLiteral("Download....."));
        d.exec();
    });
    QTest::newRow("progress") << Run([] {
        VelaProgressDialog d;
        d.setText(QStringLiteral("Copying..."));
        d.setMaximum(10);
        // The closure has to block here: the dialog is a local and is destroyed as soon as the
        // closure returns.
        velaRunModal(&d);
    });
}

void TestDialogFrames::insideFrame()
{
    QFETCH(Run, run);
    // Stays in place if the handler never runs, so a dialog that did not appear fails the test
    // instead of passing with an empty fault.
    QString fault = QStringLiteral("not shown");
    QSize size;
    // Asks for the base class, so one handler serves all the rows whatever dialog they build.
    whenShown<QDialog>([&fault, &size](QDialog *d) {
        const QImage panel = onWhitePanel(d);
        // Read while the dialog is alive; by the time the message below is put together, the
        // closure has destroyed it.
        size = d->size();
        fault = dialogFrameFault(panel, nullptr, 0);
        // Ends the modal loop. A dialog without a time-out would otherwise keep run() from
        // returning.
        d->close();
    });
    run();
    QVERIFY2(fault.isEmpty(), qPrintable(QStringLiteral("%1 (dialog %2 x %3)").arg(fault).arg(size.width()).arg(size.height())));
}

QTEST_MAIN(TestDialogFrames)
#include "tst_dialogframes.moc"
