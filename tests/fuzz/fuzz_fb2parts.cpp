// An FB2 book cut into small parts, as the FB2 engine lays out a large
// book: each part built, then the book loaded with parts of 1 to 4.5 KB
// (the first byte chooses), its first part laid out at a size the first
// byte chooses, the others counted one step at a time, pages gone to, read
// and drawn across the parts' seams, the contents gone through, a position
// kept across a new font size, and positions that are none.
#include "fuzzsupport.h"

#include "docview/fb2/fb2engine.h"
#include "docview/fb2/fb2parts.h"


extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::init();
    FuzzSupport::fb2StyleSheet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::init();
    if (size < 1 || size > 128 * 1024)
        return 0;
    const int choice = data[0];
    const QByteArray book = FuzzSupport::bytes(data + 1, size - 1);
    const int partSize = 1024 + (choice & 7) * 512;

    const QVector<Fb2Parts::Part> parts = Fb2Parts::split(book, partSize);
    for (const Fb2Parts::Part &part : parts)
        (void)part.build(book);

    const QString devicePath = QStringLiteral("/home/books/fuzzparts.fb2");
    if (!FuzzSupport::writeFile(devicePath, book))
        return 0;
    Fb2Engine engine;
    if (!engine.isValid())
        return 0;
    engine.setStyleSheet(FuzzSupport::fb2StyleSheet());
    engine.setPartSize(partSize);
    if (!engine.loadDocument(FuzzSupport::host(devicePath)))
        return 0;
    static const int sizes[][2] = {{600, 800}, {800, 600}, {97, 61}, {240, 320}};
    const int *first = sizes[(choice >> 3) & 3];
    engine.resize(first[0], first[1]);
    // Straight to a place in a later part, before anything is laid out.
    if (choice & 32)
        engine.goToPosition(QStringLiteral("s=%1,c=%2").arg((choice >> 6) * 3).arg(choice * 7));
    (void)engine.pageImage();
    for (int step = 0; step < 4 && engine.countStep(); ++step)
        (void)engine.currentPage();

    const int pages = engine.pageCount();
    for (int i = 0; i < 8 && i < pages; ++i) {
        engine.doCommand(Fb2Engine::CmdPageForward, 1 + i * pages / 8);
        (void)engine.pageImage();
        (void)engine.currentPageText();
    }
    engine.doCommand(Fb2Engine::CmdPageBack, pages);
    (void)engine.pageText(pages - 1);
    (void)engine.hasPage(pages);
    const QVector<Fb2TocEntry> toc = engine.tableOfContents();
    for (int i = 0; i < toc.size() && i < 8; ++i) {
        engine.goToPosition(toc.at(toc.size() - 1 - i).position);
        (void)engine.pagePosition(engine.currentPage());
    }

    engine.doCommand(Fb2Engine::CmdGoToPage, engine.pageCount() * 2 / 3);
    const QString position = engine.currentPosition();
    engine.setFontSize(engine.fontSizes().value((choice >> 5) & 7, 24));
    engine.goToPosition(position);
    (void)engine.pageImage();
    (void)engine.wordAt(QPoint(first[0] / 2, first[1] / 3));
    engine.goToPosition(QStringLiteral("s=99999,c=2147483647"));
    engine.goToPosition(QStringLiteral("s=-1,c=2147483647"));
    engine.goToPosition(QStringLiteral("s=-1,c=-5"));
    return 0;
}
