// A damaged or hostile folder record of the library scan: read on its own
// (what it holds is written and read back the same), then found beside the
// info files of two books by a library scan, which must list both books
// whatever the record says. Inputs of even size get a fitting check sum
// added, those of odd size are taken as they are. The books and their info files have fixed
// sizes and times, so that a record can name them as they are and its
// records be taken as they stand.
#include "fuzzsupport.h"

#include "library/folderrecord.h"
#include "library/velalistmodel.h"

#include <QFile>

#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

// 2010-06-12T09:30:15Z
const time_t fixedTime = 1276335015;

const char infoTemplate[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<book>\n\t<info>\n\t\t<title>%1</title>\n"
    "\t\t<download-time>2010-06-12T09:30:15Z</download-time>\n\t\t<mark-count>2</mark-count>\n"
    "\t</info>\n</book>\n";

bool place(const QString &devicePath, const QByteArray &data)
{
    if (!FuzzSupport::writeFile(devicePath, data))
        return false;
    const struct timespec times[2] = {{fixedTime, 0}, {fixedTime, 0}};
    return ::utimensat(AT_FDCWD, QFile::encodeName(FuzzSupport::host(devicePath)).constData(), times, 0) == 0;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::init();
    // Inputs above this count as oversized records: both ways are taken.
    FolderRecord::sizeLimit = 32 * 1024;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::init();
    if (size > 64 * 1024)
        return 0;
    const QByteArray input = FuzzSupport::bytes(data, size);

    // As it stands, and with a check sum that fits it (so that the reader's
    // every step is reached, not only the check sum's).
    const QByteArray record = size % 2 ? input : FolderRecord::sealed(input);
    for (const QByteArray &bytes : {input, record}) {
        QHash<QString, FolderRecordEntry> entries;
        if (!FolderRecord::read(bytes, &entries))
            continue;
        FolderRecord::Entries list;
        for (auto it = entries.cbegin(); it != entries.cend(); ++it)
            list.append(qMakePair(it.key(), it.value()));
        QHash<QString, FolderRecordEntry> again;
        if (!FolderRecord::read(FolderRecord::write(list), &again) || again.size() != entries.size())
            std::abort();
    }

    if (!place(QStringLiteral("/home/books/a.txt"), "Some text.\n")
        || !place(QStringLiteral("/home/books/b.html"), "<html><body>x</body></html>\n")
        || !place(QStringLiteral("/home/books/.info/a.txt.info"), QByteArray(infoTemplate).replace("%1", "Alpha"))
        || !place(QStringLiteral("/home/books/.info/b.html.info"), QByteArray(infoTemplate).replace("%1", "Beta"))
        || !FuzzSupport::writeFile(QStringLiteral("/home/books/.info/") + FolderRecord::fileName(), record))
        return 0;
    VelaListModel model;
    model.load(FuzzSupport::host(QStringLiteral("/home/books")));
    if (model.rowCount() != 2)
        std::abort();
    for (int r = 0; r < model.rowCount(); ++r)
        model.data(model.index(r)).value<BookInfo>().title.size();
    model.sortBy(VelaListModel::ByDownload);
    model.sortBy(VelaListModel::ByTitle);
    return 0;
}
