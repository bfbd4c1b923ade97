#ifndef VELAINPUTMODES_H
#define VELAINPUTMODES_H

#include <QChar>

// The input modes of the text-entry screens under their names, and the one
// mapping between the four numberings: the keyboard's modes (what its
// modeSwitched reports), the keyboard's layers, the predictive engine's
// modes and the Chinese kit's modes.
namespace VelaInput {

// The modes the keyboard reports; any other value counts as English.
enum KeyboardMode {
    English = 0,
    Pinyin = 1,
    Stroke = 2,
    Zhuyin = 3,
    HandwritingSimplified = 5,
    HandwritingTraditional = 6
};

// The keyboard's layers, in the order of its key table.
enum KeyboardLayer {
    EnglishLayer = 0,
    ShiftLayer = 1,
    NumberLayer = 2,
    SymbolLayer = 3,
    PinyinLayer = 4,
    StrokeLayer = 5,
    ZhuyinLayer = 6
};

// The predictive engine's modes.
enum EngineMode {
    EngineZhuyin = 0,
    EnginePinyin = 1,
    EngineStrokes = 2,
    EngineUnused3 = 3,
    EngineUnused4 = 4,
    EngineNoPrediction = 5
};

// The Chinese kit's input modes.
enum KitMode {
    KitPinyin = 0,
    KitZhuyin = 1,
    KitStrokes = 2,
    KitUnused3 = 3,
    KitUnused4 = 4
};

// The engine's language databases.
enum EngineLanguage {
    LanguageZhuyin = 224,     // used with Zhuyin
    LanguagePinyin = 225      // used with Pinyin and strokes
};

inline bool isHandwriting(int mode)
{
    return mode == HandwritingSimplified || mode == HandwritingTraditional;
}

// Whether the mode feeds the predictive engine.
inline bool isPredictive(int mode)
{
    return mode == Pinyin || mode == Stroke || mode == Zhuyin;
}

// Whether the screens show the candidate row in the mode.
inline bool hasCandidateRow(int mode)
{
    return isPredictive(mode) || isHandwriting(mode);
}

// The engine mode and language a predictive keyboard mode uses.
inline EngineMode engineModeFor(int mode)
{
    return mode == Pinyin ? EnginePinyin : mode == Stroke ? EngineStrokes : EngineZhuyin;
}

inline EngineLanguage engineLanguageFor(int mode)
{
    return mode == Zhuyin ? LanguageZhuyin : LanguagePinyin;
}

// The handwriting panel's language for a handwriting mode: 1 simplified,
// 2 traditional.
inline int handwritingLanguageFor(int mode)
{
    return mode == HandwritingSimplified ? 1 : 2;
}

inline int handwritingModeFor(int panelLanguage)
{
    return panelLanguage == 1 ? HandwritingSimplified : HandwritingTraditional;
}

// Engine mode <-> kit mode (modes 3 and 4 are the same in both).
inline int kitModeFor(int engineMode)
{
    return engineMode == EngineZhuyin ? KitZhuyin : engineMode == EnginePinyin ? KitPinyin : engineMode;
}

inline int engineModeForKit(int kitMode)
{
    return kitMode == KitPinyin ? EnginePinyin : kitMode == KitZhuyin ? EngineZhuyin : kitMode;
}

// The six stroke keys: horizontal, vertical, left-falling, dot, turning and
// any stroke, as the keyboard labels them; stroke number n is at n - 1.
constexpr char16_t StrokeKeys[6] = {0x4E00, 0x4E28, 0x4E3F, 0x4E36, 0x4E5B, 0xFF1F};

// The stroke number (1 to 6) of a stroke key, 0 for any other character.
inline int strokeNumber(QChar c)
{
    for (int i = 0; i < 6; ++i) {
        if (c.unicode() == StrokeKeys[i])
            return i + 1;
    }
    return 0;
}

// The Zhuyin tone marks as the keyboard labels them; tone n is at n - 1
// (the first tone is the space key).
constexpr char16_t ToneKeys[5] = {0x0020, 0x02CA, 0x02C7, 0x02CB, 0x02D9};

// The tone (1 to 5) of a tone key, 0 for any other character.
inline int toneNumber(QChar c)
{
    for (int i = 0; i < 5; ++i) {
        if (c.unicode() == ToneKeys[i])
            return i + 1;
    }
    return 0;
}

inline bool isZhuyinLetter(QChar c)
{
    return c.unicode() >= 0x3105 && c.unicode() <= 0x3129;
}

} // namespace VelaInput

#endif
