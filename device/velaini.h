#ifndef VELAINI_H
#define VELAINI_H

#include <QByteArray>
#include <QSettings>
#include <QString>
#include <QStringList>

// The program's INI files (the settings file, its template, the Wi-Fi
// records kept in it, any INI read from storage), read and written in the
// text form of Qt's own INI format, UTF-8.
//
// Qt's reader turns "@Variant(...)" and "@DateTime(...)" values into
// QVariants through QDataStream, which trusts the sizes in the blob: one
// value claiming 2^31 list elements ends the program. Here a blob is
// decoded only when it holds a type the program stores (bool, integers,
// double, string) and its sizes fit the bytes given; any other blob stays
// the text it is, so it is written back unchanged, and the rest of the file
// is read as usual.
namespace VelaIni {

struct ReadResult
{
    // Lines that are neither "key=value", a section nor a comment.
    bool formatError = false;
    // Keys whose value was a blob of a type the program does not store,
    // kept as text.
    QStringList keptAsText;
    bool damaged() const { return formatError || !keptAsText.isEmpty(); }
};

// The keys and values of an INI text.
ReadResult read(const QByteArray &data, QSettings::SettingsMap *map);
// The INI text of keys and values, as Qt's INI format writes it.
QByteArray write(const QSettings::SettingsMap &map);
// One value as read from its text (after the INI escapes are undone).
QVariant valueFromText(const QString &text, bool *keptAsText = nullptr);

// The QSettings format that reads and writes through the functions above.
QSettings::Format format();
// Whether the last read of this file (by a QSettings in format()) found it
// damaged; the mark is cleared.
bool takeDamage(const QString &fileName);

} // namespace VelaIni

#endif
