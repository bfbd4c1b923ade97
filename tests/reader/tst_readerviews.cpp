// The reading screen over the real plain-text and HTML views: pages turn
// forwards and back to the same screens, and a book closed and opened
// again at the position its info file kept shows that page.
#include "readerstack.h"
#include "testroot.h"

#include "library/velamarkmodel.h"
#include "reader/velareader.h"
#include "widgets/velapageslider.h"
#include "widgets/velarefreshdialog.h"

#include <QKeyEvent>
#include <QtTest>

// Builds one long plain-text book and one long HTML page, then reads each through a single reader
// shared by both data rows. A row turns pages by key, waits for the page label to name the
// expected page, and compares grabbed pictures of the view, so both the count and the drawn
// content must agree. It then closes the book, reads the stored position back, and reopens there.
// The reader and its stack are created once, so each row has to end with its document closed.
class TestReaderViews : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void turnsAndReturns_data();
    void turnsAndReturns();

private:
    bool loaded() const;
    QString pageText() const { return m_reader->findChild<VelaPageSlider *>("pageWidget")->text(); }
    // Renders the view widget alone, so a dialog lying over it is not in the picture. The view
    // must exist: call this only between loaded() turning true and closeDoc().
    QImage screen() const { return m_reader->view()->grab().toImage(); }
    void key(int k)
    {
        // sendEvent delivers at once and straight to the reader, whatever has the focus, and takes
        // no ownership, so the event can live on the stack.
        QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
        QApplication::sendEvent(m_reader, &press);
    }

    TestRoot m_root;
    ReaderStack *m_stack = nullptr;
    VelaReader *m_reader = nullptr;
};

void TestReaderViews::initTestCase()
{
    QVERIFY(m_root.isValid());
    registerPictureBundle();
    const QString base = QFileInfo(QCoreApplication::applicationFilePath()).baseName();
    m_root.writeFile("/home/settings/" + base + ".ini", "[setting]\ninitial=false\n");
    QByteArray text = "A long book\n\n";
    QByteArray html = "<html><head><title>A long page</title></head><body><h1>A long page</h1>\n";
    // The number in each paragraph makes the screens differ, which the picture comparisons rely on
    // to tell one page from another.
    for (int i = 1; i <= 80; ++i) {
        text += "Chapter " + QByteArray::number(i)
            + ". Every chapter of this book has a few words of its own, so that each page looks different.\n\n";
        html += "<p>Paragraph " + QByteArray::number(i)
            + ". Every paragraph of this page has a few words of its own, so that each screen looks different.</p>\n";
    }
    html += "</body></html>\n";
    QVERIFY(m_root.writeFile("/home/books/long.txt", text));
    QVERIFY(m_root.writeFile("/home/books/long.html", html));
    m_stack = new ReaderStack;
    m_stack->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_stack));
    m_reader = new VelaReader;
    m_reader->setFormFlag(VelaForm::KeepFlag, true);
    m_stack->pushForm(m_reader);
}

void TestReaderViews::cleanupTestCase()
{
    m_reader->closeDoc();
    m_stack->clearForms();
    delete m_reader;
    delete m_stack;
}

bool TestReaderViews::loaded() const
{
    if (!m_reader->view() || m_reader->loadState() != 2)
        return false;
    // Dialogs that are hidden but still children of the reader do not count; only a visible one
    // delays the test.
    for (VelaRefreshDialog *d : m_reader->findChildren<VelaRefreshDialog *>())
        if (d->isVisible())
            return false;
    return true;
}

void TestReaderViews::turnsAndReturns_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("plain text") << "long.txt";
    QTest::newRow("html") << "long.html";
}

void TestReaderViews::turnsAndReturns()
{
    QFETCH(QString, name);
    const QString path = m_root.host("/home/books/" + name);
    m_reader->openUrl(path, QString());
    QTRY_VERIFY_WITH_TIMEOUT(loaded(), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(pageText().startsWith("1 of "), 10000);
    // The leading space matters: "1 of 1" is refused, while "1 of 11" passes.
    QVERIFY2(!pageText().endsWith(" of 1"), qPrintable(pageText()));
    const QImage first = screen();

    key(Qt::Key_PageDown);
    QTRY_VERIFY_WITH_TIMEOUT(pageText().startsWith("2 of "), 10000);
    // The label can change before the view is redrawn, so the picture is polled too before it is
    // kept as the reference.
    QTRY_VERIFY(screen() != first);
    const QImage second = screen();
    key(Qt::Key_PageDown);
    QTRY_VERIFY_WITH_TIMEOUT(pageText().startsWith("3 of "), 10000);
    QTRY_VERIFY(screen() != second);
    const QImage third = screen();
    // Going back and forward again must give the same page breaks, pixel for pixel. It also leaves
    // the reader on the third page, the position stored on closing.
    key(Qt::Key_PageUp);
    QTRY_VERIFY_WITH_TIMEOUT(pageText().startsWith("2 of "), 10000);
    QTRY_COMPARE(screen(), second);
    key(Qt::Key_PageDown);
    QTRY_VERIFY_WITH_TIMEOUT(pageText().startsWith("3 of "), 10000);
    QTRY_COMPARE(screen(), third);

    // Closed: the position is in the book's info file.
    m_reader->closeDoc();
    QVERIFY(!m_reader->view());
    VelaMarkModel model;
    model.load(path);
    // The stored page counts from zero: the label "3 of ..." is kept as 2.
    QCOMPARE(model.info().lastReadPage, 2);
    QVERIFY(!model.info().lastReadLink.isEmpty());

    // Opened again at that position, as the library and the home screen do.
    m_reader->openUrl(path, model.info().lastReadLink);
    QTRY_VERIFY_WITH_TIMEOUT(loaded(), 30000);
    // No key is sent after reopening, so the third page can only come from the stored link.
    QTRY_VERIFY_WITH_TIMEOUT(pageText().startsWith("3 of "), 10000);
    QTRY_COMPARE(screen(), third);
    m_reader->closeDoc();
}

QTEST_MAIN(TestReaderViews)
#include "tst_readerviews.moc"
