#include "docview/kit/epubpackage.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <QXmlStreamReader>

#include <zlib.h>

namespace mukit {

namespace {

quint16 le16(const QByteArray &b, int at)
{
    if (at < 0 || at + 2 > b.size())
        return 0;
    return quint16(uchar(b[at]) | (uchar(b[at + 1]) << 8));
}

quint32 le32(const QByteArray &b, int at)
{
    return quint32(le16(b, at)) | (quint32(le16(b, at + 2)) << 16);
}

void put16(QByteArray &out, quint16 v)
{
    out.append(char(v & 0xFF));
    out.append(char(v >> 8));
}

void put32(QByteArray &out, quint32 v)
{
    put16(out, quint16(v & 0xFFFF));
    put16(out, quint16(v >> 16));
}

QString esc(const QString &s)
{
    return s.toHtmlEscaped();
}

} // namespace

bool ZipReader::open(const ReadFn &read, qint64 size)
{
    m_read = read;
    m_size = size;
    m_entries.clear();
    m_order.clear();
    if (size < 22)
        return false;
    const int tailSize = int(qMin<qint64>(size, 65557));
    const QByteArray tail = read(size - tailSize, tailSize);
    int eocd = -1;
    for (int i = tail.size() - 22; i >= 0; --i) {
        if (le32(tail, i) == 0x06054b50) {
            eocd = i;
            break;
        }
    }
    if (eocd < 0)
        return false;
    const quint32 dirSize = le32(tail, eocd + 12);
    const quint32 dirOffset = le32(tail, eocd + 16);
    if (dirOffset >= quint64(size) || dirSize > 64u * 1024 * 1024 || dirOffset + quint64(dirSize) > quint64(size))
        return false;
    const QByteArray dir = read(dirOffset, int(dirSize));
    int at = 0;
    while (at + 46 <= dir.size() && le32(dir, at) == 0x02014b50) {
        Entry e;
        e.method = le16(dir, at + 10);
        e.compressed = le32(dir, at + 20);
        e.size = le32(dir, at + 24);
        const int nameLength = le16(dir, at + 28);
        const int extra = le16(dir, at + 30);
        const int comment = le16(dir, at + 32);
        e.offset = le32(dir, at + 42);
        const QString name = QString::fromUtf8(dir.mid(at + 46, nameLength));
        if (!name.isEmpty() && !name.endsWith(QLatin1Char('/')) && !m_entries.contains(name)) {
            m_entries.insert(name, e);
            m_order.append(name);
        }
        at += 46 + nameLength + extra + comment;
    }
    return !m_entries.isEmpty();
}

QByteArray ZipReader::file(const QString &name, int limit) const
{
    const auto it = m_entries.constFind(name);
    if (it == m_entries.constEnd())
        return QByteArray();
    const Entry &e = it.value();
    if (e.size > quint32(limit) || e.compressed > quint32(limit))
        return QByteArray();
    const QByteArray local = m_read(e.offset, 30);
    if (le32(local, 0) != 0x04034b50)
        return QByteArray();
    const qint64 data = qint64(e.offset) + 30 + le16(local, 26) + le16(local, 28);
    const QByteArray raw = m_read(data, int(e.compressed));
    if (raw.size() != int(e.compressed))
        return QByteArray();
    if (e.method == 0)
        return raw;
    if (e.method != 8)
        return QByteArray();
    QByteArray out;
    out.resize(int(e.size));
    z_stream s {};
    if (inflateInit2(&s, -MAX_WBITS) != Z_OK)
        return QByteArray();
    s.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(raw.constData()));
    s.avail_in = uInt(raw.size());
    s.next_out = reinterpret_cast<Bytef *>(out.data());
    s.avail_out = uInt(out.size());
    const int r = inflate(&s, Z_FINISH);
    inflateEnd(&s);
    if (r != Z_STREAM_END && r != Z_OK && r != Z_BUF_ERROR)
        return QByteArray();
    out.resize(int(s.total_out));
    if (out.isNull())
        out = QByteArray("");
    return out;
}

namespace {

// Finds a ZIP path for a reference: as written, then ignoring case, then by
// its file name alone when that is unique.
QString resolve(const ZipReader &zip, const QString &base, const QString &href, bool *exact)
{
    QString path = href;
    const int hash = path.indexOf(QLatin1Char('#'));
    if (hash >= 0) {
        // A file named with a place in it: MuPDF looks for the whole text.
        path.truncate(hash);
        *exact = false;
    }
    path = QUrl::fromPercentEncoding(path.toUtf8());
    if (path.isEmpty())
        return QString();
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
        while (!xml.atEnd() && package->opfPath.isEmpty()) {
            if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("rootfile"))
                package->opfPath = xml.attributes().value(QLatin1String("full-path")).toString();
        }
    }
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
            spineIds.append(xml.attributes().value(QLatin1String("idref")).toString());
        }
    }
    if (xml.hasError())
        package->exact = false;
    if (!tocId.isEmpty() && manifest.contains(tocId))
        package->ncxPath = manifest.value(tocId);
    package->navPath = navPath;
    if (!navPath.isEmpty()) {
        // The contents of an EPUB 3 book: the links of its toc navigation.
        const QString navBase = QFileInfo(navPath).path() == QLatin1String(".") ? QString() : QFileInfo(navPath).path();
        QXmlStreamReader nav(zip.file(navPath, 4 * 1024 * 1024));
        int depth = -1;
        bool inToc = false;
        int navDepth = 0;
        while (!nav.atEnd()) {
            const QXmlStreamReader::TokenType t = nav.readNext();
            if (t == QXmlStreamReader::StartElement) {
                if (nav.name() == QLatin1String("nav")) {
                    ++navDepth;
                    const QString type = nav.attributes().value(QLatin1String("http://www.idpf.org/2007/ops"), QLatin1String("type")).toString();
                    inToc = type.split(QLatin1Char(' ')).contains(QLatin1String("toc"));
                } else if (inToc && nav.name() == QLatin1String("ol")) {
                    ++depth;
                } else if (inToc && nav.name() == QLatin1String("a")) {
                    const QString href = nav.attributes().value(QLatin1String("href")).toString();
                    EpubTocEntry entry;
                    entry.title = nav.readElementText(QXmlStreamReader::IncludeChildElements).simplified();
                    bool exact = true;
                    entry.path = resolve(zip, navBase, href, &exact);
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
    if (package->spine.isEmpty()) {
        package->exact = false;
        package->spine = manifestChapters;
        package->spine.removeAll(navPath);
    }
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
    QByteArray out;
    QByteArray central;
    for (const auto &e : entries) {
        const QByteArray name = e.first.toUtf8();
        const quint32 crc = quint32(crc32(0L, reinterpret_cast<const Bytef *>(e.second.constData()), uInt(e.second.size())));
        const quint32 offset = quint32(out.size());
        put32(out, 0x04034b50);
        put16(out, 10);
        put16(out, 0);
        put16(out, 0);
        put16(out, 0);
        put16(out, 0x21);
        put32(out, crc);
        put32(out, quint32(e.second.size()));
        put32(out, quint32(e.second.size()));
        put16(out, quint16(name.size()));
        put16(out, 0);
        out += name;
        out += e.second;
        put32(central, 0x02014b50);
        put16(central, 20);
        put16(central, 10);
        put16(central, 0);
        put16(central, 0);
        put16(central, 0);
        put16(central, 0x21);
        put32(central, crc);
        put32(central, quint32(e.second.size()));
        put32(central, quint32(e.second.size()));
        put16(central, quint16(name.size()));
        for (int i = 0; i < 4; ++i)
            put16(central, 0);
        put32(central, 0);
        put32(central, offset);
        central += name;
    }
    const quint32 at = quint32(out.size());
    out += central;
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, quint16(entries.size()));
    put16(out, quint16(entries.size()));
    put32(out, quint32(central.size()));
    put32(out, at);
    put16(out, 0);
    return out;
}

QByteArray rebuildEpub(const ZipReader &zip, const EpubPackage &package)
{
    QStringList spine;
    for (const QString &path : package.spine)
        if (!spine.contains(path) && !zip.file(path).isNull())
            spine.append(path);
    if (spine.isEmpty())
        return QByteArray();
    const QString opfName = QStringLiteral("vela-package.opf");
    QString metadata;
    for (auto it = package.metadata.cbegin(); it != package.metadata.cend(); ++it)
        metadata += QStringLiteral("    <dc:%1>%2</dc:%1>\n").arg(it.key().mid(3), esc(it.value()));
    if (!package.metadata.contains(QStringLiteral("DC.title")))
        metadata += QStringLiteral("    <dc:title></dc:title>\n");
    QString manifest, itemrefs;
    auto href = [](const QString &path) { return esc(QString::fromUtf8(QUrl::toPercentEncoding(path, "/"))); };
    for (int i = 0; i < spine.size(); ++i) {
        manifest += QStringLiteral("    <item id=\"s%1\" href=\"%2\" media-type=\"application/xhtml+xml\"/>\n").arg(i).arg(href(spine.at(i)));
        itemrefs += QStringLiteral("    <itemref idref=\"s%1\"/>\n").arg(i);
    }
    QString tocAttr;
    if (!package.ncxPath.isEmpty() && zip.contains(package.ncxPath)) {
        manifest += QStringLiteral("    <item id=\"ncx\" href=\"%1\" media-type=\"application/x-dtbncx+xml\"/>\n").arg(href(package.ncxPath));
        tocAttr = QStringLiteral(" toc=\"ncx\"");
    }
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
        if (n == QLatin1String("mimetype") || n.compare(QLatin1String("META-INF/container.xml"), Qt::CaseInsensitive) == 0
            || n == opfName)
            continue;
        const QByteArray data = zip.file(n);
        if (!data.isNull())
            entries.append({n, data});
    }
    return storedZip(entries);
}

} // namespace mukit
