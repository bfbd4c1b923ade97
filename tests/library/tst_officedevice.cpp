// Office documents on the simulated device with the real LibreOffice: a
// DOC, an XLS and a PPT never read before, each opened from the library
// with a pen tap, show their first page on the panel; no converter process
// of the device is left running afterwards.
#include "devicetest.h"
#include "officefixtures.h"
#include "processes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <linux/input.h>

namespace {

// The library's first row and the height of a row; once a book was opened
// the continue-reading panel above the tool bar moves the rows down.
const int FirstRow = 165;
const int RowHeight = 83;
const QRect Continue(100, 45, 300, 40);
// The reading screen's page, below the title bar and above the navigation;
// the left edge of the "Opening..." pop-up; the navigation's Full button.
const QRect Page(20, 60, 560, 600);
const QRect BusyEdge(104, 300, 10, 120);
const QRect FullButton(4, 730, 68, 60);
// The menu bar's Books tab, drawn dark on the library (the reader's Full
// button there is an outline).
const QRect BooksTab(4, 714, 100, 80);

} // namespace

class TestOfficeDevice : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void newDocumentOpensOnFirstTap_data();
    void newDocumentOpensOnFirstTap();
    void noConverterLeft();

private:
    DeviceTest m_device;
    QTemporaryDir m_made;
};

void TestOfficeDevice::initTestCase()
{
    if (!QFile::exists(QStringLiteral("/usr/bin/soffice")))
        QSKIP("LibreOffice (soffice) is not installed");
    QVERIFY(m_device.makeDevice());
    TestRoot &root = m_device.root();
    // The library holds only the three documents, in this order by title.
    QDir(root.host("/home/books")).removeRecursively();
    const struct { const char *source; QByteArray data; const char *filter; const char *name; } made[] = {
        {"report.fodt", flatText(QStringLiteral("quarterly")), "doc", "a-report.doc"},
        {"table.fods", flatSheet(QStringLiteral("turnover")), "xls", "b-table.xls"},
        {"slides.fodp", flatSlides(QStringLiteral("lighthouse")), "ppt", "c-slides.ppt"},
    };
    for (const auto &m : made) {
        QString error;
        const QByteArray document =
            convertedByLibreOffice(m_made.path(), QLatin1String(m.source), m.data, QLatin1String(m.filter), &error);
        QVERIFY2(!document.isEmpty(), qPrintable(error));
        QVERIFY(root.writeFile(QStringLiteral("/home/books/") + QLatin1String(m.name), document));
    }
    QVERIFY(m_device.start());
    QVERIFY(m_device.tap(160, 120));   // the home screen's book list entry
    QVERIFY(m_device.waitForPanel([](const QImage &p) { return ink(p, QRect(110, 130, 400, 240)) > 50; }));
}

void TestOfficeDevice::newDocumentOpensOnFirstTap_data()
{
    QTest::addColumn<int>("row");
    QTest::newRow("doc") << 0;
    QTest::newRow("xls") << 1;
    QTest::newRow("ppt") << 2;
}

void TestOfficeDevice::newDocumentOpensOnFirstTap()
{
    QFETCH(int, row);
    const int from = m_device.mark();
    QVERIFY(m_device.tap(300, FirstRow + (row > 0 ? RowHeight : 0) + row * RowHeight));
    QVERIFY(m_device.waitForOutput("QWordDocView::vUpdateNumber", from, 300000));
    // The pop-up is gone and the first page shows, with the navigation.
    QVERIFY(m_device.waitForPanel([](const QImage &p) {
        return ink(p, BusyEdge) < 10 && ink(p, Page, 1) > 20 && ink(p, FullButton) > 50 && ink(p, BooksTab) < 1000;
    }, 60000));
    QVERIFY(!m_device.output().mid(from).contains(QLatin1String("QWordDocView::vLoadFail")));
    // Kept for a look when asked for.
    if (qEnvironmentVariableIsSet("VELA_TEST_PANELS"))
        m_device.shown().save(qEnvironmentVariable("VELA_TEST_PANELS") + QStringLiteral("/office-%1.png").arg(row));
    // Back to the library, which now offers the book to continue.
    QVERIFY(m_device.key(KEY_BACK));
    QVERIFY(m_device.waitForPanel([](const QImage &p) {
        return ink(p, Continue) > 20 && ink(p, BooksTab) > 1500;
    }));
}

void TestOfficeDevice::noConverterLeft()
{
    // Every conversion has ended, and nothing of LibreOffice runs on.
    QVERIFY(m_device.waitFor([this] { return processesNaming(QFile::encodeName(m_device.root().path()), "soffice").isEmpty(); }));
    QVERIFY(m_device.running());
}

QTEST_GUILESS_MAIN(TestOfficeDevice)
#include "tst_officedevice.moc"
