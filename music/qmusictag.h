#ifndef QMUSICTAG_H
#define QMUSICTAG_H

#include <QByteArray>

struct id3_file;
struct id3_tag;

// The tag data of one song, as 8-bit (UTF-8) texts.
class QMusicTag
{
public:
    QMusicTag() = default;

    // One line per field that has a value ("Label\t:\tvalue\n"); the File
    // line is always there.
    QByteArray toText() const;

    QByteArray file;
    QByteArray title;
    QByteArray artist;
    QByteArray album;
    QByteArray genre;
    QByteArray year;
    QByteArray track;
    QByteArray comment;
};

// Reads the ID3 tag of an MP3 file. Tags are only ever read: the file is
// opened read-only whatever the caller asks for, and nothing is written.
class QMusicTagReader
{
public:
    QMusicTagReader() = default;
    QMusicTagReader(const QByteArray &path, bool readOnly);
    ~QMusicTagReader();
    QMusicTagReader(const QMusicTagReader &) = delete;
    QMusicTagReader &operator=(const QMusicTagReader &) = delete;

    bool open(const QByteArray &path, bool readOnly);
    void close();
    bool isOpen() const { return m_file != nullptr; }

    QMusicTag readTag(const QByteArray &path, bool readOnly);
    QMusicTag fillTag() const;
    // The text of the first frame with that id, or an empty text.
    QByteArray frameText(const char *id) const;

    QByteArray title() const { return frameText("TIT2"); }
    QByteArray artist() const { return frameText("TPE1"); }
    QByteArray album() const { return frameText("TALB"); }
    QByteArray year() const { return frameText("TDRC"); }
    QByteArray track() const { return frameText("TRCK"); }
    QByteArray genre() const { return frameText("TCON"); }
    QByteArray comment() const { return frameText("COMM"); }

    // The size in bytes of the tag that the file's first ten bytes announce
    // (header and footer included), 0 when there is none.
    static int tagSize(const QByteArray &path);

private:
    id3_file *m_file = nullptr;
    id3_tag *m_tag = nullptr;
};

#endif
