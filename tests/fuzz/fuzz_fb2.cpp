// An FB2 book, or a ZIP archive holding one, as the FB2 view reads it: its
// description alone, then the book loaded from a file with the program's
// style sheet, laid out at a size the first byte chooses, every page (up to
// a bound) drawn and read, the contents listed and each entry's position
// gone to, and the first page's position after a change of size.
#include "fuzzsupport.h"

#include "docview/fb2/fb2engine.h"


extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::init();
    FuzzSupport::fb2StyleSheet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::init();
    if (size < 1 || size > 256 * 1024)
        return 0;
    const int choice = data[0];
    const QByteArray book = FuzzSupport::bytes(data + 1, size - 1);

    const Fb2Description description = Fb2Engine::readDescription(book);
    if (description.valid)
        (void)description.authorText();

    const QString devicePath = QStringLiteral("/home/books/fuzz.fb2");
    if (!FuzzSupport::writeFile(devicePath, book))
        return 0;
    Fb2Engine engine;
    if (!engine.isValid())
        return 0;
    if (choice & 1)
        engine.setStyleSheet(FuzzSupport::fb2StyleSheet());
    if (!engine.loadDocument(FuzzSupport::host(devicePath)))
        return 0;
    // A small view makes many pages of little text; the device's is
    // 600 x 800, turned 800 x 600.
    static const int sizes[][2] = {{600, 800}, {800, 600}, {97, 61}, {240, 320}};
    const int *first = sizes[(choice >> 1) & 3];
    engine.resize(first[0], first[1]);
    if (choice & 8)
        engine.setFontSize(engine.fontSizes().value((choice >> 4) & 7, 24));

    const int pages = engine.pageCount();
    for (int page = 0; page < qMin(pages, 6); ++page) {
        engine.doCommand(Fb2Engine::CmdGoToPage, page);
        (void)engine.pageImage();
        (void)engine.pageText(page);
    }
    const QVector<Fb2TocEntry> toc = engine.tableOfContents();
    for (int i = 0; i < qMin(toc.size(), 8); ++i)
        engine.goToPosition(toc.at(i).position);

    engine.doCommand(Fb2Engine::CmdGoToPage, pages / 2);
    const QString position = engine.currentPosition();
    const int *second = sizes[((choice >> 1) + 1) & 3];
    engine.resize(second[0], second[1]);
    engine.goToPosition(position);
    (void)engine.pageImage();
    // Positions that are none, or out of the book, go nowhere.
    engine.goToPosition(QStringLiteral("s=99999,c=2147483647"));
    engine.goToPosition(QStringLiteral("s=-1,c=-5"));
    return 0;
}
