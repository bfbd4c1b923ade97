#ifndef VELAHANDWRITINGENGINE_H
#define VELAHANDWRITINGENGINE_H

#include "input/hwr/hwrstroke.h"

#include <QVector>
#include <QWidget>

// The bridge between the handwriting canvas and the recognizer, and the
// follow-on phrase look-up in the phrase database. Never shown.
class VelaHandWritingEngine : public QWidget
{
    Q_OBJECT

public:
    enum { BufferWords = 16384, WorkBytes = 36864, MaxCandidates = 10 };

    VelaHandWritingEngine();

    // Empties the own stroke buffer and restarts stroke collection.
    virtual void clearStrokes();
    virtual int reserved();
    // The phrases of the phrase database that follow prefix, the most used
    // first, at most ten: 0 when some were found, 1 otherwise.
    virtual int lookupPhrases(const QString &prefix, QVector<QString> &words);

    HWRFilterCode filter() const { return m_filter; }
    int candidateCount() const { return m_candidates; }
    // The model was made ready when the engine was made (its work area
    // bound, its pages read, its self test passed): the first character
    // written is recognized as quickly as the next.
    bool prepared() const { return m_prepared; }
    // Recognizes strokes (changed in place) into a result record: the
    // recognizer's candidates, the more used of two look-alikes first.
    static WORD recognize(uint8_t *work, WORD *strokes, WORD *result, WORD filter);

signals:
    void HWRPredict(const QVector<QString> &words);
    void sendHWRRefresh();

public slots:
    // Recognizes the character in strokes (changed in place).
    void setStrokes(WORD *strokes);
    void addStroke(HWRStroke stroke);
    void setFilter(HWRFilterCode filter) { m_filter = filter; }
    void HWRRefresh();

private:
    WORD m_candidates = 0;
    WORD m_strokes[BufferWords];
    WORD m_result[1 + 2 * MaxCandidates];
    alignas(8) uint8_t m_work[WorkBytes];
    HWRFilterCode m_filter = 755;
    int m_strokeCount = 0;
    int m_writeIndex = 1;
    bool m_prepared = false;
};

#endif
