/*
 * Turns key labels into Chinese candidate words by driving an XT9::Kit, with everything kept in
 * one state shared by the whole process. init() has to come first: it zeroes that state, starts
 * the kit and goes through setLanguage() to setMode(), which picks the keyboards. addKey() then
 * adds a symbol, and settleKey() rebuilds the selection list and selects a spelling, whose phrases
 * candidates() reads back. deleteKey() and reset() take symbols away and rebuild the list. The
 * small engine at the end ignores its input and offers fixed words.
 */
#include "input/xt9/xt9pinyinengine.h"

#include "input/xt9/xt9chinesekit.h"
#include "input/xt9/xt9kit.h"
#include "input/velainputmodes.h"

#include <QDebug>

#include <cstring>

namespace {

// The one engine state of the process.
struct EngineState
{
    // Not owned. Null until init(), setLanguage() or setMode() fills it in, so the key methods
    // test it first.
    XT9::Kit *kit;
    XT9::SymbolArea area;
    // Holds the stroke keypad whatever the mode; slot2 holds the letter or Bopomofo keyboard and
    // is left alone when strokes are chosen.
    XT9::KeyboardSlot slot1;
    XT9::KeyboardSlot slot2;
    // The engine's own mode number, which differs from the kit's; kitModeFor() and
    // engineModeForKit() translate between them.
    int mode;
    // Index of the selected spelling in the kit's list, 255 while none is selected.
    quint8 selected;
    XT9::Spelling current;
};

EngineState g_state = {nullptr, {}, {}, {}, 1, 255, {}};
XT9::Kit *g_installed = nullptr;

const int maxPhrases = 50;
// One less than PhraseUnits, so a zeroed phrase buffer keeps a zero after the longest phrase.
const int maxPhraseLength = 32;

// An installed kit goes before the process's own, which is constructed only when it is first asked
// for.
XT9::Kit *theKit()
{
    if (g_installed)
        return g_installed;
    static XT9ChineseKit own;
    return &own;
}

// The code the kit takes for a label in its input mode.
int labelCode(const QString &label, int kitMode)
{
    // 0 means no code: keyIndex() finds it outside its ranges and answers 0xFFFF.
    if (label.isEmpty())
        return 0;
    if (kitMode == VelaInput::KitPinyin || kitMode == VelaInput::KitZhuyin)
        return label.at(0).unicode();
    if (kitMode == VelaInput::KitStrokes && label.size() == 1)
        return VelaInput::strokeNumber(label.at(0));
    return 0;
}

// The tone number of a label of exactly one character, 0 when it is no tone.
int toneOf(const QString &label)
{
    return label.size() == 1 ? VelaInput::toneNumber(label.at(0)) : 0;
}

// From a character code to the key index of the keyboard whose page is shown.
quint16 keyIndex(quint16 pageId, int code)
{
    // The high byte of the page id tells the kind of keyboard. A code that the keyboard has no key
    // for gives 0xFFFF.
    const int page = pageId >> 8;
    if (page == 0x0A || page == 0x0B || page == 0x0C)
        return (code >= 1 && code <= 10) ? quint16(code - 1) : 0xFFFF;
    if (page == 0x0D) {
        static const char qwerty[] = "qwertyuiopasdfghjklzxcvbnm";
        // Capitals are folded first, so "A" and "a" both give index 10, their place in the qwerty
        // string.
        if (code >= 'A' && code <= 'Z')
            code += 'a' - 'A';
        if (code >= 'a' && code <= 'z')
            return quint16(std::strchr(qwerty, code) - qwerty);
        return 0xFFFF;
    }
    if (page == 0x0E) {
        static const quint16 bopomofo[] = {
            6, 16, 26, 1, 7, 17, 27, 8, 18, 28, 9, 19, 29, 2, 10, 20, 30, 11, 21,
            31, 3, 13, 23, 33, 4, 14, 24, 34, 5, 15, 25, 35, 36, 12, 22, 32, 128};
        // Codes from 0xF205 to 0xF229 are moved onto 0x3105 to 0x3129, the range the 37 table
        // entries cover: 0xF206 becomes 0x3106 and takes the second entry.
        if (code >= 0xF205 && code <= 0xF229)
            code -= 0xF205 - 0x3105;
        if (code >= 0x3105 && code <= 0x3129)
            return bopomofo[code - 0x3105];
        return 0xFFFF;
    }
    return 0xFFFF;
}

// The last entered symbol, 0 when there is none.
quint16 lastSymbol()
{
    if (g_state.area.count == 0)
        return 0;
    quint16 string[XT9::SymbolStringUnits];
    std::memset(string, 0, sizeof string);
    g_state.kit->symbols(&g_state.area, string, 0, 0);
    // The first unit is the count and the symbols start at the third, so with three symbols the
    // last one is string[4].
    const int n = string[0];
    return (n > 0 && n + 1 < XT9::SymbolStringUnits) ? string[n + 1] : 0;
}

// Compares only the units in use; whatever lies beyond the length does not count.
bool sameSpelling(const XT9::Spelling &a, const XT9::Spelling &b)
{
    return a.length == b.length
           && std::memcmp(a.units, b.units, a.length * sizeof(quint16)) == 0;
}

// The steps after a symbol was added: the selection list is built and the
// spelling that was active is selected again.
int settleKey()
{
    XT9::Kit *kit = g_state.kit;
    quint16 count = 0;
    int status = kit->buildSelectionList(&count);
    // No list can be built with the new symbol, so it is taken out again and the symbols are as
    // they were before the key.
    if (status != 0) {
        kit->removeLastSymbol(&g_state.area);
        return status;
    }
    if (kit->contextFlag())
        kit->setContextFlag(false);

    g_state.selected = 255;
    XT9::Spelling spelling;
    std::memset(&spelling, 0, sizeof spelling);
    // The first read only probes whether the kit wants its list built again before the real reads
    // below.
    if (kit->readSpelling(0, &spelling) == XT9::StatusRebuild)
        kit->buildSelectionList(&count);

    quint8 active = 0;
    kit->activeSpelling(&active);
    XT9::Spelling activeSpelling;
    std::memset(&activeSpelling, 0, sizeof activeSpelling);
    kit->readSpelling(active, &activeSpelling);

    int index = 0;
    // Looks for the active spelling by content, so the first of several equal spellings is taken.
    // Running out of spellings ends the search with selected still at 255.
    for (;; ++index) {
        std::memset(&spelling, 0, sizeof spelling);
        if (kit->readSpelling(index, &spelling) != 0)
            break;
        if (sameSpelling(spelling, activeSpelling)) {
            g_state.selected = quint8(index);
            break;
        }
    }
    // Also reached when the very first spelling matched, where selected is 0 already.
    if (index == 0)
        g_state.selected = 0;   // no spellings at all

    kit->setContextFlag(false);
    std::memset(&spelling, 0, sizeof spelling);
    // With no readable spelling to select, the key still counts as taken and its symbol stays.
    if (kit->readSpelling(g_state.selected, &spelling) != 0)
        return 0;
    return kit->selectSpelling(g_state.selected);
}

} // namespace

XT9PinyinEngine::XT9PinyinEngine() = default;
XT9PinyinEngine::~XT9PinyinEngine() = default;

// Changes only which kit theKit() hands out. The shared state keeps the pointer it has until
// init() runs, so call init() after installing or removing a kit.
void XT9PinyinEngine::installKit(XT9::Kit *kit)
{
    g_installed = kit;
}

XT9::Kit *XT9PinyinEngine::kit()
{
    return theKit();
}

int XT9PinyinEngine::currentMode()
{
    return g_state.mode;
}

int XT9PinyinEngine::enteredSymbolCount()
{
    return g_state.area.count;
}

QString XT9PinyinEngine::spelling()
{
    QString text;
    XT9::Kit *kit = g_state.kit;
    if (!kit || g_state.area.count == 0)
        return text;
    quint16 string[XT9::SymbolStringUnits];
    std::memset(string, 0, sizeof string);
    kit->symbols(&g_state.area, string, 0, 0);
    // Capped at 64 so that string[i + 2] stays within the 66 units.
    const int n = qMin<int>(string[0], XT9::SymbolStringUnits - 2);
    for (int i = 0; i < n; ++i) {
        const quint16 s = string[i + 2];
        // Tone symbols 27 to 31 map to ToneKeys[0] to ToneKeys[4].
        if (s >= 27 && s <= 31)
            text.append(QChar(VelaInput::ToneKeys[s - 27]));
        else if (kit->inputMode() == VelaInput::KitStrokes && s >= '1' && s <= '6')
            text.append(QChar(VelaInput::StrokeKeys[s - '1']));
        else
            text.append(QChar(s));
    }
    return text;
}

int XT9PinyinEngine::init()
{
    // The area and slots are cleared before startContext(), which is handed the address of the
    // area.
    std::memset(&g_state.area, 0, sizeof g_state.area);
    std::memset(&g_state.slot1, 0, sizeof g_state.slot1);
    std::memset(&g_state.slot2, 0, sizeof g_state.slot2);
    std::memset(&g_state.current, 0, sizeof g_state.current);
    g_state.selected = 255;
    g_state.kit = theKit();

    int status = g_state.kit->startContext(&g_state.area, 0);
    if (status != 0) {
        qWarning() << "XT9PinyinEngine::init: the Chinese input kit did not start, status" << status;
        return status;
    }
    // The statuses are ignored: a feature the kit refuses does not stop the start.
    for (int feature : {7, 6, 8, 9, 10})
        g_state.kit->enableFeature(feature);
    // This also sets the mode and keyboards. Of its failures only StatusNoDatabase is passed on to
    // the caller.
    status = setLanguage(VelaInput::LanguagePinyin);
    // A kit that loads no language is not reported as started.
    return status == XT9::StatusNoDatabase ? status : 0;
}

int XT9PinyinEngine::setLanguage(int language)
{
    if (!g_state.kit)
        g_state.kit = theKit();
    XT9::Kit *kit = g_state.kit;
    kit->setContextFlag(false);
    if (language != VelaInput::LanguageZhuyin && language != VelaInput::LanguagePinyin)
        return XT9::StatusInvalidLanguage;
    const int status = kit->loadLanguage(language);
    // A language that is loaded already is as good as one loaded now.
    if (status != 0 && status != XT9::StatusAlreadyLoaded) {
        qWarning() << "XT9PinyinEngine::setLanguage: language" << language << "not loaded, status" << status;
        return status;
    }
    // The mode follows what the kit reports after loading, so the two agree.
    return setMode(VelaInput::engineModeForKit(kit->inputMode()));
}

int XT9PinyinEngine::setMode(int mode)
{
    // Only the number is recorded; the kit keeps its mode and symbols, and addKey() answers
    // StatusError until another mode is set.
    if (mode == VelaInput::EngineNoPrediction) {
        g_state.mode = mode;
        return 0;
    }
    if (mode < VelaInput::EngineZhuyin || mode > VelaInput::EngineNoPrediction)
        return 1;
    if (!g_state.kit)
        g_state.kit = theKit();
    XT9::Kit *kit = g_state.kit;

    const int kitMode = VelaInput::kitModeFor(mode);
    int status = kit->setInputMode(kitMode);
    if (status != 0)
        return status;
    // Symbols entered in the former mode are dropped before the keyboards change.
    status = kit->clearSymbols(&g_state.area);
    if (status != 0)
        return status;

    // The result of loading is not looked at; whether the keyboard can be selected decides.
    kit->loadKeyboard(&g_state.slot1, XT9::StrokeKeypad);
    status = kit->selectKeyboard(&g_state.slot1, XT9::StrokeKeypad);
    if (status != 0)
        return status;
    const bool unused = kitMode == VelaInput::KitUnused3 || kitMode == VelaInput::KitUnused4;
    status = kit->setSlotOption(&g_state.slot1, unused ? 1 : 0, 0, &g_state.area);

    // Strokes need no second keyboard. Every mode but Zhuyin and strokes gets the letters.
    const int second = mode == VelaInput::EngineZhuyin    ? XT9::BopomofoKeyboard
                       : mode == VelaInput::EngineStrokes ? 0
                                                          : XT9::LetterKeyboard;
    if (second != 0) {
        kit->loadKeyboard(&g_state.slot2, second);
        status = kit->selectKeyboard(&g_state.slot2, second);
    }
    if (status != 0)
        return status;
    // Recorded only after the keyboards are selected, so a return above leaves the former number
    // in place.
    g_state.mode = mode;
    return kit->resetSelection(0, 0);
}

// Answers a kit status, 0 for success, unlike deleteKey() and reset(), which answer 1.
int XT9PinyinEngine::addKey(const QString &label)
{
    XT9::Kit *kit = g_state.kit;
    if (!kit || label.isEmpty())
        return XT9::StatusError;
    int status;
    switch (g_state.mode) {
    case VelaInput::EnginePinyin:
    case VelaInput::EngineStrokes: {
        XT9::KeyboardSlot *slot = g_state.mode == VelaInput::EnginePinyin ? &g_state.slot2 : &g_state.slot1;
        // If the kit gives no page, the 0 left here makes keyIndex() answer 0xFFFF.
        quint16 page = 0;
        kit->pageId(slot, &page, 0);
        quint16 out = 0;
        status = kit->processKey(slot, &g_state.area, keyIndex(page, labelCode(label, kit->inputMode())), 255, &out);
        if (g_state.mode == VelaInput::EnginePinyin) {
            for (int i = 0; i < g_state.area.count && i < XT9::MaxSymbols; ++i)
                g_state.area.flags[i] = 1;
        }
        break;
    }
    case VelaInput::EngineZhuyin: {
        const int tone = toneOf(label);
        if (tone != 0) {
            // A tone closes a syllable, so there must be symbols before it.
            if (g_state.area.count == 0)
                return XT9::StatusRefused;
            quint8 active = 0;
            kit->activeSpelling(&active);
            XT9::Spelling spelling;
            std::memset(&spelling, 0, sizeof spelling);
            kit->readSpelling(active, &spelling);
            // Only spellings of kind 1 or 2 take a tone; kind 3 is refused and other kinds are an
            // error.
            const int kind = kit->spellingKind(active);
            if (kind == 3)
                return XT9::StatusRefused;
            if (kind != 1 && kind != 2)
                return XT9::StatusError;
            // Tones 1 to 5 become symbols 27 to 31, the range lastSymbol() is tested against
            // below.
            status = kit->addTone(&g_state.area, &spelling, quint16(26 + tone));
        } else {
            const quint16 last = lastSymbol();
            if (last >= 27 && last <= 31)
                return XT9::StatusRefused;   // a letter cannot follow a tone
            status = kit->addSymbol(&g_state.area, label.at(0).unicode(), 0, 255);
        }
        break;
    }
    default:
        return XT9::StatusError;
    }
    // Nothing is settled after a refused key, so the earlier list and selection stay.
    if (status != 0)
        return status;
    return settleKey();
}

// Removes the last symbol only if lastChar is the key that typed it. Answers 1 when it was removed
// and the list rebuilt, or when lastChar is empty, and 0 otherwise.
int XT9PinyinEngine::deleteKey(const QString &lastChar)
{
    if (lastChar.isEmpty())
        return 1;
    XT9::Kit *kit = g_state.kit;
    if (!kit || g_state.area.count == 0)
        return 0;
    const int kitMode = kit->inputMode();
    int code = labelCode(lastChar, kitMode);
    // labelCode() gives a stroke's number but the area holds its digit: stroke 3 becomes 51, the
    // character '3'.
    if (kitMode == VelaInput::KitStrokes)
        code += 0x30;
    const int tone = toneOf(lastChar);
    const quint16 last = lastSymbol();
    // A tone is stored as its number plus 26, so tone 2 matches symbol 28 rather than its
    // character code.
    if (last != code && !(tone != 0 && last == 26 + tone))
        return 0;
    int status = kit->removeLastSymbol(&g_state.area);
    if (status == 0) {
        quint16 count = 0;
        status = kit->buildSelectionList(&count);
    }
    return status == 0 ? 1 : 0;
}

int XT9PinyinEngine::reset()
{
    XT9::Kit *kit = g_state.kit;
    if (!kit)
        return 0;
    int status = kit->clearSymbols(&g_state.area);
    if (status == 0) {
        // The list is rebuilt even with no symbols, so that it does not keep spellings of the
        // cleared ones.
        quint16 count = 0;
        status = kit->buildSelectionList(&count);
    }
    return status == 0 ? 1 : 0;
}

// Answers 1 on every path; an empty list is how the caller sees that there are no words.
int XT9PinyinEngine::candidates(QVector<QString> &words)
{
    words.reserve(maxPhrases);
    words.clear();
    XT9::Kit *kit = g_state.kit;
    if (!kit || g_state.area.count == 0)
        return 1;

    std::memset(&g_state.current, 0, sizeof g_state.current);
    kit->readSpelling(g_state.selected, &g_state.current);

    quint16 phrase[XT9::PhraseUnits];
    std::memset(phrase, 0, sizeof phrase);
    int status = kit->readPhrase(0, phrase);
    if (status == XT9::StatusRebuild) {
        quint16 count = 0;
        kit->buildSelectionList(&count);
    }
    // length can hold up to 255 but there are only 224 units, hence the bound.
    const int used = qMin<int>(g_state.current.length, XT9::SpellingUnits);
    for (int i = 0; i < used; ++i) {
        // A spelling with unit 25 in it offers no words, even when the kit has phrases for it.
        if (g_state.current.units[i] == 25)
            return 1;
    }
    if (status != 0)
        return 1;

    for (int i = 0;; ++i) {
        std::memset(phrase, 0, sizeof phrase);
        status = kit->readPhrase(i, phrase);
        // The limit counts phrase indexes, not words kept, so skipped phrases use up some of the
        // 50.
        if (i >= maxPhrases || status == XT9::StatusNotFound)
            break;
        QString text;
        // Copies up to the first unit outside 0x4E00 to 0x9FFF, the closing zero included. A
        // phrase that starts with such a unit gives no text and is skipped, so a word's place in
        // the list can differ from its phrase index.
        for (int k = 0; k < maxPhraseLength && phrase[k] >= 0x4E00 && phrase[k] <= 0x9FFF; ++k)
            text.append(QChar(phrase[k]));
        if (!text.isEmpty())
            words.append(text);
        // Any other failure ends the list, after keeping the text that came with it.
        if (status != 0)
            break;
    }
    return 1;
}

int XT9SimChineseStrokeEngine::addKey(const QString &)
{
    return 0;
}

int XT9SimChineseStrokeEngine::deleteKey(const QString &)
{
    return 1;
}

int XT9SimChineseStrokeEngine::reset()
{
    return 1;
}

int XT9SimChineseStrokeEngine::candidates(QVector<QString> &words)
{
    words.clear();
    // Gives "7words001" to "7words009", whatever was typed.
    for (int i = 1; i <= 9; ++i)
        words.append(QStringLiteral("7words00%1").arg(i));
    return 1;
}
