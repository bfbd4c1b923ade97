// Text entry of the browser screen: the address pop-up, and a web form's
// field filled through the text-entry dialog.
#include "browser/velawebview.h"
#include "device/vela.h"
#include "input/velakeyboard.h"
#include "settings/qsettingkeyboard.h"
#include "tests/browser/localhttpserver.h"
#include "tests/fixtures/testroot.h"
#include "widgets/velainputdialog.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QWebElement>
#include <QWebFrame>
#include <QWebView>

#include <memory>

namespace {

// Counts the text-entry dialogs that are shown.
class DialogCounter : public QObject
{
public:
    int shown = 0;
    // Installed on the application object, so it sees events on their way to any widget; returning
    // false lets each one go on to its receiver unchanged.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && qobject_cast<VelaInputDialog *>(watched))
            ++shown;
        return false;
    }
};

// The listener runs in the capture phase, so a keydown is counted before the field handles it. The
// zero margin and absolute boxes keep the three elements well apart, so a tap at one centre cannot
// land on another.
const char *formPage =
    "<html><head><script>var keys = 0;"
    "document.addEventListener('keydown', function() { keys++; }, true);</script></head>"
    "<body style='margin:0'>"
    "<input id='full' value='abc' style='position:absolute;left:20px;top:20px;width:200px;height:30px'>"
    "<input id='empty' value='' style='position:absolute;left:20px;top:80px;width:200px;height:30px'>"
    "<p id='plain' style='position:absolute;left:20px;top:140px;width:200px;height:30px'>plain text</p>"
    "</body></html>";

} // namespace

// The test root and the dialog counter's installation last for the whole run, while each test gets
// a new screen with the form page loaded, so field values and the page's key count start afresh.
class TestBrowserInput : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void formEntry_data();
    void formEntry();
    void strokeOpensNoDialog();
    void tapOutsideClosesDialog();

    void urlPopup();
    void urlPopupPlacedOnRotation_data();
    void urlPopupPlacedOnRotation();
    void urlPopupGoesWithScreen();

private:
    QWebView *webView() const { return m_view->findChild<QWebView *>(QStringLiteral("webview")); }
    QPoint centre(const QString &id) const;
    QString value(const QString &id) const;
    int keys() const;
    void tap(QPoint pos);

    std::unique_ptr<TestRoot> m_root;
    // Goes null by itself when a test deletes the screen, which leaves cleanup() a harmless delete
    // of a null pointer.
    QPointer<VelaWebView> m_view;
    DialogCounter m_dialogs;
};

void TestBrowserInput::initTestCase()
{
    m_root.reset(new TestRoot);
    QVERIFY(m_root->isValid());
    qApp->installEventFilter(&m_dialogs);
}

void TestBrowserInput::init()
{
    m_dialogs.shown = 0;
    m_view = new VelaWebView;
    m_view->resize(600, 760);
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view));
    // The spy must exist before setHtml(), or a load that finishes early would be missed and the
    // wait would time out.
    QSignalSpy loaded(webView(), &QWebView::loadFinished);
    webView()->setHtml(QString::fromLatin1(formPage), QUrl(QStringLiteral("file:///form.html")));
    QTRY_VERIFY_WITH_TIMEOUT(loaded.count() >= 1, 20000);
}

void TestBrowserInput::cleanup()
{
    delete m_view;
}

QPoint TestBrowserInput::centre(const QString &id) const
{
    // The geometry is relative to the frame. The page is not scrolled, so its centre also serves
    // as a position in the web view.
    const QRect r = webView()->page()->mainFrame()->findFirstElement("#" + id).geometry();
    return r.center();
}

QString TestBrowserInput::value(const QString &id) const
{
    return webView()->page()->mainFrame()->evaluateJavaScript(
        QStringLiteral("document.getElementById('%1').value").arg(id)).toString();
}

int TestBrowserInput::keys() const
{
    return webView()->page()->mainFrame()->evaluateJavaScript(QStringLiteral("keys")).toInt();
}

void TestBrowserInput::tap(QPoint pos)
{
    QTest::mousePress(webView(), Qt::LeftButton, Qt::NoModifier, pos);
    QTest::mouseRelease(webView(), Qt::LeftButton, Qt::NoModifier, pos);
}

void TestBrowserInput::formEntry_data()
{
    QTest::addColumn<QString>("field");
    // Null and empty are different answers here: QString() is null and means Cancel, while "" is
    // empty but not null and means OK with no text.
    QTest::addColumn<QString>("answer");    // the text OK reports; null: Cancel
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("keysSent");      // key events after the select-all
    // Three characters are expected to cost one keydown, so the answer must arrive as a whole and
    // not as one key per letter.
    QTest::newRow("OK with xyz") << "full" << "xyz" << "xyz" << 1;
    QTest::newRow("OK with an empty text") << "full" << "" << "" << 1;
    QTest::newRow("Cancel") << "full" << QString() << "abc" << 1;
    // With nothing to remove and nothing to insert, no key may reach the page.
    QTest::newRow("empty field, empty OK") << "empty" << "" << "" << 0;
    QTest::newRow("empty field, OK with text") << "empty" << "new" << "new" << 1;
}

// A tap on a field selects its text, the dialog opens with it, and the
// answer replaces the field's text.
void TestBrowserInput::formEntry()
{
    QFETCH(QString, field);
    QFETCH(QString, answer);
    QFETCH(QString, after);
    QFETCH(int, keysSent);
    tap(centre(field));
    QTRY_VERIFY_WITH_TIMEOUT(m_view->mInputDialog && m_view->mInputDialog->isVisible(), 20000);
    // Guards the dialog object itself, so that its deletion can be checked after the screen has
    // dropped its own pointer.
    QPointer<VelaInputDialog> dialog = m_view->mInputDialog;
    QVERIFY(dialog->isModal());
    QCOMPARE(dialog->parentWidget(), m_view.data());
    QCOMPARE(m_view->mSelectTexts, value(field));
    // Read once the dialog is open, so the keys of the select-all are already counted and fall out
    // of the difference.
    const int before = keys();

    if (answer.isNull())
        dialog->handleCancel();
    else
        emit dialog->okPressed(answer);
    // Checked without waiting: the field must have its final text by the time the answer's signal
    // or handleCancel() returns.
    QCOMPARE(value(field), after);
    QCOMPARE(keys() - before, keysSent);
    // The screen's pointers are cleared at once, but the dialog object may go later through the
    // event loop, hence the wait below.
    QVERIFY(!m_view->mInputDialog);
    QVERIFY(!m_view->mSelectWebEdit);
    QTRY_VERIFY_WITH_TIMEOUT(!dialog, 20000);
    QCOMPARE(m_dialogs.shown, 1);
}

// A press that becomes a stroke never reaches the page: no dialog. A tap on
// the field afterwards opens exactly one.
void TestBrowserInput::strokeOpensNoDialog()
{
    const QPoint from = centre("full");
    QTest::mousePress(webView(), Qt::LeftButton, Qt::NoModifier, from);
    // Ten steps of 20 pixels end 200 below the press, far outside the field, which is about 30
    // high.
    for (int i = 1; i <= 10; ++i)
        QTest::mouseMove(webView(), from + QPoint(0, 20 * i));
    QTest::mouseRelease(webView(), Qt::LeftButton, Qt::NoModifier, from + QPoint(0, 200));
    QVERIFY(!m_view->mSelectWebEdit);
    QVERIFY(!m_view->mInputDialog);
    tap(centre("full"));
    QTRY_VERIFY_WITH_TIMEOUT(m_view->mInputDialog, 20000);
    // The count runs from init(), so it would also show a dialog that the stroke had opened late.
    QCOMPARE(m_dialogs.shown, 1);
}

// The dialog is modal; a press that reaches the screen on something that is
// not editable drops it, one on a field keeps it.
void TestBrowserInput::tapOutsideClosesDialog()
{
    tap(centre("full"));
    QTRY_VERIFY_WITH_TIMEOUT(m_view->mInputDialog, 20000);
    QPointer<VelaInputDialog> dialog = m_view->mInputDialog;
    // The slot is invoked by name with a position in the view. Both objects live in this thread,
    // so it runs directly and its effect can be checked on the next line.
    QMetaObject::invokeMethod(m_view, "handleViewPressPos", Q_ARG(QPoint, centre("empty")));
    QCOMPARE(m_view->mInputDialog, dialog.data());
    QVERIFY(!m_view->mSelectWebEdit);
    QMetaObject::invokeMethod(m_view, "handleViewPressPos", Q_ARG(QPoint, centre("plain")));
    QVERIFY(!m_view->mInputDialog);
    QTRY_VERIFY_WITH_TIMEOUT(!dialog, 20000);
    QCOMPARE(value("full"), QStringLiteral("abc"));
}

// The URL line opens the address pop-up; a second one replaces the first
// and starts again with "http://"; OK loads the address.
void TestBrowserInput::urlPopup()
{
    auto *url = m_view->findChild<QPushButton *>(QStringLiteral("url"));
    QVERIFY(url);
    url->click();
    QPointer<QSettingKeyBoard> first = m_view->mUrlKeyBoard;
    QVERIFY(first && first->isVisible());
    QCOMPARE(first->parentWidget(), m_view.data());
    QCOMPARE(first->text(), QStringLiteral("http://"));
    QVERIFY(first->keyboard()->isVisible());
    first->setText(QStringLiteral("http://typed"));
    emit first->clickCancel();
    // Cancel only hides the pop-up; the object lives on until the next click on the URL line
    // replaces it.
    QVERIFY(first && !first->isVisible());

    url->click();
    QVERIFY(!first);
    QPointer<QSettingKeyBoard> second = m_view->mUrlKeyBoard;
    QVERIFY(second && second->isVisible());
    QCOMPARE(second->text(), QStringLiteral("http://"));

    LocalHttpServer server;
    QVERIFY(server.start());
    server.set("/typed.html", LocalHttpServer::ok("text/html", "<html><body>typed page</body></html>"));
    second->setText(server.url("/typed.html").toString());
    QSignalSpy loaded(webView(), &QWebView::loadFinished);
    emit second->clickOk();
    QVERIFY(!second->isVisible());
    // Waits for the page's own text, which only the served page contains. The local server must
    // stay alive until then.
    QTRY_VERIFY_WITH_TIMEOUT(webView()->page()->mainFrame()->toPlainText().contains("typed page"), 20000);
}

void TestBrowserInput::urlPopupPlacedOnRotation_data()
{
    QTest::addColumn<int>("rotation");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("hidden");
    QTest::newRow("upright") << 0 << QSize(600, 760) << false;
    QTest::newRow("turned") << 1 << QSize(800, 560) << false;
    QTest::newRow("turned, pop-up hidden") << 3 << QSize(800, 560) << true;
}

// Turning the device places the pop-up, shown or hidden, at the bottom of
// the screen, centred.
void TestBrowserInput::urlPopupPlacedOnRotation()
{
    QFETCH(int, rotation);
    QFETCH(QSize, size);
    QFETCH(bool, hidden);
    m_view->findChild<QPushButton *>(QStringLiteral("url"))->click();
    QSettingKeyBoard *popup = m_view->mUrlKeyBoard;
    // Cancel hides the pop-up without deleting it, so the pointer stays valid for the checks
    // below.
    if (hidden)
        emit popup->clickCancel();
    m_view->resize(size);
    size = m_view->size();   // the form's least size holds
    // Emitted after the resize, because the expected place is worked out from the new size.
    emit Vela::device()->tiltStateChanged(rotation);
    QVERIFY(popup->width() <= size.width());
    // Integer division, as for a pop-up 500 wide on a screen 800 wide: x is 150.
    QCOMPARE(popup->x(), (size.width() - popup->width()) / 2);
    QCOMPARE(popup->y(), size.height() - popup->height());
    QCOMPARE(popup->isVisible(), !hidden);
}

// Closing the screen with the pop-up open takes the pop-up with it.
void TestBrowserInput::urlPopupGoesWithScreen()
{
    m_view->findChild<QPushButton *>(QStringLiteral("url"))->click();
    QPointer<QSettingKeyBoard> popup = m_view->mUrlKeyBoard;
    QVERIFY(popup);
    // Set while the screen exists; checking it here gives the false after the delete its meaning.
    QVERIFY(Vela::settings()->value(QStringLiteral("setting/wifi/WebViewExist")).toBool());
    delete m_view;
    QVERIFY(!popup);
    QCOMPARE(Vela::settings()->value(QStringLiteral("setting/wifi/WebViewExist")).toBool(), false);
    // A turn after the screen has gone reaches nothing.
    emit Vela::device()->tiltStateChanged(1);
}

// Supplies the application object that the widgets and the event filter need, then runs the
// private slots in their order of declaration.
QTEST_MAIN(TestBrowserInput)
#include "tst_browserinput.moc"
