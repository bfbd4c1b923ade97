#ifndef VELACOMMANDSTREAM_H
#define VELACOMMANDSTREAM_H

#include <QByteArray>

// Cuts the bytes of one command-fifo writer into command strings that end
// with a whole token. A token that a read cut in two (the fifo is read in
// pieces of 256 bytes) waits for the rest instead of being lost; text
// outside tokens is dropped. An unfinished token longer than MaxPending
// bytes is dropped too, so a writer that never closes a token cannot make
// the buffer grow.
class VelaCommandStream
{
public:
    enum { MaxPending = 4096 };

    // Adds size bytes; returns the text up to and including the last ">"
    // seen so far (empty when no token was completed).
    QByteArray feed(const char *data, int size);
    // The unfinished token kept for the next feed ("<" and what follows).
    const QByteArray &pending() const { return m_pending; }
    // Forgets the unfinished token (the writer closed).
    void reset() { m_pending.clear(); }

private:
    QByteArray m_pending;
};

#endif
