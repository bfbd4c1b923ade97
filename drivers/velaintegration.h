#ifndef VELAINTEGRATION_H
#define VELAINTEGRATION_H

#include <QList>
#include <QScopedPointer>
#include <qpa/qplatformintegration.h>
#include <qpa/qplatformintegrationplugin.h>

class QPlatformFontDatabase;
class VelaKbdHandler;
class VelaPointerHandler;
class VelaScreen;

// The platform "vela": the e-paper screen, the keypad and the pointer
// drivers. The drivers are chosen as the window server chose them:
//   QWS_DISPLAY      display string, default "vela" ("/dev/fb0");
//   QWS_KEYBOARD     keyboard driver key, default "vela";
//   QWS_MOUSE_PROTO  pointer drivers, blank-separated "key[:device]",
//                    default "vela" (the pen); "qtouch:/dev/input/event2"
//                    selects the touch driver from that node on.
class VelaIntegration : public QPlatformIntegration
{
public:
    VelaIntegration();
    ~VelaIntegration() override;

    void initialize() override;
    bool hasCapability(Capability cap) const override;
    QPlatformWindow *createPlatformWindow(QWindow *window) const override;
    QPlatformBackingStore *createPlatformBackingStore(QWindow *window) const override;
    QAbstractEventDispatcher *createEventDispatcher() const override;
    QPlatformFontDatabase *fontDatabase() const override;

private:
    VelaScreen *m_screen = nullptr;
    VelaKbdHandler *m_keyboard = nullptr;
    QList<VelaPointerHandler *> m_pointers;
    QScopedPointer<QPlatformFontDatabase> m_fontDatabase;
};

class VelaIntegrationPlugin : public QPlatformIntegrationPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QPlatformIntegrationFactoryInterface_iid FILE "vela.json")

public:
    QPlatformIntegration *create(const QString &key, const QStringList &paramList) override;
};

#endif
