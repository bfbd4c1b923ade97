/*
 * Reads ID3 tags through libid3tag and hands the fields on as UTF-8 bytes. The reader keeps the
 * file open between open() and close(), and fillTag() collects the fields through frameText(). The
 * tag belongs to the open file, so it can be used only until close(). tagSize() stands apart and
 * needs no reader.
 */
#include "music/qmusictag.h"

#include <id3tag.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

void appendLine(QByteArray &out, const char *label, const QByteArray &value, bool always = false)
{
    if (value.isEmpty() && !always)
        return;
    out += label;
    out += "\t:\t";
    out += value;
    out += '\n';
}

// libid3tag allocates the converted text and leaves freeing it to the caller; the QByteArray holds
// its own copy by then.
QByteArray utf8(const id3_ucs4_t *text)
{
    if (!text)
        return QByteArray();
    id3_utf8_t *converted = id3_ucs4_utf8duplicate(text);
    if (!converted)
        return QByteArray();
    QByteArray result(reinterpret_cast<const char *>(converted));
    std::free(converted);
    return result;
}

// The genre as a name. Tags written as ID3v2.2 or 2.3 refer to the ID3v1
// genre list as "(13)", optionally followed by a refinement, and escape a
// leading parenthesis as "(("; libid3tag rewrites those frames to "13",
// but leaves the same forms in an ID3v2.4 frame as they stand. Both give
// the name of the first reference here ("(13)" and "(13)Britpop" give
// "Pop", "(RX)" "Remix"), the way libid3tag reads the older tags.
QByteArray genreText(const id3_ucs4_t *text)
{
    // Drops the escaping parenthesis: "((Live)" gives "(Live)".
    if (text[0] == '(' && text[1] == '(')
        return utf8(text + 1);
    if (text[0] == '(') {
        std::vector<id3_ucs4_t> ref;
        const id3_ucs4_t *p = text + 1;
        // If this stops at the end of the text or after 12 characters without a ')', as with
        // "(Pop", the whole text is looked up below.
        while (*p && *p != ')' && ref.size() < 12)
            ref.push_back(*p++);
        // all_of() is true for an empty range, so "()" has to be ruled out separately.
        const bool number = !ref.empty()
                            && std::all_of(ref.begin(), ref.end(), [](id3_ucs4_t c) { return c >= '0' && c <= '9'; });
        const bool remixOrCover = ref.size() == 2 && ((ref[0] == 'R' && ref[1] == 'X') || (ref[0] == 'C' && ref[1] == 'R'));
        if (*p == ')' && (number || remixOrCover)) {
            // id3_genre_name() reads up to a zero, which ref lacks until now.
            ref.push_back(0);
            return utf8(id3_genre_name(ref.data()));
        }
    }
    // A bare "13" becomes "Pop"; text that is no genre number comes back as it is.
    return utf8(id3_genre_name(text));
}

} // namespace

QByteArray QMusicTag::toText() const
{
    QByteArray out;
    // This line must stay first and always be written, because QMusicSongInfo starts reading at
    // the second line.
    appendLine(out, "File", file, true);
    appendLine(out, "Title", title);
    appendLine(out, "Artist", artist);
    appendLine(out, "Album", album);
    appendLine(out, "Genre", genre);
    appendLine(out, "Year", year);
    appendLine(out, "Track", track);
    appendLine(out, "Comment", comment);
    return out;
}

QMusicTagReader::QMusicTagReader(const QByteArray &path, bool readOnly)
{
    open(path, readOnly);
}

QMusicTagReader::~QMusicTagReader()
{
    close();
}

void QMusicTagReader::close()
{
    if (m_file)
        id3_file_close(m_file);
    // Closing the file releases its tag too, so both pointers are cleared together and a second
    // close() does nothing.
    m_file = nullptr;
    m_tag = nullptr;
}

bool QMusicTagReader::open(const QByteArray &path, bool readOnly)
{
    Q_UNUSED(readOnly)
    close();
    if (path.isEmpty())
        return false;
    int fd;
    // A signal can interrupt the call, in which case it is tried again.
    do {
        fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return false;
    // On success libid3tag owns the descriptor and closes it with the file; on failure it is still
    // ours to close.
    m_file = id3_file_fdopen(fd, ID3_FILE_MODE_READONLY);
    if (!m_file) {
        ::close(fd);
        return false;
    }
    m_tag = id3_file_tag(m_file);
    // True means that the file was opened, not that it holds a tag.
    return true;
}

QByteArray QMusicTagReader::frameText(const char *id) const
{
    if (!m_file || !m_tag || !id)
        return QByteArray();
    id3_frame *frame = id3_tag_findframe(m_tag, id, 0);
    if (!frame)
        return QByteArray();
    if (std::strcmp(id, "COMM") == 0) {
        // Encoding, language, short description, then the comment itself.
        const id3_field *field = id3_frame_field(frame, 3);
        if (!field || field->type != ID3_FIELD_TYPE_STRINGFULL)
            return QByteArray();
        return utf8(id3_field_getfullstring(field));
    }
    // In a text frame field 0 is the encoding and field 1 the list of strings, of which only the
    // first is used.
    const id3_field *field = id3_frame_field(frame, 1);
    if (!field || field->type != ID3_FIELD_TYPE_STRINGLIST
        || id3_field_getnstrings(field) == 0)
        return QByteArray();
    const id3_ucs4_t *text = id3_field_getstrings(field, 0);
    // genreText() reads text[0] at once, so null is kept away from it; utf8() accepts null.
    if (text && std::strcmp(id, "TCON") == 0)
        return genreText(text);
    return utf8(text);
}

QMusicTag QMusicTagReader::fillTag() const
{
    QMusicTag tag;
    tag.title = title();
    tag.artist = artist();
    tag.album = album();
    tag.year = year();
    tag.track = track();
    tag.genre = genre();
    tag.comment = comment();
    return tag;
}

QMusicTag QMusicTagReader::readTag(const QByteArray &path, bool readOnly)
{
    // After a failed open the fields come out empty, but the path is still set, so toText() gives
    // just the File line.
    open(path, readOnly);
    QMusicTag tag = fillTag();
    tag.file = path;
    return tag;
}

int QMusicTagReader::tagSize(const QByteArray &path)
{
    if (path.isEmpty())
        return 0;
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    id3_byte_t head[10];
    ssize_t got = 0;
    // read() may deliver less than asked: after 4 bytes the next round asks for 6. End of file or
    // an error ends the loop.
    while (got < 10) {
        const ssize_t n = ::read(fd, head + got, sizeof head - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += n;
    }
    ::close(fd);
    if (got < 10)
        return 0;
    const long size = id3_tag_query(head, sizeof head);
    // The query gives 0 for no tag and a negative size for a tag footer; both become 0. A header
    // that announces 1000 bytes, without a footer, gives 1010.
    return size > 0 ? int(size) : 0;
}
