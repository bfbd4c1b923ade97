// The browser's favourites database as the favourites screen reads it. The
// first byte chooses the input's form: a database file as it lies in the
// data folder (damaged, foreign, of another table layout), or records
// ("label<TAB>address" lines) stored through the browser's own add and then
// read back. The screen's list is filled from it, paged, rows ticked and
// deleted, and every record's address judged as the address line does.
#include "fuzzsupport.h"

#include "browser/velawebfavolist.h"
#include "browser/velawebfavomodel.h"

#include <QDir>
#include <QFile>
#include <QStringList>

namespace {

VelaWebFavoList *list = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::init();
    // The data folder of the private root, before the database's path is
    // first asked for.
    QDir().mkpath(FuzzSupport::host(QStringLiteral("/home/data")));
    VelaWebFavoModel::instance();   // sets the database's path
    list = new VelaWebFavoList;
    list->resize(600, 640);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::init();
    if (size < 1 || size > 128 * 1024 || !list)
        return 0;
    const int choice = data[0];
    const QByteArray input = FuzzSupport::bytes(data + 1, size - 1);
    const QString dbPath = VelaWebFavoModel::webFavoDbPath;
    QFile::remove(dbPath + QStringLiteral("-journal"));
    if (choice & 1) {
        QFile::remove(dbPath);
        int stored = 0;
        for (const QByteArray &line : input.split('\n')) {
            if (++stored > 64)
                break;
            const int tab = line.indexOf('\t');
            const QString label = QString::fromUtf8(tab < 0 ? line : line.left(tab));
            const QString url = tab < 0 ? QString() : QString::fromUtf8(line.mid(tab + 1));
            VelaWebFavoModel::addFavorite(dbPath, label, url);
        }
    } else {
        QFile file(dbPath);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(input) != input.size())
            return 0;
    }

    list->resetUi();
    VelaWebFavoModel *model = list->model();
    if (!model)
        return 0;
    for (int i = 0; i < model->count(); ++i) {
        const VelaWebFavoInfo info = model->infoAt(i);
        VelaWebFavoModel::isPageAddress(VelaWebFavoModel::stripProgress(info.url));
    }
    // The rows are drawn, each by the favourite's own row widget.
    list->grab();
    list->nextPage();
    list->grab();
    list->prePage();
    // Tick the rows the second byte's bits name, then delete them.
    const int ticks = size > 1 ? data[1] : 0;
    for (int i = 0; i < qMin(model->count(), 8); ++i) {
        if (ticks & (1 << i))
            list->eventItemCheck(model->index(i, 0));
    }
    list->deleteFavorites(choice & 2);
    return 0;
}
