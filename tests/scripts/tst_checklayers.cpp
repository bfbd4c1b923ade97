/*
 * Writes small source trees into a temporary folder, runs scripts/check-layers on them through
 * bash, and compares its exit code and messages with the row's. trees_data() packs a tree into
 * "path=content" strings, trees() unpacks them onto disk, and run() starts the script and collects
 * the result. repository() takes the same way through run() but hands it the real source tree. The
 * cases share no state, since trees() makes a new folder for each row.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// scripts/check-layers on small source trees made for each case, and on the
// repository itself.
class TestCheckLayers : public QObject
{
    Q_OBJECT

private slots:
    void trees_data();
    void trees();
    void repository();

private:
    struct Result
    {
        // Stays -1 when the script does not start, runs out of time or crashes. No row expects -1,
        // so such a run cannot pass for a verdict.
        int exitCode = -1;
        QString output;
    };
    static Result run(const QString &root);
};

TestCheckLayers::Result TestCheckLayers::run(const QString &root)
{
    QProcess p;
    // Standard error is merged in, so a message is found in output whichever stream the script
    // writes it to.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("bash"), {QStringLiteral(VELA_SOURCE_DIR "/scripts/check-layers"), root});
    Result r;
    // Two minutes, stretched by the suite's time factor. A script that could not be started also
    // ends up here, with the exit code still -1 and the output empty.
    if (!p.waitForFinished(VelaTestTime::scaled(120000)))
        return r;
    // exitCode() means something only after a normal exit, so a crash is turned into -1.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.output = QString::fromLocal8Bit(p.readAll());
    return r;
}

// files: "path=content" entries ('|' separates lines); every top folder
// named gets a CMakeLists.txt. expected: lines the output must hold.
void TestCheckLayers::trees_data()
{
    // Each row below must stream its values in this order: files, exit code, expected lines.
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("expected");

    // The base tree that the rows extend. Many headers it names, such as widgets/dialog.h, are
    // never written to disk, yet the first row expects exit code 0: an include of an absent file
    // must be placed by its name alone.
    const QStringList clean = {
        QStringLiteral("device/vela.h=#pragma once"),
        QStringLiteral("drivers/screen.cpp=#include \"drivers/screen.h\"|#include \"device/vela.h\""),
        QStringLiteral("power/saver.cpp=#include \"widgets/dialog.h\"|#include \"services/wifi/wifi.h\""),
        QStringLiteral("reader/reader.cpp=#include \"library/marks.h\"|#include <QWidget>|#include \"ui_reader.h\""),
        QStringLiteral("app/app.cpp=#include \"reader/reader.h\"|#include \"power/saver.h\""),
    };
    // With no expected lines, trees() still asks for the script's closing message, because the
    // exit code is 0.
    QTest::newRow("downward and one way within a layer") << clean << 0 << QStringList();

    QTest::newRow("device includes power")
        << (clean + QStringList{QStringLiteral("device/vela.cpp=#include \"device/vela.h\"||#include \"power/saver.h\"")})
        << 1 << QStringList{QStringLiteral("device/vela.cpp:3: device includes power/saver.h")};
    // Blanks before and after the # must not hide the directive. The message names the top folder,
    // drivers, and the full path of the header.
    QTest::newRow("drivers include a subfolder of settings")
        << (clean + QStringList{QStringLiteral("drivers/keys.h=  #  include \"settings/wifi/list.h\"")})
        << 1 << QStringList{QStringLiteral("drivers/keys.h:1: drivers includes settings/wifi/list.h")};
    // Forms count too, because uic turns a custom widget's header into an include. The header
    // element is on the second line of the form, hence ":2:".
    QTest::newRow("widgets form names a power header")
        << (clean + QStringList{QStringLiteral("widgets/menu.ui=<ui>|<customwidget><header>power/saver.h</header></customwidget>|</ui>")})
        << 1 << QStringList{QStringLiteral("widgets/menu.ui:2: widgets includes power/saver.h")};
    // The base tree already has reader including library. Adding the opposite direction closes the
    // circle, and both ends must be reported, by folder and not by header.
    QTest::newRow("one layer both ways")
        << (clean + QStringList{QStringLiteral("library/marks.cpp=#include \"reader/reader.h\"")})
        << 1 << QStringList{QStringLiteral("library/marks.cpp:1: library includes reader"),
                            QStringLiteral("reader/reader.cpp:1: reader includes library")};
    // Every include is taken by the file it names, however it is written.
    const QStringList withSaver = clean + QStringList{QStringLiteral("power/saver.h=#pragma once")};
    // From device/, "../power/saver.h" leads to power/saver.h, and the message must give that
    // resolved path, not the text as written.
    QTest::newRow("relative climb into power")
        << (withSaver + QStringList{QStringLiteral("device/vela.cpp=#include \"../power/saver.h\"")})
        << 1 << QStringList{QStringLiteral("device/vela.cpp:1: device includes power/saver.h")};
    // There is no device/power/saver.h beside the including file, so the name can only be met from
    // the root of the tree.
    QTest::newRow("dot-relative name of power")
        << (withSaver + QStringList{QStringLiteral("device/vela.cpp=#include \"./power/saver.h\"")})
        << 1 << QStringList{QStringLiteral("device/vela.cpp:1: device includes power/saver.h")};
    QTest::newRow("angle brackets name power")
        << (withSaver + QStringList{QStringLiteral("device/vela.cpp=#include <power/saver.h>")})
        << 1 << QStringList{QStringLiteral("device/vela.cpp:1: device includes power/saver.h")};
    // The includes the compiler takes, however they are spelled.
    QTest::newRow("a name built by a macro")
        << (withSaver + QStringList{QStringLiteral("device/vela.cpp=#define SAVER \"power/saver.h\"|#include SAVER")})
        << 1 << QStringList{QStringLiteral("device/vela.cpp:2: device includes power/saver.h")};
    QTest::newRow("a comment inside the directive")
        << (withSaver + QStringList{QStringLiteral("device/vela.cpp=#include /* the saver */ \"power/saver.h\"")})
        << 1 << QStringList{QStringLiteral("device/vela.cpp:1: device includes power/saver.h")};
    QTest::newRow("a line break inside the directive")
        << (withSaver + QStringList{QStringLiteral("device/vela.h=#pragma once|#include \\|  \"power/saver.h\"")})
        << 1 << QStringList{QStringLiteral("device/vela.h:3: device includes power/saver.h")};
    // "%:" is the standard alternative spelling of "#".
    QTest::newRow("the %: spelling")
        << (withSaver + QStringList{QStringLiteral("device/vela.cpp=%:include \"power/saver.h\"")})
        << 1 << QStringList{QStringLiteral("device/vela.cpp:1: device includes power/saver.h")};
    // A plain text search would hit all three places: the #if 0 block, the comment and the string
    // literal. The row expects exit code 0.
    QTest::newRow("what the compiler leaves out does not count")
        << (withSaver + QStringList{QStringLiteral("device/vela.cpp=#if 0|#include \"power/saver.h\"|#endif|"
                                                   "// #include \"power/saver.h\"|const char *n = \"#include <power/saver.h>\";")})
        << 0 << QStringList();
    // Two steps up from device/sub/ reach the root. The message still says device, the top folder,
    // not device/sub.
    QTest::newRow("climb from a subfolder into power")
        << (withSaver + QStringList{QStringLiteral("device/sub/node.cpp=#  include \"../../power/saver.h\"")})
        << 1 << QStringList{QStringLiteral("device/sub/node.cpp:1: device includes power/saver.h")};
    // "wifi/list.h" in settings/page.cpp means settings/wifi/list.h, so it stays within settings.
    // "../device/vela.h" climbs out of device and comes straight back, and system headers belong
    // to no folder of the tree.
    QTest::newRow("names beside the file stay in its folder")
        << (withSaver + QStringList{QStringLiteral("settings/wifi/list.h=#pragma once"),
                                    QStringLiteral("settings/page.cpp=#include \"wifi/list.h\"|#include \"./wifi/list.h\""),
                                    QStringLiteral("device/node.cpp=#include <QWidget>|#include <sys/stat.h>|#include \"../device/vela.h\"")})
        << 0 << QStringList();

    // MuPDF is reached through its layer only, a subfolder of docview
    // below every folder.
    const QStringList withLayer = clean + QStringList{
        QStringLiteral("docview/mupdf/core.h=#pragma once"),
        QStringLiteral("docview/mupdf/core.cpp=#include \"docview/mupdf/core.h\"|#include <mupdf/fitz.h>|extern \"C\" {|#  include <mupdf/pdf.h>|}"),
        QStringLiteral("docview/kit/view.cpp=#include \"docview/mupdf/core.h\"|#include \"../mupdf/core.h\""),
        QStringLiteral("power/saver.cpp=#include \"docview/mupdf/core.h\""),
    };
    // power/saver.cpp is in this list twice, once from the base tree. trees() writes the entries
    // in order, so the later text replaces the earlier one.
    QTest::newRow("MuPDF through its layer") << withLayer << 0 << QStringList();
    // The last two expected lines stop at "docview/mupdf", which is enough because trees() looks
    // for them as parts of the output. The row covers a C file, an extern "C" block, and both
    // quotes and angle brackets.
    QTest::newRow("MuPDF's headers outside its layer")
        << (withLayer + QStringList{QStringLiteral("docview/fb2/core.c=#include <stdlib.h>|#include <mupdf/fitz.h>"),
                                    QStringLiteral("docview/office/pdf.cpp=extern \"C\" {|#include \"mupdf/pdf.h\"|}"),
                                    QStringLiteral("device/font.cpp=#include <mupdf/ucdn.h>")})
        << 1 << QStringList{QStringLiteral("docview/fb2/core.c:2: docview includes mupdf/fitz.h: only docview/mupdf includes MuPDF's headers"),
                            QStringLiteral("docview/office/pdf.cpp:2: docview includes mupdf/pdf.h: only docview/mupdf"),
                            QStringLiteral("device/font.cpp:1: device includes mupdf/ucdn.h: only docview/mupdf")};
    // Here the including side is named docview/mupdf, not docview: the subfolder is a layer of its
    // own, and even device counts as higher.
    QTest::newRow("the MuPDF layer includes the views above it")
        // (GCC takes two headers of the same text and time as one file.)
        << (withLayer + QStringList{QStringLiteral("docview/kit/view.h=#pragma once|class View;"),
                                    QStringLiteral("docview/mupdf/hooks.cpp=#include \"docview/kit/view.h\"|#include \"device/vela.h\"")})
        << 1 << QStringList{QStringLiteral("docview/mupdf/hooks.cpp:1: docview/mupdf includes docview/kit/view.h from a higher layer"),
                            QStringLiteral("docview/mupdf/hooks.cpp:2: docview/mupdf includes device/vela.h from a higher layer")};

    QTest::newRow("tests and tools are outside")
        << (clean + QStringList{QStringLiteral("tests/device/tst.cpp=#include \"app/app.h\"|#include \"docview/mupdf/core.h\"|"
                                               "const char *s = \"#include <mupdf/fitz.h>\";"),
                                QStringLiteral("tools/tool/tool.c=#include \"app/app.h\"")})
        << 0 << QStringList();
    QTest::newRow("tests and tools reach MuPDF through its layer too")
        << (clean + QStringList{QStringLiteral("tests/docview/tst.cpp=#include <QtTest>|extern \"C\" {|#include <mupdf/fitz.h>|}"),
                                QStringLiteral("tests/fixtures/pdf.h=#define MUPDF(x) <mupdf/x>|#include MUPDF(pdf.h)"),
                                QStringLiteral("tools/tool/tool.c=#include <stdio.h>|#include <mupdf/ucdn.h>")})
        << 1 << QStringList{QStringLiteral("tests/docview/tst.cpp:3: tests includes mupdf/fitz.h: only docview/mupdf"),
                            QStringLiteral("tests/fixtures/pdf.h:2: tests includes mupdf/pdf.h: only docview/mupdf"),
                            QStringLiteral("tools/tool/tool.c:2: tools includes mupdf/ucdn.h: only docview/mupdf")};
    // The include itself points at device and is fine. The complaint is about the folder, and it
    // is placed in the CMakeLists.txt that trees() puts there.
    QTest::newRow("a source folder without a layer")
        << (clean + QStringList{QStringLiteral("extras/x.cpp=#include \"device/vela.h\"")})
        << 1 << QStringList{QStringLiteral("extras/CMakeLists.txt:1: folder extras has no layer")};
}

void TestCheckLayers::trees()
{
    QFETCH(QStringList, files);
    QFETCH(int, exitCode);
    QFETCH(QStringList, expected);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QDir root(dir.path());
    for (const QString &entry : qAsConst(files)) {
        const QString path = entry.section(QLatin1Char('='), 0, 0);
        // Takes everything after the first '=', so content with its own '=' survives, such as
        // "const char *n = ..." in the rows above.
        QString text = entry.section(QLatin1Char('='), 1);
        text.replace(QLatin1Char('|'), QLatin1Char('\n'));
        const QString top = path.section(QLatin1Char('/'), 0, 0);
        QVERIFY(root.mkpath(QFileInfo(path).path()));
        // For device/sub/node.cpp this is device/CMakeLists.txt. Several entries of one folder
        // just write the same empty file again.
        QFile cmake(root.filePath(top + QStringLiteral("/CMakeLists.txt")));
        QVERIFY(cmake.open(QIODevice::WriteOnly));
        cmake.close();
        // Closed by its destructor at the end of each pass, so the text is on disk before the
        // script runs.
        QFile f(root.filePath(path));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8() + '\n');
    }

    const Result r = run(dir.path());
    QCOMPARE(r.exitCode, exitCode);
    // Looks for each line anywhere in the output, so neither the order of the messages nor
    // additional ones matter.
    for (const QString &line : qAsConst(expected))
        QVERIFY2(r.output.contains(line), qPrintable(r.output));
    // Exit code 0 alone is not enough: the closing message must be there as well.
    if (exitCode == 0)
        QVERIFY2(r.output.contains(QStringLiteral("every include runs one way")), qPrintable(r.output));
}

void TestCheckLayers::repository()
{
    // On failure the script's whole output is shown as the reason.
    const Result r = run(QStringLiteral(VELA_SOURCE_DIR));
    QVERIFY2(r.exitCode == 0, qPrintable(r.output));
}

QTEST_GUILESS_MAIN(TestCheckLayers)
#include "tst_checklayers.moc"
