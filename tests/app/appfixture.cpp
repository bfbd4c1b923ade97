/*
 * Lays out a device root for tests and answers modal dialogs from timers, which still fire while
 * exec() blocks the test.
 */
#include "appfixture.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QTimer>

AppRoot::AppRoot()
{
    registerPictureBundle();
    const QString base = QFileInfo(QCoreApplication::applicationFilePath()).baseName();
    root.writeFile("/home/settings/" + base + ".ini", "[setting]\ninitial=false\n");
    for (const char *dir : {"/home/books", "/home/data", "/home/audio", "/home/image", "/mnt/mmc", "/tmp", "/proc"})
        QDir().mkpath(root.host(QLatin1String(dir)));
}

// Polls every 20 ms until a modal widget is up; 250 retries give up after about 5 s. The slot
// pointer is not copied, so pass a literal.
static void answerLater(const char *slot, int delayMs, int triesLeft)
{
    QTimer::singleShot(delayMs, [slot, triesLeft] {
        if (QWidget *w = QApplication::activeModalWidget())
            QMetaObject::invokeMethod(w, slot);
        else if (triesLeft > 0)
            answerLater(slot, 20, triesLeft - 1);
    });
}

void answerNextDialog(const char *slot, int delayMs)
{
    answerLater(slot, delayMs, 250);
}
