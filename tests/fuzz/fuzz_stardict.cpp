// The dictionary's readers of outside input: the dictzip reader, the .ifo
// description, the index (plain and gzip), the offset cache and the data
// records with their sections, then the searches over what was loaded.
// The first byte chooses the file the rest of the input stands for.
#include "fuzzsupport.h"

#include "reader/dictionary/dictziplib.h"
#include "reader/dictionary/stardict.h"
#include "reader/dictionary/veladic.h"

#include <QDir>
#include <QFile>

#include <glib.h>

#include <cstring>

namespace {

const char kRes[] = "/usr/local/astrel/res";

QByteArray be32(quint32 v)
{
    QByteArray out;
    for (int i = 3; i >= 0; --i)
        out += char((v >> (8 * i)) & 0xFF);
    return out;
}

// A small sound index over data of the given length.
QByteArray soundIndex(int dataLength)
{
    QByteArray idx;
    const char *keys[] = {"Alpha", "beta", "gamma"};
    for (int i = 0; i < 3; ++i) {
        idx += keys[i];
        idx += '\0';
        idx += be32(quint32(i * dataLength / 3));
        idx += be32(quint32(dataLength / 3));
    }
    return idx;
}

QByteArray ifo(int wordcount, int idxfilesize, const QByteArray &sequence)
{
    QByteArray out = "StarDict's dict ifo file\nversion=2.4.2\nbookname=Fuzz\nwordcount=" + QByteArray::number(wordcount)
                     + "\nidxfilesize=" + QByteArray::number(idxfilesize) + "\n";
    if (!sequence.isEmpty())
        out += "sametypesequence=" + sequence + "\n";
    return out;
}

void exercise(DictShelf *shelf)
{
    for (int b = 0; b < shelf->count(); ++b) {
        DictBook *book = shelf->book(b);
        for (int i = 0; i < book->wordcount() && i < 64; ++i) {
            book->key(i);
            bool readable = false;
            VelaDic::definitionText(book, i, &readable);
        }
        for (const char *w : {"alpha", "BETA", "walked", "\xc3\xa9t\xc3\xa9", "zzz", ""}) {
            int index = 0;
            shelf->findInBook(w, &index, b);
        }
    }
    QVector<char *> keys(100 * (shelf->count() + 1));
    const int n = shelf->matchPattern("*a?", keys.data());
    for (int i = 0; i < n; ++i)
        g_free(keys[i]);
    DictShelf::FuzzyCandidate candidates[4];
    if (shelf->findFuzzy("gamm", candidates, 4)) {
        for (auto &c : candidates)
            g_free(c.key);
    }
    int indices[8];
    if (shelf->count() <= 8)
        shelf->nextWord("b", indices);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::init();
    if (size < 2 || size > 256 * 1024)
        return 0;
    const int mode = data[0] % 5;
    const int detail = data[1];
    const QByteArray input = FuzzSupport::bytes(data + 2, size - 2);
    QDir(FuzzSupport::host(kRes)).removeRecursively();
    QDir(QString::fromStdString(DictShelf::homeFolder()) + "/.stardict").removeRecursively();
    const QString dir = QString(kRes) + "/fz/";
    static const char *sequences[] = {"", "m", "tm", "P", "Wm", "gx", "y", "mt"};
    const QByteArray sequence = sequences[detail % 8];
    const QByteArray dict(96, 'd');

    switch (mode) {
    case 0: { // a data file, dictzip or plain
        FuzzSupport::writeFile(dir + "d.dict.dz", input);
        DzHandle *h = dict_data_attach(QFile::encodeName(FuzzSupport::host(dir + "d.dict.dz")).constData());
        if (h) {
            static char buffer[3 * DZ_MAX_CHUNK_LENGTH];
            const unsigned long starts[] = {0, 1, 63, 64, 1000, 58314, 58315, 100000};
            const unsigned long sizes[] = {0, 1, 64, 65, 5000, 58315, 2 * 58315};
            for (unsigned long s : starts) {
                for (unsigned long n : sizes)
                    dict_data_read(h, buffer, s, n);
            }
            dict_data_release(h);
        }
        return 0;
    }
    case 1: // the description
        FuzzSupport::writeFile(dir + "d.ifo", input);
        FuzzSupport::writeFile(dir + "d.idx", soundIndex(dict.size()));
        FuzzSupport::writeFile(dir + "d.dict", dict);
        break;
    case 2: // the index, plain or compressed
    case 3: {
        const int count = (detail >> 3) + int(input.count('\0')) / 2;
        FuzzSupport::writeFile(dir + "d.ifo", ifo(count, input.size(), sequence));
        FuzzSupport::writeFile(dir + (mode == 2 ? "d.idx" : "d.idx.gz"), input);
        FuzzSupport::writeFile(dir + "d.dict", dict);
        break;
    }
    case 4: { // the offset cache, then the data with its sections
        const QByteArray idx = soundIndex(input.size());
        FuzzSupport::writeFile(dir + "d.ifo", ifo(3, idx.size(), sequence));
        FuzzSupport::writeFile(dir + "d.idx", idx);
        FuzzSupport::writeFile(dir + "d.dict", input);
        if (detail & 0x80)
            FuzzSupport::writeFile(dir + "d.idx.oft", input);
        break;
    }
    }
    DictShelf shelf;
    shelf.loadAll(QFile::encodeName(FuzzSupport::host(kRes)).constData());
    exercise(&shelf);
    // A second look keeps the books whose files are unchanged (and reads
    // the cache file the first one may have written).
    shelf.loadAll(QFile::encodeName(FuzzSupport::host(kRes)).constData());
    exercise(&shelf);
    DictShelf fresh;
    fresh.loadAll(QFile::encodeName(FuzzSupport::host(kRes)).constData());
    exercise(&fresh);
    return 0;
}
