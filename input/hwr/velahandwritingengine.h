#ifndef VELAHANDWRITINGENGINE_H
#define VELAHANDWRITINGENGINE_H

#include <QVector>
#include <QWidget>

// Recognition filter: which groups of characters the recognizer looks for.
typedef int HWRFilterCode;

// The bridge between the handwriting canvas and the recognizer, and the
// follow-on phrase look-up in the phrase database.
class VelaHandWritingEngine : public QWidget
{
    Q_OBJECT

public:
    VelaHandWritingEngine();

    // Empties the stroke buffer and restarts stroke collection.
    virtual void clearStrokes();
    // The phrases of the phrase database that follow prefix, the most used
    // first, at most ten: 0 when some were found, 1 otherwise.
    virtual int lookupPhrases(const QString &prefix, QVector<QString> &words);

    HWRFilterCode filter() const { return m_filter; }

signals:
    void HWRPredict(const QVector<QString> &words);
    void sendHWRRefresh();

public slots:
    void setFilter(HWRFilterCode filter) { m_filter = filter; }
    void HWRRefresh();

private:
    HWRFilterCode m_filter = 755;
    int m_strokeCount = 0;
    int m_writeIndex = 1;
};

#endif
