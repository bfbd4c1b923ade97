#ifndef XT9CHINESEKIT_H
#define XT9CHINESEKIT_H

#include "input/xt9/xt9kit.h"

#include <QString>
#include <QVector>

// The working Chinese input kit:
// - input mode 0, Pinyin: the Pinyin decoder (one per process) with its
//   system dictionary and a user dictionary in the device's data folder;
// - input mode 1, Zhuyin: the Zhuyin syllables spelled in Pinyin for the same
//   decoder, the phrases converted to traditional characters;
// - input mode 2, strokes: the characters whose stroke sequence begins with
//   the typed strokes ("6" stands for any one stroke), the most used first;
// - input modes 3 and 4 take no symbols.
class XT9ChineseKit : public XT9::Kit
{
public:
    // Empty paths take the installed decoder dictionary, the data folder's
    // user dictionary and the installed Taiwan conversion.
    explicit XT9ChineseKit(const QString &systemDictionary = QString(),
                           const QString &userDictionary = QString(),
                           const QString &traditionalConfig = QString());
    ~XT9ChineseKit() override;

    int startContext(XT9::SymbolArea *area, int options) override;
    int enableFeature(int feature) override;
    int loadLanguage(int language) override;
    int setInputMode(int mode) override;
    int inputMode() const override { return m_mode; }

    int loadKeyboard(XT9::KeyboardSlot *slot, int database) override;
    int selectKeyboard(XT9::KeyboardSlot *slot, int database) override;
    int setSlotOption(XT9::KeyboardSlot *slot, int flag, int reserved, XT9::SymbolArea *area) override;
    int pageId(XT9::KeyboardSlot *slot, quint16 *pageId, int reserved) override;
    int processKey(XT9::KeyboardSlot *slot, XT9::SymbolArea *area, int keyIndex, int shift, quint16 *out) override;

    int addSymbol(XT9::SymbolArea *area, quint16 symbol, int flags, int shift) override;
    int addTone(XT9::SymbolArea *area, XT9::Spelling *spelling, quint16 tone) override;
    int removeLastSymbol(XT9::SymbolArea *area) override;
    int clearSymbols(XT9::SymbolArea *area) override;
    int symbols(XT9::SymbolArea *area, quint16 *symbolString, int reserved1, int reserved2) override;

    int buildSelectionList(quint16 *count) override;
    int resetSelection(int reserved1, int reserved2) override;
    int readSpelling(int index, XT9::Spelling *spelling) override;
    int spellingKind(int index) override;
    int activeSpelling(quint8 *index) override;
    int selectSpelling(int index) override;
    int readPhrase(int index, quint16 *phrase) override;

    bool contextFlag() const override { return m_flag; }
    void setContextFlag(bool on) override { m_flag = on; }

    // The Zhuyin symbols (letters and tones 27-31) spelled as the decoder's
    // Pinyin, syllables apart, and the tone typed after each syllable (1 to
    // 5, 0 none). False when they form no spelling.
    static bool zhuyinToPinyin(const QVector<quint16> &symbols, QString *pinyin, bool *complete,
                               QVector<int> *tones = nullptr);
    // The Pinyin syllable of one Zhuyin syllable, empty when it is none.
    static QString zhuyinSyllable(const QString &zhuyin);
    // Every row of the Zhuyin syllable table: Zhuyin, Pinyin.
    static QVector<QPair<QString, QString>> zhuyinTable();

private:
    bool decoderReady();
    bool converterReady();
    QString toTraditional(const QString &text);
    bool decodes(const QString &pinyin);
    bool takes(const QVector<quint16> &symbols);
    QVector<quint16> entered() const;
    void buildPinyin(const QString &pinyin, bool traditional, const QVector<int> &tones = QVector<int>());
    void buildStrokes(const QVector<quint16> &symbols);
    void addPhrase(const QString &text);

    QString m_systemDictionary;
    QString m_userDictionary;
    QString m_traditionalConfig;
    void *m_converter = nullptr;
    bool m_converterTried = false;

    XT9::SymbolArea *m_area = nullptr;
    int m_mode = 0;
    bool m_flag = false;
    bool m_stale = true;
    bool m_loaded224 = false;
    bool m_loaded225 = false;
    int m_active = 0;
    int m_kind = 3;
    QVector<XT9::Spelling> m_spellings;
    QVector<QString> m_phrases;
};

#endif
