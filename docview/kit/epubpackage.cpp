/*
 * Reads an EPUB's ZIP through a callback of the host, works out its chapters, metadata and
 * contents, and writes repaired copies of it in memory. A ZipReader has to be opened first;
 * readEpubPackage then follows the container to the package file and fills an EpubPackage, falling
 * back to looser guesses where the book's own references fail. Its exact flag is only lowered on
 * the way, so it tells whether such guesses were needed for the package. From the same reader,
 * mendedEpub copies the entries with their markup mended, while rebuildEpub also writes a new
 * container and package file from the EpubPackage.
 */
#include "docview/kit/epubpackage.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <QXmlStreamReader>

#include "docview/mupdf/mupdfcore.h"
#include "docview/mupdf/mupdfguard.h"
#include "docview/mupdf/mupdfzip.h"

#include <cstring>

namespace mukit {

namespace {

// Also escapes double quotes, so the result fits both element text and the quoted attributes
// written below.
QString esc(const QString &s)
{
    return s.toHtmlEscaped();
}

// The archive's read callback: answers the number of bytes copied, which may be less than asked,
// or -1 on failure. Exceptions of the host's function end here and do not pass into the archive
// code that called.
int64_t readHost(void *opaque, int64_t offset, unsigned char *buffer, size_t length)
{
    try {
        const ZipReader::ReadFn &read = *static_cast<ZipReader::ReadFn *>(opaque);
        // The function takes an int, so one read is capped at 1 << 30 bytes; a larger request gets
        // a short answer.
        const QByteArray bytes = read(offset, int(qMin<size_t>(length, 1 << 30)));
        const size_t n = qMin(size_t(bytes.size()), length);
        memcpy(buffer, bytes.constData(), n);
        return int64_t(n);
    } catch (...) {
        return -1;
    }
}

void dropHost(void *opaque)
{
    delete static_cast<ZipReader::ReadFn *>(opaque);
}

} // namespace

ZipReader::~ZipReader()
{
    mk_close_archive(m_archive);
}

// May be called again: the former archive and its names go first, so a failed opening leaves
// nothing of the old book behind. An archive without a single usable file name also answers false.
bool ZipReader::open(const ReadFn &read, qint64 size)
{
    mk_close_archive(m_archive);
    m_archive = nullptr;
    m_names.clear();
    m_order.clear();
    if (size < 22)
        return false;
    mk_source source;
    // A copy on the heap, since the archive goes on reading after this call has returned; dropHost
    // deletes it.
    source.opaque = new ReadFn(read);
    source.length = size;
    source.read = &readHost;
    source.drop = &dropHost;
    char err[256];
    m_archive = mk_open_zip(&source, err, sizeof(err));
    if (!m_archive)
        return false;
    const int count = mk_archive_count(m_archive);
    char name[4096];
    for (int i = 0; i < count; ++i) {
        if (!mk_archive_name(m_archive, i, name, sizeof(name)))
            continue;
        const QString n = QString::fromUtf8(name);
        // Folders are left out, and of entries with the same name only the first is listed.
        // m_order keeps the archive's order, which names() based searches such as the first .opf
        // depend on.
        if (!n.isEmpty() && !n.endsWith(QLatin1Char('/')) && !m_names.contains(n)) {
            m_names.insert(n);
            m_order.append(n);
        }
    }
    return !m_order.isEmpty();
}

// Answers a null array for an unknown name, a failed read or an entry over the limit; the limit
// can lower kMaxEntry but not raise it.
QByteArray ZipReader::file(const QString &name, qint64 limit) const
{
    if (!m_archive || !m_names.contains(name))
        return QByteArray();
    unsigned char *data = nullptr;
    const int64_t length = mk_archive_read(m_archive, name.toUtf8().constData(), qMin(limit, kMaxEntry), true, &data);
    QByteArray out;
    // An entry of length 0 becomes an empty but non-null array, so that callers testing isNull()
    // keep empty files and drop only unreadable ones. The length is checked before it is narrowed
    // to int.
    if (length >= 0 && length <= qMin(limit, kMaxEntry))
        out = length == 0 ? QByteArray("") : QByteArray(reinterpret_cast<const char *>(data), int(length));
    mk_free(data);
    return out;
}

bool ZipReader::isMarkup(const QString &name)
{
    return mk_is_markup_entry(name.toUtf8().constData());
}

// Each out parameter may be null. The flags are reset first, and what is written only on a
// refusal. Without an open archive there is nothing to refuse, so the answer is true.
bool ZipReader::sizesAllowed(QString *what, bool *mend, bool *deep) const
{
    char name[4096];
    if (mend)
        *mend = false;
    if (deep)
        *deep = false;
    const int result = m_archive ? mk_archive_check_sizes(m_archive, name, sizeof(name), mend) : MK_OK;
    if (result == MK_OK)
        return true;
    if (deep)
        *deep = result == MK_E_TOO_DEEP;
    if (what)
        *what = QString::fromUtf8(name);
    return false;
}

namespace {

// Finds a ZIP path for a reference: as written, then ignoring case, then by
// its file name alone when that is unique.
QString resolve(const ZipReader &zip, const QString &base, const QString &href, bool *exact)
{
    // exact is only ever set to false here, so the caller must start it at true. An empty result
    // means that nothing matched or that the file name alone was ambiguous.
    QString path = href;
    const int hash = path.indexOf(QLatin1Char('#'));
    if (hash >= 0) {
        // A file named with a place in it: MuPDF looks for the whole text.
        path.truncate(hash);
        *exact = false;
    }
    // Decoded only after the fragment is cut, so an escaped hash stays part of the name:
    // "a%23b.xhtml#p" becomes "a%23b.xhtml" and then "a#b.xhtml".
    path = QUrl::fromPercentEncoding(path.toUtf8());
    if (path.isEmpty())
        return QString();
    // With base "OEBPS/text", "../img/a.png" becomes "OEBPS/img/a.png". Steps that climb above the
    // ZIP's root survive cleanPath and are stripped next.
    QString full = QDir::cleanPath(base.isEmpty() ? path : base + QLatin1Char('/') + path);
    while (full.startsWith(QLatin1String("../")))
        full = full.mid(3);
    if (full.startsWith(QLatin1Char('/')))
        full = full.mid(1);
    if (zip.contains(full))
        return full;
    *exact = false;
    const QStringList names = zip.names();
    for (const QString &n : names)
        if (n.compare(full, Qt::CaseInsensitive) == 0)
            return n;
    const QString file = QFileInfo(full).fileName();
    QString found;
    for (const QString &n : names) {
        if (QFileInfo(n).fileName().compare(file, Qt::CaseInsensitive) == 0) {
            // A second file of that name makes the choice ambiguous, and no match is better than a
            // wrong one.
            if (!found.isEmpty())
                return QString();
            found = n;
        }
    }
    return found;
}

bool isChapterFile(const QString &name)
{
    const QString n = name.toLower();
    return n.endsWith(QLatin1String(".xhtml")) || n.endsWith(QLatin1String(".html")) || n.endsWith(QLatin1String(".htm"));
}

} // namespace

// Answers false only when no package file can be found. A package file that is damaged or lists no
// chapters still gives true, with exact lowered and the spine filled by the fallbacks at the end.
bool readEpubPackage(const ZipReader &zip, EpubPackage *package)
{
    *package = EpubPackage();
    const QStringList names = zip.names();
    // The container names the package file.
    QString container;
    for (const QString &n : names)
        if (n.compare(QLatin1String("META-INF/container.xml"), Qt::CaseInsensitive) == 0)
            container = n;
    if (container != QLatin1String("META-INF/container.xml"))
        package->exact = false;
    if (!container.isEmpty()) {
        QXmlStreamReader xml(zip.file(container, 1024 * 1024));
        // The first rootfile with a path that is not empty wins; later ones are not read.
        while (!xml.atEnd() && package->opfPath.isEmpty()) {
            if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("rootfile"))
                package->opfPath = xml.attributes().value(QLatin1String("full-path")).toString();
        }
    }
    // The container's path may differ from the entry in case or folder. If the looser search fails
    // too, the path comes back empty and the next step takes the first .opf in the archive.
    if (!package->opfPath.isEmpty() && !zip.contains(package->opfPath)) {
        bool exact = true;
        package->opfPath = resolve(zip, QString(), package->opfPath, &exact);
        package->exact = false;
    }
    if (package->opfPath.isEmpty()) {
        package->exact = false;
        for (const QString &n : names)
            if (n.endsWith(QLatin1String(".opf"), Qt::CaseInsensitive)) {
                package->opfPath = n;
                break;
            }
    }
    if (package->opfPath.isEmpty())
        return false;

    const QByteArray opf = zip.file(package->opfPath, 8 * 1024 * 1024);
    // Manifest references are relative to the package file's folder: "OEBPS/content.opf" gives
    // "OEBPS". For a file at the root, path() answers ".", which becomes an empty base.
    const QString base = QFileInfo(package->opfPath).path() == QLatin1String(".") ? QString() : QFileInfo(package->opfPath).path();
    QHash<QString, QString> manifest;   // id -> resolved path
    QStringList manifestChapters;
    QStringList spineIds;
    QString tocId;
    QString navPath;
    QXmlStreamReader xml(opf);
    bool inMetadata = false;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType t = xml.readNext();
        if (t == QXmlStreamReader::EndElement && xml.name() == QLatin1String("metadata"))
            inMetadata = false;
        if (t != QXmlStreamReader::StartElement)
            continue;
        const QStringRef name = xml.name();
        if (name == QLatin1String("metadata")) {
            inMetadata = true;
        } else if (inMetadata && xml.namespaceUri() == QLatin1String("http://purl.org/dc/elements/1.1/")) {
            const QString key = QStringLiteral("DC.") + name.toString();
            // Reads on past the element's end tag, taking in the text of nested elements. The
            // first value that is not empty is kept for each key, so of two dc:creator elements
            // only the first stays.
            const QString value = xml.readElementText(QXmlStreamReader::IncludeChildElements).simplified();
            if (!package->metadata.contains(key) && !value.isEmpty())
                package->metadata.insert(key, value);
        } else if (name == QLatin1String("item")) {
            const QString id = xml.attributes().value(QLatin1String("id")).toString();
            const QString href = xml.attributes().value(QLatin1String("href")).toString();
            const QString type = xml.attributes().value(QLatin1String("media-type")).toString();
            const QString props = xml.attributes().value(QLatin1String("properties")).toString();
            bool exact = true;
            const QString path = resolve(zip, base, href, &exact);
            if (!exact || path.isEmpty())
                package->exact = false;
            // An item without a file stays out of the manifest, so a spine reference to it is
            // later treated like an unknown id.
            if (path.isEmpty())
                continue;
            manifest.insert(id, path);
            if (type == QLatin1String("application/x-dtbncx+xml"))
                package->ncxPath = path;
            if (props.contains(QLatin1String("nav")))
                navPath = path;
            if (type == QLatin1String("application/xhtml+xml") || isChapterFile(path))
                manifestChapters.append(path);
        } else if (name == QLatin1String("spine")) {
            tocId = xml.attributes().value(QLatin1String("toc")).toString();
        } else if (name == QLatin1String("itemref")) {
            // Only ids are gathered here; they are turned into paths after the loop, when the
            // whole manifest is known.
            spineIds.append(xml.attributes().value(QLatin1String("idref")).toString());
        }
    }
    // What was read before the error is kept and used.
    if (xml.hasError())
        package->exact = false;
    // The spine's own toc reference outranks a contents file found by its media type.
    if (!tocId.isEmpty() && manifest.contains(tocId))
        package->ncxPath = manifest.value(tocId);
    package->navPath = navPath;
    if (!navPath.isEmpty()) {
        // The contents of an EPUB 3 book: the links of its toc navigation.
        const QString navBase = QFileInfo(navPath).path() == QLatin1String(".") ? QString() : QFileInfo(navPath).path();
        QXmlStreamReader nav(zip.file(navPath, 4 * 1024 * 1024));
        // The outermost list raises this to 0 and a list inside it to 1, so top-level entries have
        // depth 0.
        int depth = -1;
        bool inToc = false;
        int navDepth = 0;
        while (!nav.atEnd()) {
            const QXmlStreamReader::TokenType t = nav.readNext();
            if (t == QXmlStreamReader::StartElement) {
                if (nav.name() == QLatin1String("nav")) {
                    ++navDepth;
                    const QString type = nav.attributes().value(QLatin1String("http://www.idpf.org/2007/ops"), QLatin1String("type")).toString();
                    // The attribute holds names separated by spaces: "toc landmarks" matches,
                    // "toc-brief" does not.
                    inToc = type.split(QLatin1Char(' ')).contains(QLatin1String("toc"));
                } else if (inToc && nav.name() == QLatin1String("ol")) {
                    ++depth;
                } else if (inToc && nav.name() == QLatin1String("a")) {
                    const QString href = nav.attributes().value(QLatin1String("href")).toString();
                    EpubTocEntry entry;
                    // This also consumes the closing tag of the link, and the text of any spans
                    // inside it goes into the title.
                    entry.title = nav.readElementText(QXmlStreamReader::IncludeChildElements).simplified();
                    bool exact = true;
                    // resolve() cuts the fragment, so an entry names a file and not a place in it;
                    // a link of only "#part" gives an empty path and is left out. The local exact
                    // is not passed on to the package.
                    entry.path = resolve(zip, navBase, href, &exact);
                    // A link outside any list would have depth -1 and is put at the top level.
                    entry.depth = qMax(0, depth);
                    if (!entry.path.isEmpty())
                        package->toc.append(entry);
                }
            } else if (t == QXmlStreamReader::EndElement) {
                if (nav.name() == QLatin1String("nav")) {
                    --navDepth;
                    inToc = false;
                } else if (inToc && nav.name() == QLatin1String("ol")) {
                    --depth;
                }
            }
        }
    }
    for (const QString &id : spineIds) {
        if (manifest.contains(id))
            package->spine.append(manifest.value(id));
        else
            package->exact = false;
    }
    // Without a usable spine, the chapters follow the manifest's order. The navigation document is
    // taken out, as it lists contents and is no chapter.
    if (package->spine.isEmpty()) {
        package->exact = false;
        package->spine = manifestChapters;
        package->spine.removeAll(navPath);
    }
    // The last resort takes chapter files by extension, sorted by name as plain text: "ch10.xhtml"
    // comes before "ch2.xhtml".
    if (package->spine.isEmpty()) {
        for (const QString &n : names)
            if (isChapterFile(n))
                package->spine.append(n);
        package->spine.sort();
    }
    return true;
}

QByteArray storedZip(const QVector<QPair<QString, QByteArray>> &entries)
{
    return mk_zip_bytes(entries);
}

namespace {

// An entry as the rebuilt package holds it: markup mended when asked.
QByteArray packageEntry(const ZipReader &zip, const QString &name, bool mend)
{
    // Null when the entry cannot be read, which makes the callers leave it out. Files that are not
    // markup, and markup without the pattern tested for, pass through unchanged.
    QByteArray data = zip.file(name);
    if (mend && !data.isNull() && ZipReader::isMarkup(name)
        && mkguard::hasEmptyEndTagBeforeTag(data.constData(), size_t(data.size())))
        data = mkguard::mendEmptyEndTags(data);
    return data;
}

} // namespace

// Keeps the names, the package file's place and, apart from "mimetype", the order of the entries.
QByteArray mendedEpub(const ZipReader &zip)
{
    QVector<QPair<QString, QByteArray>> entries;
    const QStringList names = zip.names();
    // The "mimetype" entry comes first in a package.
    if (names.contains(QStringLiteral("mimetype")))
        entries.append({QStringLiteral("mimetype"), zip.file(QStringLiteral("mimetype"))});
    for (const QString &n : names) {
        if (n == QLatin1String("mimetype") || n.endsWith(QLatin1Char('/')))
            continue;
        const QByteArray data = packageEntry(zip, n, true);
        if (!data.isNull())
            entries.append({n, data});
    }
    return storedZip(entries);
}

// Answers an empty array when none of the spine's files can be read. Otherwise the new package
// file lists only the chapters and the NCX; the other entries are still copied under their old
// names, so that links between them keep working.
QByteArray rebuildEpub(const ZipReader &zip, const EpubPackage &package, bool mend)
{
    QStringList spine;
    // Repeated and unreadable chapters are dropped before numbering, so the ids s0, s1 and so on
    // agree between manifest and spine.
    for (const QString &path : package.spine)
        if (!spine.contains(path) && !zip.file(path).isNull())
            spine.append(path);
    if (spine.isEmpty())
        return QByteArray();
    const QString opfName = QStringLiteral("vela-package.opf");
    QString metadata;
    // mid(3) cuts "DC." from the key: "DC.title" is written as dc:title. Giving both values to one
    // arg() call keeps a "%2" inside the text from being taken for a place marker.
    for (auto it = package.metadata.cbegin(); it != package.metadata.cend(); ++it)
        metadata += QStringLiteral("    <dc:%1>%2</dc:%1>\n").arg(it.key().mid(3), esc(it.value()));
    if (!package.metadata.contains(QStringLiteral("DC.title")))
        metadata += QStringLiteral("    <dc:title></dc:title>\n");
    QString manifest, itemrefs;
    // Paths are written from the ZIP's root, which fits because the new package file lies there.
    // Slashes stay, other special characters are encoded: "Text/a b.xhtml" becomes
    // "Text/a%20b.xhtml".
    auto href = [](const QString &path) { return esc(QString::fromUtf8(QUrl::toPercentEncoding(path, "/"))); };
    for (int i = 0; i < spine.size(); ++i) {
        // The href goes in last: a further arg() after it could take an escape such as "%20" for a
        // place marker.
        manifest += QStringLiteral("    <item id=\"s%1\" href=\"%2\" media-type=\"application/xhtml+xml\"/>\n").arg(i).arg(href(spine.at(i)));
        itemrefs += QStringLiteral("    <itemref idref=\"s%1\"/>\n").arg(i);
    }
    QString tocAttr;
    if (!package.ncxPath.isEmpty() && zip.contains(package.ncxPath)) {
        manifest += QStringLiteral("    <item id=\"ncx\" href=\"%1\" media-type=\"application/x-dtbncx+xml\"/>\n").arg(href(package.ncxPath));
        tocAttr = QStringLiteral(" toc=\"ncx\"");
    }
    // The four parts must go in with a single arg() call. Chained calls would search the parts
    // already inserted and replace percent sequences from titles and hrefs.
    const QByteArray opf = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"2.0\">\n"
        "  <metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n%1  </metadata>\n"
        "  <manifest>\n%2  </manifest>\n  <spine%3>\n%4  </spine>\n</package>\n")
        .arg(metadata, manifest, tocAttr, itemrefs).toUtf8();
    QVector<QPair<QString, QByteArray>> entries;
    entries.append({QStringLiteral("mimetype"), QByteArray("application/epub+zip")});
    entries.append({QStringLiteral("META-INF/container.xml"),
                    QByteArray("<?xml version=\"1.0\"?>\n<container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">\n"
                               "<rootfiles><rootfile full-path=\"")
                        + opfName.toUtf8() + "\" media-type=\"application/oebps-package+xml\"/></rootfiles>\n</container>\n"});
    entries.append({opfName, opf});
    for (const QString &n : zip.names()) {
        // These three are written anew above, and copying the old ones would duplicate their
        // names. The book's former package file is copied like any other entry, but the new
        // container no longer points to it.
        if (n == QLatin1String("mimetype") || n.compare(QLatin1String("META-INF/container.xml"), Qt::CaseInsensitive) == 0
            || n == opfName)
            continue;
        const QByteArray data = packageEntry(zip, n, mend);
        if (!data.isNull())
            entries.append({n, data});
    }
    return storedZip(entries);
}

} // namespace mukit
