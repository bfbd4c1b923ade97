#ifndef VELAWEBDOWNLOAD_H
#define VELAWEBDOWNLOAD_H

#include <QByteArray>
#include <QString>

class QFile;

// The file side of the browser's downloads: which names are stored, how a
// name from the network is made safe, and the temporary file that becomes
// the stored file only once it is complete.
namespace VelaWebDownload {

// The folder downloads go to: "mmc0p2" (the internal storage) in the memory
// folder.
QString targetFolder();

// The file name that a Content-Disposition header value gives after
// "filename=" (quotes taken off as the header has them, folder part
// dropped), or a null string when the header names none.
QString dispositionName(const QByteArray &header);

// The longest name stored, in bytes of its UTF-8 form.
constexpr int maxNameBytes = 200;

// A name from the network made fit to store in the target folder: only
// what follows the last '/' or '\', control characters dropped, cut to
// maxNameBytes (keeping a short ending such as ".epub"). Empty when nothing
// usable is left: "", ".", ".." and names beginning with a dot are refused.
QString cleanName(const QString &name);

// The names that are stored: those containing ".epub", ".pdf" or ".txt"
// (case matters).
bool isStoredName(const QString &name);

// Opens file on a new, empty temporary file in the folder of finalPath; the
// file remembers finalPath. Temporary files that earlier downloads left in
// the folder (ended by a power loss) are removed first. False when no such
// file can be made.
bool openTemporary(QFile &file, const QString &finalPath);

// Writes to an open temporary file. A failed or short write is remembered:
// the file can then no longer be stored. False on failure.
bool write(QFile &file, const QByteArray &data);

// Whether a write to the file has failed.
bool hasFailed(const QFile &file);

// Flushes and closes the temporary file and puts it in place of its final
// path (an older file of that name is replaced whole, in one step). When a
// write failed or the flush or the rename fails, the temporary file is
// removed and the final path is left as it was. True when stored.
bool store(QFile &file);

// Closes and removes the temporary file; the final path is left as it was.
// False when the removal failed.
bool discard(QFile &file);

// The path the temporary file will be stored under, or empty.
QString finalPath(const QFile &file);

// Replaces the write to the file (tests: a full storage). Returns the bytes
// written or -1, as QIODevice::write does; null restores the plain write.
using WriteFunction = qint64 (*)(QFile &file, const QByteArray &data);
void setWriteFunction(WriteFunction function);

// How long a transfer may go without receiving anything before it ends as
// a failed download, in milliseconds: 60 s unless a test sets another.
int stallTimeout();
void setStallTimeout(int ms);

} // namespace VelaWebDownload

#endif
