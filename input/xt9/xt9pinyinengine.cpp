#include "input/xt9/xt9pinyinengine.h"

namespace {

// One engine state for the whole process.
struct EngineState
{
    QString symbols;
    int mode = 1;
    int language = 225;
};

EngineState &state()
{
    static EngineState s;
    return s;
}

const int maxSymbols = 64;

} // namespace

XT9PinyinEngine::XT9PinyinEngine() = default;
XT9PinyinEngine::~XT9PinyinEngine() = default;

int XT9PinyinEngine::addKey(const QString &label)
{
    if (label.size() != 1 || state().symbols.size() >= maxSymbols)
        return 1;
    state().symbols += label;
    return 0;
}

int XT9PinyinEngine::deleteKey(const QString &lastChar)
{
    if (lastChar.isEmpty())
        return 1;
    if (state().symbols.isEmpty())
        return 0;
    state().symbols.chop(1);
    return 1;
}

int XT9PinyinEngine::reset()
{
    state().symbols.clear();
    return 1;
}

int XT9PinyinEngine::candidates(QVector<QString> &words)
{
    words.clear();
    if (!state().symbols.isEmpty())
        words.append(state().symbols);
    return 1;
}

int XT9PinyinEngine::setLanguage(int language)
{
    state().language = language;
    return 0;
}

int XT9PinyinEngine::setMode(int mode)
{
    state().mode = mode;
    return 0;
}

QString XT9PinyinEngine::enteredSymbols()
{
    return state().symbols;
}

int XT9PinyinEngine::currentMode()
{
    return state().mode;
}

int XT9PinyinEngine::currentLanguage()
{
    return state().language;
}
