/*
 * Brings the platform up and takes it down. Windows, backing stores, the event dispatcher and
 * fonts come from Qt's own framebuffer and Unix helpers, while the screen, keypad and pointers
 * come from the drivers' factories. The drivers are made in initialize() and not in the
 * constructor, because Qt calls it once the event dispatcher exists, which their socket notifiers
 * need. The destructor works in reverse, input handlers first and the screen last.
 */
#include "drivers/velaintegration.h"

#include "drivers/velakeypad.h"
#include "drivers/velamouse.h"
#include "drivers/velascreen.h"

#include <QtEventDispatcherSupport/private/qgenericunixeventdispatcher_p.h>
#include <QtFbSupport/private/qfbbackingstore_p.h>
#include <QtFbSupport/private/qfbwindow_p.h>
#include <QtFontDatabaseSupport/private/qgenericunixfontdatabase_p.h>
#include <qpa/qwindowsysteminterface.h>

VelaIntegration::VelaIntegration()
    : m_fontDatabase(new QGenericUnixFontDatabase)
{
}

VelaIntegration::~VelaIntegration()
{
    qDeleteAll(m_pointers);
    m_pointers.clear();
    delete m_keyboard;
    m_keyboard = nullptr;
    if (m_screen) {
        m_screen->disconnect();
        // Qt deletes the platform screen in this call, so the pointer is only cleared afterwards
        // and must not be deleted here.
        QWindowSystemInterface::handleScreenRemoved(m_screen);
        m_screen = nullptr;
    }
}

void VelaIntegration::initialize()
{
    m_screen = VelaScreenDriverPlugin::instance()->create(QStringLiteral("vela"), 0);
    m_screen->initialize();
    QWindowSystemInterface::handleScreenAdded(m_screen);

    // "key[:device]", as the window server's launcher names a driver.
    auto split = [](const QString &spec, QString &key, QString &device) {
        // Only the first colon splits: "qtouch:/dev/input/event2" gives the key "qtouch" and the
        // device "/dev/input/event2". Without a colon the device is set empty, so nothing lingers
        // from an earlier call.
        const int colon = spec.indexOf(QLatin1Char(':'));
        key = colon < 0 ? spec : spec.left(colon);
        device = colon < 0 ? QString() : spec.mid(colon + 1);
    };
    QString key;
    QString device;

    QString keyboard = qEnvironmentVariable("QWS_KEYBOARD").trimmed();
    if (keyboard.isEmpty())
        keyboard = QStringLiteral("vela");
    split(keyboard, key, device);
    m_keyboard = VelaKbdDriverPlugin::instance()->create(key, device);
    // An unknown key leaves a null handler and start-up goes on without a keyboard; the
    // destructor's delete accepts null.
    if (!m_keyboard)
        qWarning("vela: no keyboard driver for '%s'", qPrintable(keyboard));

    QString mice = qEnvironmentVariable("QWS_MOUSE_PROTO").trimmed();
    if (mice.isEmpty())
        mice = QStringLiteral("vela");
    // Several pointer drivers can run side by side: "vela qtouch:/dev/input/event2" makes two
    // handlers, in that order.
    const QStringList specs = mice.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString &spec : specs) {
        split(spec, key, device);
        if (VelaPointerHandler *h = VelaMouseDriverPlugin::instance()->create(key, device))
            m_pointers << h;
        else
            qWarning("vela: no pointer driver for '%s'", qPrintable(spec));
    }
}

bool VelaIntegration::hasCapability(Capability cap) const
{
    switch (cap) {
    case ThreadedPixmaps:
        return true;
    case WindowManagement:
        return false;
    default:
        return QPlatformIntegration::hasCapability(cap);
    }
}

QPlatformWindow *VelaIntegration::createPlatformWindow(QWindow *window) const
{
    return new QFbWindow(window);
}

QPlatformBackingStore *VelaIntegration::createPlatformBackingStore(QWindow *window) const
{
    return new QFbBackingStore(window);
}

QAbstractEventDispatcher *VelaIntegration::createEventDispatcher() const
{
    return createUnixEventDispatcher();
}

QPlatformFontDatabase *VelaIntegration::fontDatabase() const
{
    return m_fontDatabase.data();
}

QPlatformIntegration *VelaIntegrationPlugin::create(const QString &key, const QStringList &)
{
    if (key.compare(QLatin1String("vela"), Qt::CaseInsensitive) == 0)
        return new VelaIntegration;
    return nullptr;
}
