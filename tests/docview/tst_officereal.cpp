// The office view with the real LibreOffice: a DOC, an XLS and a PPT made
// by LibreOffice from generated flat ODF files open, page, and are searched;
// a second open takes the cached conversion.
#include "docview/office/officeviewer.h"
#include "docview/office/qworddocview.h"
#include "docview/office/corvinwordmodel.h"
#include "testroot.h"

#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

QByteArray flatText(const QString &word)
{
    QByteArray body;
    for (int i = 1; i <= 3; ++i) {
        body += "<text:p>Page " + QByteArray::number(i) + " of the " + word.toUtf8() + " report.</text:p>";
        if (i < 3)
            body += "<text:p text:style-name=\"Break\"/>";
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
           "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
           "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
           "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" "
           "office:version=\"1.2\" office:mimetype=\"application/vnd.oasis.opendocument.text\">"
           "<office:automatic-styles><style:style style:name=\"Break\" style:family=\"paragraph\">"
           "<style:paragraph-properties fo:break-after=\"page\"/></style:style></office:automatic-styles>"
           "<office:body><office:text>" + body + "</office:text></office:body></office:document>\n";
}

QByteArray flatSheet(const QString &word)
{
    QByteArray rows;
    for (int i = 1; i <= 3; ++i)
        rows += "<table:table-row><table:table-cell office:value-type=\"string\"><text:p>" + word.toUtf8() + " "
                + QByteArray::number(i) + "</text:p></table:table-cell></table:table-row>";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
           "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
           "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
           "office:version=\"1.2\" office:mimetype=\"application/vnd.oasis.opendocument.spreadsheet\">"
           "<office:body><office:spreadsheet><table:table table:name=\"Sheet1\">" + rows +
           "</table:table></office:spreadsheet></office:body></office:document>\n";
}

QByteArray flatSlides(const QString &word)
{
    QByteArray pages;
    for (int i = 1; i <= 2; ++i)
        pages += "<draw:page draw:name=\"p" + QByteArray::number(i) + "\"><draw:frame svg:x=\"2cm\" svg:y=\"2cm\" "
                 "svg:width=\"20cm\" svg:height=\"3cm\"><draw:text-box><text:p>Slide " + QByteArray::number(i) + " "
                 + word.toUtf8() + "</text:p></draw:text-box></draw:frame></draw:page>";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
           "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
           "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
           "xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\" "
           "office:version=\"1.2\" office:mimetype=\"application/vnd.oasis.opendocument.presentation\">"
           "<office:body><office:presentation>" + pages +
           "</office:presentation></office:body></office:document>\n";
}

} // namespace

class TestOfficeReal : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void openPageSearch_data();
    void openPageSearch();

private:
    std::unique_ptr<TestRoot> m_root;
    QTemporaryDir m_made;
};

void TestOfficeReal::initTestCase()
{
    if (!QFile::exists(QStringLiteral("/usr/bin/soffice")))
        QSKIP("LibreOffice (soffice) is not installed");
    // The three documents, made once by LibreOffice from flat ODF files.
    const struct { const char *source; QByteArray data; const char *filter; } made[] = {
        {"report.fodt", flatText(QStringLiteral("quarterly")), "doc"},
        {"table.fods", flatSheet(QStringLiteral("turnover")), "xls"},
        {"slides.fodp", flatSlides(QStringLiteral("lighthouse")), "ppt"},
    };
    for (const auto &m : made) {
        QFile f(m_made.filePath(QLatin1String(m.source)));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(m.data);
        f.close();
        QProcess p;
        p.setWorkingDirectory(m_made.path());
        p.start(QStringLiteral("/usr/bin/soffice"),
                {QStringLiteral("--headless"), QStringLiteral("--norestore"),
                 QStringLiteral("-env:UserInstallation=file://") + m_made.filePath(QStringLiteral("profile")),
                 QStringLiteral("--convert-to"), QLatin1String(m.filter), QStringLiteral("--outdir"), m_made.path(),
                 f.fileName()});
        QVERIFY(p.waitForFinished(300000));
        QVERIFY2(QFileInfo::exists(m_made.filePath(QFileInfo(f.fileName()).completeBaseName() + QLatin1Char('.')
                                                   + QLatin1String(m.filter))),
                 p.readAllStandardError().constData());
    }
    m_root.reset(new TestRoot);
    // The device's soffice: LibreOffice itself, with each call logged.
    QVERIFY(m_root->addProgram(QStringLiteral("/usr/bin/soffice"), QStringLiteral("exec /usr/bin/soffice \"$@\"")));
    OfficeViewer::setConversionTimeout(300000);
}

void TestOfficeReal::openPageSearch_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("word");
    QTest::newRow("doc") << "report.doc" << "quarterly";
    QTest::newRow("xls") << "table.xls" << "turnover";
    QTest::newRow("ppt") << "slides.ppt" << "lighthouse";
}

void TestOfficeReal::openPageSearch()
{
    QFETCH(QString, file);
    QFETCH(QString, word);
    QFile source(m_made.filePath(file));
    QVERIFY(source.open(QIODevice::ReadOnly));
    QVERIFY(m_root->writeFile(QStringLiteral("/home/books/") + file, source.readAll()));
    const QUrl url = QUrl::fromLocalFile(m_root->host(QStringLiteral("/home/books/") + file));
    const int conversionsBefore = m_root->programLog().size();

    for (int round = 0; round < 2; ++round) {
        std::unique_ptr<QDocView> view(QDocView::create(QDocView::mimeTypeForUrl(url)));
        QVERIFY(view);
        QSignalSpy states(view.get(), &QDocView::stateChanged);
        view->setUrl(url);
        view->pageNumberForScreen(nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(!states.isEmpty() && states.last().at(0).toInt() >= QDocView::Loaded, 300000);
        QCOMPARE(states.last().at(0).toInt(), int(QDocView::Loaded));
        auto *office = static_cast<QWordDocView *>(view.get());
        QTRY_VERIFY_WITH_TIMEOUT(office->model()->loaded(), 60000);
        QString text;
        QVERIFY(office->model()->getAllTextInThePage(1, text));
        QVERIFY2(text.contains(word), qPrintable(text));
        const int count = view->pageCount();
        QVERIFY(count >= 1);
        for (int i = 1; i < count; ++i) {
            QVERIFY(view->nextScreen());
            QTRY_COMPARE_WITH_TIMEOUT(office->model()->viewer()->currentPage(), i + 1, 30000);
        }
        std::unique_ptr<QDocView::SearchResult> result(view->search(word, QString(), false));
        QVERIFY(result->hasNext());
        QCOMPARE(m_root->programLog().size(), conversionsBefore + 1);   // the second round uses the cache
    }
}

QTEST_MAIN(TestOfficeReal)
#include "tst_officereal.moc"
