#ifndef XT9KIT_H
#define XT9KIT_H

#include <QtGlobal>

// The predictive Chinese kit as the engine wrapper sees it: one Chinese
// linguistic context with its symbol area, two keyboard-database slots, a
// selection list of spellings and the phrases of the selected spelling.
// Every operation answers a kit status; 0 is success.
//
// XT9ChineseKit is the working kit; tests put a recording kit in its place.

namespace XT9 {

enum Status {
    StatusNone = 0,
    StatusError = 1,
    StatusNoKey = 2,          // the key is not one of this keyboard's keys
    StatusFull = 3,           // the symbol area holds no more symbols
    StatusNoDatabase = 4,     // the decoder, table or converter is missing
    StatusNoMatch = 5,        // the symbols would begin no spelling
    StatusNotFound = 7,       // no such phrase or spelling
    StatusUnknownDatabase = 10,
    StatusInvalidLanguage = 14,
    StatusAlreadyLoaded = 32,
    StatusRebuild = 34,       // the selection list must be rebuilt first
    StatusRefused = 48
};

enum { MaxSymbols = 64, SymbolStringUnits = 66, SpellingUnits = 224, PhraseUnits = 33 };

// Keyboard databases.
enum { StrokeKeypad = 0x0A04, LetterKeyboard = 0x0D04, BopomofoKeyboard = 0x0E04 };

// The record of the entered symbols. The wrapper reads the count and sets
// the per-symbol flags; everything else is the kit's.
struct SymbolArea
{
    quint16 count;
    quint16 symbols[MaxSymbols];
    quint8 flags[MaxSymbols];
};

// A keyboard-database slot: which database it holds and the page shown.
struct KeyboardSlot
{
    quint16 loaded;    // database id given to load, 0 when none
    quint16 database;  // database id selected, 0 when none
    quint16 pageId;
    quint8 option;
};

// One spelling of the selection list: its units and how many are in use.
struct Spelling
{
    quint16 units[SpellingUnits];
    quint8 length;
};

class Kit
{
public:
    virtual ~Kit();

    // The Chinese context.
    virtual int startContext(SymbolArea *area, int options) = 0;
    virtual int enableFeature(int feature) = 0;
    virtual int loadLanguage(int language) = 0;
    virtual int setInputMode(int mode) = 0;
    virtual int inputMode() const = 0;

    // Keyboard databases.
    virtual int loadKeyboard(KeyboardSlot *slot, int database) = 0;
    virtual int selectKeyboard(KeyboardSlot *slot, int database) = 0;
    virtual int setSlotOption(KeyboardSlot *slot, int flag, int reserved, SymbolArea *area) = 0;
    virtual int pageId(KeyboardSlot *slot, quint16 *pageId, int reserved) = 0;
    virtual int processKey(KeyboardSlot *slot, SymbolArea *area, int keyIndex, int shift, quint16 *out) = 0;

    // The symbol area.
    virtual int addSymbol(SymbolArea *area, quint16 symbol, int flags, int shift) = 0;
    virtual int addTone(SymbolArea *area, Spelling *spelling, quint16 tone) = 0;
    virtual int removeLastSymbol(SymbolArea *area) = 0;
    virtual int clearSymbols(SymbolArea *area) = 0;
    virtual int symbols(SymbolArea *area, quint16 *symbolString, int reserved1, int reserved2) = 0;

    // The selection list.
    virtual int buildSelectionList(quint16 *count) = 0;
    virtual int resetSelection(int reserved1, int reserved2) = 0;
    virtual int readSpelling(int index, Spelling *spelling) = 0;
    virtual int spellingKind(int index) = 0;
    virtual int activeSpelling(quint8 *index) = 0;
    virtual int selectSpelling(int index) = 0;
    virtual int readPhrase(int index, quint16 *phrase) = 0;

    virtual bool contextFlag() const = 0;
    virtual void setContextFlag(bool on) = 0;
};

} // namespace XT9

#endif
