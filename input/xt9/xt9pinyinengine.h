#ifndef XT9PINYINENGINE_H
#define XT9PINYINENGINE_H

#include "input/inputmethodengine.h"

// Base of the engines over the predictive Chinese kit.
class XT9Engine : public InputMethodEngine
{
};

// The predictive Chinese engine for Pinyin, Stroke and Zhuyin input. All
// instances share one engine state.
//
// This is the engine's simple form until the kit layer is in place: it keeps
// the entered symbols and offers them, as typed, as the one candidate.
class XT9PinyinEngine : public XT9Engine
{
public:
    XT9PinyinEngine();
    ~XT9PinyinEngine() override;

    int addKey(const QString &label) override;
    int deleteKey(const QString &lastChar) override;
    int reset() override;
    int candidates(QVector<QString> &words) override;
    int firstValue() override { return m_first; }
    int secondValue() override { return m_second; }

    // 225: the database used with Pinyin and Stroke; 224: with Zhuyin.
    int setLanguage(int language);
    // 1 Pinyin, 2 Stroke, 0 Zhuyin.
    int setMode(int mode);

    // The shared state, for the screens' tests.
    static QString enteredSymbols();
    static int currentMode();
    static int currentLanguage();
};

#endif
