// Program start.
#include "app/velaapp.h"
#include "device/vela.h"
#include "device/velaleftovers.h"
#include "device/velaroot.h"
#include "power/velapowersaver.h"
#include "docview/qdocview.h"
#include "services/wifi/qsettingwifi.h"
#include "services/wifi/qsettingwifiapstorage.h"

#include <QApplication>
#include <QSettings>
#include <QtPlugin>

#include <cstdio>

// The platform of the device: the e-paper screen, keypad, pen and touch.
Q_IMPORT_PLUGIN(VelaIntegrationPlugin)

// A write killed half-way leaves its temporary file beside the store: an
// older copy of the settings, or of the Wi-Fi keys (the key store, the
// supplicant's configuration) with keys the user has deleted since.
// Nothing writes yet at start, so such files go then. The books' info
// files are the library's to clean, folder by folder as it reads them.
static void removeWriteLeftovers()
{
    if (QSettings *settings = Vela::settings()) {
        VelaLeftovers::removeTemporaries(settings->fileName());
        VelaLeftovers::removeTemporaries(QSettingWifiAPStorage::keyStorePath());
        VelaLeftovers::removeTemporaries(QSettingWifi::supplicantConfigPath());
    }
}

int main(int argc, char *argv[])
{
    // A PC has none of the device's hardware: the program runs only on a
    // simulated device tree and never on the PC's own devices, clock or
    // system programs.
    if (VelaRoot::required() && !VelaRoot::active()) {
        std::fprintf(stderr,
                     "velaapp: VELA_ROOT is not set. This build runs only on a simulated device tree "
                     "(scripts/run builds one and starts the program on it); it never acts on this "
                     "computer's own devices, clock or system programs.\n");
        return 2;
    }
    if (VelaRoot::required()) {
        const QString reason = VelaRoot::unusableReason();
        if (!reason.isEmpty()) {
            std::fprintf(stderr,
                         "velaapp: %s. This build runs only on a simulated device tree made by scripts/sim-root "
                         "(scripts/run builds one and starts the program on it); it never acts on this "
                         "computer's own devices, clock or system programs.\n",
                         qPrintable(reason));
            return 2;
        }
    }
    // The device's own platform unless the environment asks for another
    // (tests run "offscreen").
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "vela");
    auto *app = new QApplication(argc, argv);
    Vela::init();
    removeWriteLeftovers();
    QDocView::init();

    auto *window = new VelaApp(nullptr, Qt::WindowFlags());
    window->showFullScreen();
    const int code = app->exec();
    qDebug("QApplication::exit = %d", code);
    delete window;
    // Settings changed in the last moments are written on every way out,
    // also when the device is switched off below.
    Vela::syncSettings();

    if (code == -777) {
        // The power-off pictures are up: switch the device off. The
        // application object stays while that happens.
        VelaPowerSaver::powerOff();
        return -777;
    }
    delete app;
    return code;
}
