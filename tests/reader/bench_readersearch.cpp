// Text search on the reading screen: a generated 10 MB text book with one
// word spread through it; the time of the first batch of hits and of each
// "More" batch, and of a first batch that walks the whole book, as the
// reader runs them (the 100 ms before the work, which
// lets the "Searching..." pop-up reach the panel, is taken off).
// Run by hand: bench_readersearch [MORE_BATCHES]
#include "readerstack.h"
#include "testroot.h"

#include "reader/searchmodel.h"
#include "reader/velareader.h"
#include "reader/velareadersearch.h"
#include "widgets/velarefreshdialog.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QTextStream>
#include <QtTest>

namespace {

const int PopupDelay = 100;

bool waitFor(const std::function<bool()> &condition, int ms = 120000)
{
    return QTest::qWaitFor(condition, ms);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int batches = argc > 1 ? qMax(1, atoi(argv[1])) : 5;
    QTextStream out(stdout);

    TestRoot root;
    registerPictureBundle();
    root.writeFile("/home/settings/bench_readersearch.ini", "[setting]\ninitial=false\n");
    // About 10 MB: lines of plain words, the word on one line in 400, so
    // the hits lie spread through the whole book.
    QByteArray text;
    text.reserve(10 * 1024 * 1024 + 200);
    int line = 0;
    while (text.size() < 10 * 1024 * 1024) {
        ++line;
        text += "Line " + QByteArray::number(line) + " of a long plain book that goes on for a very long time.";
        if (line % 400 == 0)
            text += " A rare compass is here.";
        text += '\n';
    }
    // A second word only at the very end: its first batch walks the book.
    text += "The last zenith line.\n";
    root.writeFile("/home/books/big.txt", text);
    out << "book: " << text.size() << " bytes, " << line / 400 << " hits\n";

    ReaderStack stack;
    stack.show();
    auto *reader = new VelaReader;
    reader->setFormFlag(VelaForm::KeepFlag, true);
    stack.pushForm(reader);

    QElapsedTimer t;
    t.start();
    reader->openUrl(root.host("/home/books/big.txt"), QString());
    if (!waitFor([&] { return reader->loadState() == 2 && reader->findChildren<VelaRefreshDialog *>().isEmpty(); })) {
        out << "the book did not open\n";
        return 1;
    }
    out << "open: " << t.elapsed() << " ms\n";

    auto searching = [&] {
        for (VelaRefreshDialog *d : reader->findChildren<VelaRefreshDialog *>())
            if (d->text() == QLatin1String("Searching..."))
                return true;
        return false;
    };

    t.restart();
    reader->confirmSearch(QStringLiteral("compass"));
    if (!waitFor([&] { return qobject_cast<VelaReaderSearch *>(stack.top()) != nullptr; })) {
        out << "no result list\n";
        return 1;
    }
    out << "first batch: " << t.elapsed() - PopupDelay << " ms\n";
    auto *list = static_cast<VelaReaderSearch *>(stack.top());
    waitFor([&] { return !searching(); });
    for (int i = 1; i <= batches; ++i) {
        const int before = list->model()->rowCount();
        t.restart();
        list->handleMore();
        if (!waitFor([&] { return list->list()->model() && list->model()->rowCount() > before; }))
            break;
        out << "more batch " << i << ": " << t.elapsed() - PopupDelay << " ms (" << list->model()->rowCount()
            << " hits)\n";
        waitFor([&] { return !searching(); });
    }
    // Back to the reader, then the word at the end of the book.
    stack.popForm(list);
    t.restart();
    reader->confirmSearch(QStringLiteral("zenith"));
    if (waitFor([&] { return qobject_cast<VelaReaderSearch *>(stack.top()) != nullptr; })) {
        out << "first batch, one hit at the end: " << t.elapsed() - PopupDelay << " ms ("
            << static_cast<VelaReaderSearch *>(stack.top())->model()->rowCount() << " hit)\n";
        waitFor([&] { return !searching(); });
    }
    reader->closeDoc();
    stack.clearForms();
    delete reader;
    return 0;
}
