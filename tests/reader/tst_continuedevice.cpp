// Continue reading on the simulated device: an office document and a text
// book, each read on to its third page, continue there from the home
// screen's continue-reading panel, and after a restart of the program the
// one read last continues there and the other reopens there from the
// library. The office converter is the tests' fake LibreOffice, which
// writes a PDF of four pages.
#include "devicetest.h"
#include "fakeconverter.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QtTest>

#include <linux/input.h>

namespace {

// A PDF of count pages, page n with a black bar n times as long as the
// first one's.
QByteArray barsPdf(int count)
{
    QByteArray pdf = "%PDF-1.4\n";
    QList<int> offsets;
    const auto object = [&](const QByteArray &body) {
        offsets << pdf.size();
        pdf += QByteArray::number(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
    };
    object("<< /Type /Catalog /Pages 2 0 R >>");
    QByteArray kids;
    for (int i = 0; i < count; ++i)
        kids += QByteArray::number(3 + 2 * i) + " 0 R ";
    object("<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(count) + " >>");
    for (int i = 0; i < count; ++i) {
        object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents " + QByteArray::number(4 + 2 * i)
               + " 0 R >>");
        const QByteArray content = "0 g 60 500 " + QByteArray::number(100 * (i + 1)) + " 200 re f\n";
        object("<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "endstream");
    }
    const int xref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(offsets.size() + 1) + "\n0000000000 65535 f \n";
    for (int at : qAsConst(offsets))
        pdf += QByteArray::number(at).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
           + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

// The library's rows; once a book was opened the continue-reading panel
// above the tool bar moves them down by one.
const int FirstRow = 165;
const int RowHeight = 83;
// The home screen's continue-reading panel.
const QPoint HomeContinue(300, 700);

} // namespace

class TestContinueDevice : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void officeBookContinues();
    void textBookContinues();
    void bothAfterARestart();

private:
    // From the home screen, the book in the library's row (0: the office
    // document, 1: the text book): open, at page `page`.
    bool openFromLibrary(int row, int page);
    // Two page turns on from page 1: page 3.
    bool readToPageThree();
    // Back to the library, Back to the home screen, then its
    // continue-reading panel: open at page `page`.
    bool continueFromHome(int page);
    bool backHome();
    // A page bar on screen shows this page (0: any) of more than one.
    bool pageOfMany(int page)
    {
        const QRegularExpression shown(QStringLiteral("^([0-9]+) of ([0-9]+)$"));
        for (const QString &t : m_device.pageTexts()) {
            const QRegularExpressionMatch m = shown.match(t);
            if (m.hasMatch() && m.captured(2).toInt() > 1 && (page == 0 || m.captured(1).toInt() == page))
                return true;
        }
        return false;
    }
    bool atPage(int page) { return m_device.waitFor([&] { return pageOfMany(page); }); }

    DeviceTest m_device;
};

void TestContinueDevice::initTestCase()
{
    QVERIFY(m_device.makeDevice());
    TestRoot &root = m_device.root();
    QVERIFY(installFakeConverter(root));
    QVERIFY(root.writeFile(QStringLiteral("/var/lib/sim/prepared.pdf"), barsPdf(4)));
    // Only the two books, in this order by title.
    QDir(root.host(QStringLiteral("/home/books"))).removeRecursively();
    QVERIFY(root.writeFile(QStringLiteral("/home/books/A report.doc"),
                           QByteArray("\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1", 8) + "a report of four pages"));
    QByteArray text;
    for (int line = 1; line <= 400; ++line)
        text += "Line " + QByteArray::number(line) + " of a story that goes on for many pages.\n";
    QVERIFY(root.writeFile(QStringLiteral("/home/books/B story.txt"), text));
    QVERIFY(m_device.start());
}

bool TestContinueDevice::openFromLibrary(int row, int page)
{
    if (!m_device.tap(160, 120))   // the home screen's book list entry
        return false;
    if (!m_device.waitForPanel([](const QImage &p) { return ink(p, QRect(110, 130, 400, 100)) > 50; }))
        return false;
    // The continue-reading panel shows once a book was read.
    const bool read = !QSettings(m_device.root().host(QStringLiteral("/home/settings/velaapp.ini")), QSettings::IniFormat)
                           .value(QStringLiteral("book/lastView")).toString().isEmpty();
    const int from = m_device.mark();
    if (!m_device.tap(300, FirstRow + (read ? RowHeight : 0) + row * RowHeight))
        return false;
    return m_device.waitForOutput(QStringLiteral("VelaReader::finishDialog"), from, 120000) && atPage(page);
}

bool TestContinueDevice::readToPageThree()
{
    for (int page = 2; page <= 3; ++page) {
        if (!m_device.key(KEY_PAGEDOWN) || !atPage(page))
            return false;
    }
    return true;
}

bool TestContinueDevice::backHome()
{
    // Back: the library (no page bar of more than one page, with two
    // books); Back again: home.
    if (!m_device.key(KEY_BACK) || !m_device.waitFor([this] { return !pageOfMany(0); }))
        return false;
    return m_device.key(KEY_BACK) && m_device.waitForPanel(DeviceTest::homeScreen);
}

bool TestContinueDevice::continueFromHome(int page)
{
    if (!backHome())
        return false;
    // (A book still open behind the home screen shows without the
    // opening pop-up.)
    return m_device.tap(HomeContinue) && atPage(page);
}

// Read on, home, continue: the place read to, not the one the book was
// opened at.
void TestContinueDevice::officeBookContinues()
{
    QVERIFY(openFromLibrary(0, 1));
    QVERIFY(readToPageThree());
    QVERIFY(continueFromHome(3));
}

void TestContinueDevice::textBookContinues()
{
    QVERIFY(backHome());
    QVERIFY(openFromLibrary(1, 1));
    QVERIFY(readToPageThree());
    QVERIFY(continueFromHome(3));
}

// The program ends and starts again: the text book, read last, continues
// at its page; the office document reopens at its own from the library.
void TestContinueDevice::bothAfterARestart()
{
    QVERIFY(backHome());
    QVERIFY(m_device.command("<quit>"));
    QVERIFY(m_device.waitForFinished());
    const int from = m_device.mark();
    QVERIFY(m_device.start());
    QVERIFY(m_device.waitForOutput(QStringLiteral("[Dorvi] end home"), from));
    QVERIFY(m_device.waitForPanel(DeviceTest::homeScreen));
    const int tapped = m_device.mark();
    QVERIFY(m_device.tap(HomeContinue));
    QVERIFY(m_device.waitForOutput(QStringLiteral("VelaReader::finishDialog"), tapped, 120000));
    QVERIFY(atPage(3));
    QVERIFY(backHome());
    QVERIFY(openFromLibrary(0, 3));
}

QTEST_GUILESS_MAIN(TestContinueDevice)
#include "tst_continuedevice.moc"
