// Speed of the office view with the real LibreOffice: the first
// conversion to the first page, and a cached reopen to the first page, for a
// DOC, an XLS and a PPT. Run by hand: bench_officedocview
#include "docview/office/corvinwordmodel.h"
#include "docview/office/officeviewer.h"
#include "docview/office/qworddocview.h"
#include "testroot.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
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

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    QApplication app(argc, argv);
    if (!QFile::exists(QStringLiteral("/usr/bin/soffice"))) {
        std::printf("LibreOffice is not installed\n");
        return 1;
    }
    QTemporaryDir made;
    TestRoot root;
    root.addProgram(QStringLiteral("/usr/bin/soffice"), QStringLiteral("exec /usr/bin/soffice \"$@\""));
    OfficeViewer::setConversionTimeout(300000);
    const struct { const char *source; QByteArray data; const char *filter; } docs[] = {
        {"report.fodt", flatText(QStringLiteral("quarterly")), "doc"},
        {"table.fods", flatSheet(QStringLiteral("turnover")), "xls"},
        {"slides.fodp", flatSlides(QStringLiteral("lighthouse")), "ppt"},
    };
    for (const auto &d : docs) {
        QFile f(made.filePath(QLatin1String(d.source)));
        f.open(QIODevice::WriteOnly);
        f.write(d.data);
        f.close();
        QProcess p;
        p.start(QStringLiteral("/usr/bin/soffice"),
                {QStringLiteral("--headless"), QStringLiteral("-env:UserInstallation=file://") + made.filePath(QStringLiteral("profile")),
                 QStringLiteral("--convert-to"), QLatin1String(d.filter), QStringLiteral("--outdir"), made.path(), f.fileName()});
        p.waitForFinished(300000);
        const QString name = QFileInfo(f.fileName()).completeBaseName() + QLatin1Char('.') + QLatin1String(d.filter);
        QFile out(made.filePath(name));
        out.open(QIODevice::ReadOnly);
        root.writeFile(QStringLiteral("/home/books/") + name, out.readAll());
        const QUrl url = QUrl::fromLocalFile(root.host(QStringLiteral("/home/books/") + name));
        for (int round = 0; round < 2; ++round) {
            QElapsedTimer t;
            t.start();
            QWordDocView view;
            view.resize(600, 740);
            view.setUrl(url);
            view.pageNumberForScreen(nullptr);
            if (!QTest::qWaitFor([&]() { return view.model()->firstPageShown(); }, 300000))
                return 1;
            std::printf("%s: %s to first page %.0f ms\n", qPrintable(name), round == 0 ? "first conversion" : "cached reopen",
                        t.nsecsElapsed() / 1e6);
        }
    }
    return 0;
}
