#ifndef VELADIC_H
#define VELADIC_H

#include <QByteArray>
#include <QString>
#include <QWidget>

class DictBook;
class DictShelf;

// Looks one word up in every StarDict dictionary of the device and turns
// the hits into one plain text: the definitions, or a sentence in the
// interface language saying that nothing was found. Made for one look-up.
class VelaDic : public QWidget
{
    Q_OBJECT

public:
    explicit VelaDic(QWidget *parent = nullptr);

    // Loads every dictionary, searches, and sets the output; returns when
    // the look-up is finished.
    void lookup(const QString &word);
    QString getOutput();
    void setResult(const QString &text);

    // The text a look-up of word gives, without a widget: what lookup()
    // sets as the output.
    static QString lookupText(const QString &word);

    // The text of one entry's sections: text and markup sections each on a
    // line of their own, transcriptions in brackets; sounds, pictures and
    // unknown sections left out. readable (when given) tells whether the
    // entry's data could be read at all.
    static QByteArray definitionText(DictBook *book, int index, bool *readable = nullptr);

    // The dictionaries stay open between look-ups (each look-up still sees
    // every change to their files); this closes them until the next one.
    static void closeDictionaries();

private:
    struct LookupHit
    {
        QByteArray bookname;
        QByteArray word;
        QByteArray definition;
    };

    static QString runLookup(const QByteArray &utf8, DictShelf *shelf, const QString &word);
    static QString noResultText(const QString &word);
    static void collectHits(const char *word, DictShelf *shelf, QList<LookupHit> *hits);
    static void collectPatternHits(const char *pattern, DictShelf *shelf, QList<LookupHit> *hits);
    static void collectFuzzyHits(const char *word, DictShelf *shelf, QList<LookupHit> *hits);

    QString m_word;
    QString m_output;
};

#endif
