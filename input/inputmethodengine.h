#ifndef INPUTMETHODENGINE_H
#define INPUTMETHODENGINE_H

#include <QString>
#include <QVector>

// The predictive-engine interface of the text-entry screens. A screen feeds
// typed keys to its engine and shows the candidates it offers.
class InputMethodEngine
{
public:
    virtual ~InputMethodEngine();

    // Offers one typed key: 0 when it was taken, non-zero when refused.
    virtual int addKey(const QString &label) = 0;
    // Takes back the last key, given the last character of the pending
    // composition; non-zero when the candidates are to be fetched again.
    virtual int deleteKey(const QString &lastChar) = 0;
    // Forgets every entered key.
    virtual int reset() = 0;
    // Fills words with the current candidates (at most 50).
    virtual int candidates(QVector<QString> &words) = 0;

    virtual void setFirstValue(int value) { m_first = value; }
    virtual void setSecondValue(int value) { m_second = value; }
    virtual int firstValue() = 0;
    virtual int secondValue() = 0;

protected:
    int m_first = 0;
    int m_second = 0;
};

#endif
