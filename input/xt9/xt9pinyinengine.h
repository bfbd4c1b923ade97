#ifndef XT9PINYINENGINE_H
#define XT9PINYINENGINE_H

#include "input/inputmethodengine.h"

namespace XT9 {
class Kit;
}

// Base of the engines over the predictive Chinese kit.
class XT9Engine : public InputMethodEngine
{
};

// The predictive Chinese engine for Pinyin, Zhuyin and stroke input. The
// objects carry no state of their own: every instance works on the one
// engine state of the process (the kit's context, the entered symbols, the
// mode and the language), which init() starts afresh.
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

    // Zeroes the shared state and starts the kit; ends in language 225.
    int init();
    // 225: the database used with Pinyin and strokes; 224: with Zhuyin.
    int setLanguage(int language);
    // 0 Zhuyin, 1 Pinyin, 2 strokes, 3 and 4 unused, 5 no prediction.
    int setMode(int mode);

    // The kit the shared state works with. The process's own kit is made on
    // first use; a test installs its own (not owned) and removes it with
    // nullptr.
    static void installKit(XT9::Kit *kit);
    static XT9::Kit *kit();

    // The shared state, for the screens' tests.
    static int currentMode();
    static int enteredSymbolCount();
    // The entered symbols spelled with the keys that type them: the letters,
    // the stroke keys and the tone marks (the first tone a space). The
    // composition a screen shows is always this.
    static QString spelling();
};

// A stub over the same kit that nothing creates: it takes every key and
// offers nine fixed words.
class XT9SimChineseStrokeEngine : public XT9Engine
{
public:
    int addKey(const QString &label) override;
    int deleteKey(const QString &lastChar) override;
    int reset() override;
    int candidates(QVector<QString> &words) override;
    int firstValue() override { return m_first; }
    int secondValue() override { return m_second; }
};

#endif
