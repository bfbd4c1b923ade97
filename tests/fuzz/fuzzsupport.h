#ifndef FUZZSUPPORT_H
#define FUZZSUPPORT_H

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

// Shared set-up of the fuzz targets: one application object (offscreen
// unless the environment names a platform), quiet logs, and a private
// device root that lives as long as the process.
namespace FuzzSupport {

// Creates the application and the device root once; safe to call again.
void init();
// The host path of a device path in the private root.
QString host(const QString &devicePath);
// Writes a file of the private root (folders made as needed).
bool writeFile(const QString &devicePath, const QByteArray &data);
// The program's style sheet for FB2 books (read once; empty when missing).
QString fb2StyleSheet();

inline QByteArray bytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), int(size));
}

} // namespace FuzzSupport

#endif
