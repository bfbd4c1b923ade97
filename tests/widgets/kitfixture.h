#ifndef KITFIXTURE_H
#define KITFIXTURE_H

// Shared set-up of the widget-kit tests: a private device root with its own
// settings file, the picture bundle when it is built, short waits, and a
// helper that answers the next modal pop-up of a given class.

#include "device/vela.h"
#include "tests/fixtures/testroot.h"
#include "widgets/velatimeouts.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QPointer>
#include <QResource>
#include <QSettings>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

class KitRoot
{
public:
    KitRoot()
    {
        const QString name = QFileInfo(QCoreApplication::applicationFilePath()).baseName();
        root.writeFile(QStringLiteral("/home/settings/") + name + QStringLiteral(".ini"), "[setting]\n");
        // Waits at one percent: a 2000 ms prompt closes after 20 ms.
        VelaTimeouts::setScale(1);
        QResource::registerResource(QStringLiteral(VELA_BIN_DIR "/langs/velaapp.rcc"));
    }

    static void set(const QString &key, const QVariant &value)
    {
        Vela::settings()->setValue(key, value);
    }
    static QVariant value(const QString &key) { return Vela::settings()->value(key); }

    TestRoot root;
};

#include "showcatcher.h"

#endif
