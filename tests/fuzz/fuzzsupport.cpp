#include "fuzzsupport.h"
#include "testroot.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include <cstdlib>

namespace {

QApplication *application = nullptr;
TestRoot *root = nullptr;
int argc = 1;
char name[] = "fuzz";
char *argv[] = {name, nullptr};

} // namespace

namespace FuzzSupport {

void init()
{
    if (application)
        return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("VELA_DEBUG"))
        qputenv("VELA_DEBUG", "0");
    // Logs of damaged input would only slow the run down.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.warning=false"));
    root = new TestRoot;
    std::atexit([] {
        delete root;   // the private root is removed at the end
        root = nullptr;
    });
    application = new QApplication(argc, argv);
    // The program's settings file is found by the program's name, as on
    // the device: each target has its own, in the private root, from the
    // start (never one made beside the program).
    QCoreApplication::setApplicationName(QFileInfo(QCoreApplication::applicationFilePath()).baseName());
    const QString settings = QStringLiteral("/home/settings/") + QCoreApplication::applicationName()
                             + QStringLiteral(".ini");
    if (!QFileInfo::exists(root->host(settings)))
        root->writeFile(settings, "[setting]\n");
}

QString host(const QString &devicePath)
{
    init();
    return root->host(devicePath);
}

bool writeFile(const QString &devicePath, const QByteArray &data)
{
    init();
    return root->writeFile(devicePath, data);
}

QString fb2StyleSheet()
{
    static const QString css = [] {
        QFile file(QStringLiteral(VELA_SOURCE_DIR "/resources/fb2/fb2.css"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }();
    return css;
}

} // namespace FuzzSupport
