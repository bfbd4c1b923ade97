// Speed of the office view with the real LibreOffice: the first
// conversion to the first page, and a cached reopen to the first page, for a
// DOC, an XLS and a PPT. Run by hand: bench_officedocview
#include "docview/office/corvinwordmodel.h"
#include "docview/office/officeviewer.h"
#include "docview/office/qworddocview.h"
#include "officefixtures.h"
#include "testroot.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <memory>

// Makes a binary Office file from each of three flat OpenDocument texts with the installed
// LibreOffice, copies it into the test root and opens it twice in a view, printing the time of
// each opening. The root outlives the loops, so the second opening can use what the first left
// there. A page that does not appear in time ends the run with 1.
int main(int argc, char **argv)
{
    // Qt picks its platform plugin while QApplication is constructed, so this has to be set
    // before.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    QApplication app(argc, argv);
    if (!QFile::exists(QStringLiteral("/usr/bin/soffice"))) {
        std::printf("LibreOffice is not installed\n");
        return 1;
    }
    QTemporaryDir made;
    TestRoot root;
    // "$@" hands the arguments on unchanged, and exec puts soffice in the shell's place, under the
    // same process id.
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
        // A profile of its own keeps a LibreOffice already running under the user's profile from
        // taking over the request.
        p.start(QStringLiteral("/usr/bin/soffice"),
                {QStringLiteral("--headless"), QStringLiteral("-env:UserInstallation=file://") + made.filePath(QStringLiteral("profile")),
                 QStringLiteral("--convert-to"), QLatin1String(d.filter), QStringLiteral("--outdir"), made.path(), f.fileName()});
        p.waitForFinished(300000);
        // LibreOffice names its output after the source with the new suffix: report.fodt with
        // filter doc becomes report.doc.
        const QString name = QFileInfo(f.fileName()).completeBaseName() + QLatin1Char('.') + QLatin1String(d.filter);
        QFile out(made.filePath(name));
        out.open(QIODevice::ReadOnly);
        root.writeFile(QStringLiteral("/home/books/") + name, out.readAll());
        const QUrl url = QUrl::fromLocalFile(root.host(QStringLiteral("/home/books/") + name));
        for (int round = 0; round < 2; ++round) {
            QElapsedTimer t;
            // Started before the view is constructed, so building the view counts too.
            t.start();
            QWordDocView view;
            view.resize(600, 740);
            view.setUrl(url);
            view.pageNumberForScreen(nullptr);
            // qWaitFor keeps the event loop running between checks, for up to five minutes.
            if (!QTest::qWaitFor([&]() { return view.model()->firstPageShown(); }, 300000))
                return 1;
            std::printf("%s: %s to first page %.0f ms\n", qPrintable(name), round == 0 ? "first conversion" : "cached reopen",
                        t.nsecsElapsed() / 1e6);
        }
    }
    return 0;
}
