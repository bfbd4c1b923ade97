// A damaged info file beside a book: read by the library scan (no marks
// list) and by the annotation model (with its marks), made again when
// damaged, then read once more.
#include "fuzzsupport.h"

#include "library/bookinfo.h"
#include "library/bookinfoscan.h"
#include "library/velamarkmodel.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::init();
    // Inputs above this count as oversized files: both ways are taken.
    velaInfoFileLimit = 16 * 1024;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::init();
    if (size > 64 * 1024)
        return 0;
    const QString info = QStringLiteral("/home/books/.info/book.txt.info");
    if (!FuzzSupport::writeFile(QStringLiteral("/home/books/book.txt"), "Some text.\n")
        || !FuzzSupport::writeFile(info, FuzzSupport::bytes(data, size)))
        return 0;
    const QString book = FuzzSupport::host(QStringLiteral("/home/books/book.txt"));

    BookInfo scanned;
    BookInfoFile(book).load(&scanned, nullptr);

    FuzzSupport::writeFile(info, FuzzSupport::bytes(data, size));
    VelaMarkModel model;
    model.load(book);
    for (int r = 0; r < model.rowCount(); ++r)
        model.data(model.index(r)).value<BookLocation>();
    model.noteIds(0.0, 1.0);
    model.save();

    BookInfo again;
    QList<BookLocation> marks;
    BookInfoFile::readInfo(FuzzSupport::host(info), &again, &marks);
    return 0;
}
