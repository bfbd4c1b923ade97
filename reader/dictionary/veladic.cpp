#include "veladic.h"

#include "stardict.h"
#include "device/vela.h"
#include "device/velaroot.h"

#include <QCoreApplication>
#include <QDebug>
#include <QSet>
#include <QSettings>

#include <cstring>

namespace {

const char kRoot[] = "/usr/local/astrel/res";

// The dictionaries of the last look-up: loadAll keeps the books whose files
// are unchanged, so a look-up after the first opens nothing again.
DictShelf *s_shelf = nullptr;

// A dictionary with an entry that can't be read is named in the log once.
void reportDamaged(DictBook *book)
{
    static QSet<QByteArray> reported;
    const QByteArray path = QByteArray::fromStdString(book->ifoPath());
    if (reported.contains(path))
        return;
    reported.insert(path);
    qWarning("VelaDic: damaged dictionary \"%s\" (%s): a definition can't be read", book->bookname(),
             path.constData());
}

// Pango markup ("g" sections) as the text it shows: tags dropped, the
// character references resolved.
QByteArray markupText(const char *text, size_t length)
{
    QByteArray out;
    out.reserve(int(length));
    size_t i = 0;
    while (i < length) {
        const char c = text[i];
        if (c == '<') {
            const void *close = std::memchr(text + i, '>', length - i);
            if (!close)
                break;
            i = size_t(static_cast<const char *>(close) - text) + 1;
            continue;
        }
        if (c == '&') {
            const void *semi = std::memchr(text + i, ';', std::min<size_t>(length - i, 12));
            if (semi) {
                const QByteArray name(text + i + 1, int(static_cast<const char *>(semi) - (text + i + 1)));
                QByteArray value;
                if (name == "lt")
                    value = "<";
                else if (name == "gt")
                    value = ">";
                else if (name == "amp")
                    value = "&";
                else if (name == "quot")
                    value = "\"";
                else if (name == "apos")
                    value = "'";
                else if (name.startsWith('#')) {
                    bool ok = false;
                    const uint cp = name.startsWith("#x") || name.startsWith("#X") ? name.mid(2).toUInt(&ok, 16)
                                                                                   : name.mid(1).toUInt(&ok, 10);
                    if (ok && cp > 0 && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF))
                        value = QString::fromUcs4(&cp, 1).toUtf8();
                }
                if (!value.isEmpty()) {
                    out += value;
                    i = size_t(static_cast<const char *>(semi) - text) + 1;
                    continue;
                }
            }
        }
        out += c;
        ++i;
    }
    return out;
}

} // namespace

VelaDic::VelaDic(QWidget *parent)
    : QWidget(parent)
{
    qDebug() << "VelaDic";
}

void VelaDic::lookup(const QString &word)
{
    m_word = word;
    setResult(lookupText(word));
}

QString VelaDic::lookupText(const QString &word)
{
    if (!s_shelf) {
        s_shelf = new DictShelf;
        static bool registered = false;
        if (!registered && QCoreApplication::instance()) {
            qAddPostRoutine(closeDictionaries);
            registered = true;
        }
    }
    DictShelf &shelf = *s_shelf;
    shelf.loadAll(VelaRoot::path(QString::fromLatin1(kRoot)).toLocal8Bit().constData());
    // The word's own UTF-8 bytes: no conversion through the locale, which
    // under the "C" locale would refuse every non-ASCII letter.
    const QByteArray utf8 = word.toUtf8();
    qDebug() << utf8;
    return runLookup(utf8, &shelf, word);
}

void VelaDic::closeDictionaries()
{
    delete s_shelf;
    s_shelf = nullptr;
}

QString VelaDic::getOutput()
{
    qDebug() << "VelaDic::getOutput";
    return m_output;
}

void VelaDic::setResult(const QString &text)
{
    qDebug().noquote() << QStringLiteral("\"%1\"").arg(text);
    m_output = text;
    qDebug() << "VelaDic::setResult end";
}

QString VelaDic::noResultText(const QString &word)
{
    QSettings *settings = Vela::settings();
    const QString language = settings ? settings->value("setting/language", "pt").toString() : QStringLiteral("pt");
    QString prefix;
    if (language == QLatin1String("en"))
        prefix = QStringLiteral(" Nothing found for \"");
    else if (language == QLatin1String("pt"))
        prefix = QStringLiteral(" Nenhum resultado encontrado \"");
    else if (language == QLatin1String("nl"))
        prefix = QStringLiteral(" Niets gevonden voor \"");
    return prefix + word + QLatin1Char('"');
}

QString VelaDic::runLookup(const QByteArray &utf8, DictShelf *shelf, const QString &word)
{
    if (!g_utf8_validate(utf8.constData(), utf8.size(), nullptr)) {
        qDebug() << "str==NULL";
        return noResultText(word);
    }
    if (utf8.isEmpty()) {
        qDebug() << "str[0]==";
        return noResultText(word);
    }
    QList<LookupHit> hits;
    const char *text = utf8.constData();
    if (text[0] == '/') {
        collectFuzzyHits(text + 1, shelf, &hits);
    } else if (hasWildcard(text)) {
        collectPatternHits(text, shelf, &hits);
    } else {
        collectHits(text, shelf, &hits);
        if (hits.isEmpty())
            collectFuzzyHits(text, shelf, &hits);
    }
    if (hits.isEmpty()) {
        qDebug() << "else";
        return noResultText(word);
    }
    // Every hit is shown, in hit order, also when one dictionary gives
    // several (a pattern or a misspelling that meets two of its words).
    qDebug() << "show_all_results = true";
    // A hit under another key than the word asked for (a near spelling, a
    // stem, a pattern's match) says which word it explains, on a line of
    // its own above the definition; the word asked for stays the title.
    QString result;
    for (const LookupHit &hit : hits) {
        const QString key = QString::fromUtf8(hit.word);
        if (key.toCaseFolded() != word.toCaseFolded())
            result += QLatin1String("\n-->") + key;
        result += QString::fromUtf8(hit.definition);
    }
    return result;
}

QByteArray VelaDic::definitionText(DictBook *book, int index, bool *readable)
{
    QByteArray out;
    const DataRecord *record = index == -100 ? nullptr : book->record(index);
    if (readable)
        *readable = record != nullptr;
    if (!record)
        return out;
    const uint32_t length = recordLength(record);
    const char *p = reinterpret_cast<const char *>(record) + 4;
    const char *end = p + length;
    while (p < end) {
        const char type = *p++;
        if (type >= 'a' && type <= 'z') {
            const void *nul = std::memchr(p, 0, size_t(end - p));
            const size_t n = nul ? size_t(static_cast<const char *>(nul) - p) : size_t(end - p);
            if (n > 0) {
                if (type == 'm' || type == 'l') {
                    out += '\n';
                    out.append(p, int(n));
                } else if (type == 'g') {
                    out += '\n';
                    out += markupText(p, n);
                } else if (type == 't') {
                    out += "\n[";
                    out.append(p, int(n));
                    out += ']';
                }
            }
            p += n + (nul ? 1 : 0);
        } else if (type >= 'A' && type <= 'Z') {
            uint32_t size;
            if (end - p < 4)
                break;
            std::memcpy(&size, p, 4);
            p += 4;
            if (size > uint32_t(end - p))
                break;
            p += size;
        } else {
            break; // not a section: the rest can't be told apart
        }
    }
    return out;
}

void VelaDic::collectHits(const char *word, DictShelf *shelf, QList<LookupHit> *hits)
{
    for (int i = 0; i < shelf->count(); ++i) {
        int index = 0;
        if (shelf->findInBook(word, &index, i)) {
            DictBook *book = shelf->book(i);
            bool readable = false;
            const QByteArray definition = definitionText(book, index, &readable);
            // A definition that can't be read is no hit: shown, it would
            // be an empty panel under the word.
            if (!readable) {
                reportDamaged(book);
                continue;
            }
            const char *key = book->key(index);
            hits->append({QByteArray(book->bookname()), QByteArray(key ? key : word), definition});
        }
    }
}

void VelaDic::collectPatternHits(const char *pattern, DictShelf *shelf, QList<LookupHit> *hits)
{
    const int room = 100 * qMax(1, shelf->count());
    char **keys = static_cast<char **>(g_malloc0_n(size_t(room), sizeof(char *)));
    const int count = shelf->matchPattern(pattern, keys);
    for (int i = 0; i < count; ++i) {
        collectHits(keys[i], shelf, hits);
        g_free(keys[i]);
    }
    g_free(keys);
}

void VelaDic::collectFuzzyHits(const char *word, DictShelf *shelf, QList<LookupHit> *hits)
{
    DictShelf::FuzzyCandidate candidates[4];
    if (!shelf->findFuzzy(word, candidates, 4))
        return;
    for (DictShelf::FuzzyCandidate &c : candidates) {
        if (c.key)
            collectHits(c.key, shelf, hits);
        g_free(c.key);
        c.key = nullptr;
    }
}
