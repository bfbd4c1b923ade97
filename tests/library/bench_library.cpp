// Library scan speed: 5,000 generated books in nested folders, scanned with
// no info files (cold) and again with all of them present (warm), beside
// `find` over the same tree. Run by hand: bench_library [count]
#include "library/velalistmodel.h"
#include "device/velafilescan.h"
#include "docview/qdocview.h"
#include "testroot.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? QByteArray(argv[1]).toInt() : 5000;
    TestRoot root;
    QDir().mkpath(root.host("/home/data"));
    const QString books = root.host("/home/books");
    for (int i = 0; i < count; ++i) {
        const QString folder = books + QStringLiteral("/shelf%1/row%2").arg(i % 20).arg(i % 7);
        QDir().mkpath(folder);
        const bool html = i % 2;
        QFile f(folder + QStringLiteral("/book%1.%2").arg(i, 5, 10, QLatin1Char('0')).arg(html ? "html" : "txt"));
        f.open(QIODevice::WriteOnly);
        f.write(html ? "<html><head><title>Book</title></head><body><p>Text</p></body></html>\n"
                     : "Some text of a book.\n");
    }

    const auto timeFind = [&books] {
        QElapsedTimer t;
        t.start();
        QProcess find;
        find.start(QStringLiteral("find"), {books, QStringLiteral("-type"), QStringLiteral("f"),
                                            QStringLiteral("("), QStringLiteral("-name"), QStringLiteral("*.txt"),
                                            QStringLiteral("-o"), QStringLiteral("-name"), QStringLiteral("*.html"),
                                            QStringLiteral(")")});
        find.waitForFinished(-1);
        return t.elapsed();
    };

    VelaListModel model;
    const qint64 findCold = timeFind();
    QElapsedTimer t;
    t.start();
    model.load(books);
    const qint64 cold = t.elapsed();
    const int found = model.rowCount();

    const qint64 findWarm = timeFind();
    VelaListModel again;
    t.restart();
    again.load(books);
    const qint64 warm = t.elapsed();

    t.restart();
    int walked = 0;
    velaWalkFolder(books, QDocView::nameFilters(), nullptr, [&walked](const QFileInfo &) { ++walked; });
    const qint64 walk = t.elapsed();
    t.restart();
    for (int i = 0; i < again.rowCount(); ++i) {
        BookInfo info;
        BookInfoFile::readInfo(BookInfoFile::primaryPath(QFileInfo(again.data(again.index(i)).value<BookInfo>().filePath)),
                               &info, nullptr);
    }
    const qint64 reads = t.elapsed();
    t.restart();
    again.sortBy(VelaListModel::ByTitleDescending);
    const qint64 sort = t.elapsed();

    std::printf("books: %d (found %d)\n", count, found);
    std::printf("find:  %lld ms (before the cold scan), %lld ms (before the warm scan)\n",
                static_cast<long long>(findCold), static_cast<long long>(findWarm));
    std::printf("scan, no info files (writes them): %lld ms\n", static_cast<long long>(cold));
    std::printf("scan, info files present:          %lld ms\n", static_cast<long long>(warm));
    std::printf("  of which the folder walk alone:  %lld ms (%d files)\n", static_cast<long long>(walk), walked);
    std::printf("  and reading the info files:      %lld ms\n", static_cast<long long>(reads));
    std::printf("  and sorting the titles once:     %lld ms\n", static_cast<long long>(sort));
    return found == count ? 0 : 1;
}
