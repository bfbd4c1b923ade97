#ifndef VELAKEYBOARD_H
#define VELAKEYBOARD_H

#include <QFont>
#include <QMap>
#include <QPixmap>
#include <QRect>
#include <QVector>
#include <QWidget>

class VelaHWRPanel;

// The painted on-screen keyboard of the text-entry screens. Its keys come
// from the key table (input/velakeytable.h); it has seven layers (English,
// Shift, Number, Symbol, Pinyin, Stroke, Zhuyin). A character key is
// reported with keyPressed(key, label); the layer keys change the layer
// inside. Every change of input mode is reported with modeSwitched(mode)
// (0 English, 1 Pinyin, 2 Stroke, 3 Zhuyin, 5 and 6 handwriting) and
// named on the space key for a while.
//
// The keyboard owns the handwriting panel, which it pops up over its lower
// part when Pinyin or Zhuyin is entered other than from the Number or
// Symbol layer; the panel's keys and candidates come out of the keyboard's
// own signals.
class VelaKeyboard : public QWidget
{
    Q_OBJECT

public:
    explicit VelaKeyboard(QWidget *parent = nullptr, Qt::WindowFlags f = Qt::WindowFlags());
    ~VelaKeyboard() override;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // Painting leaves out a band of this width along the edges; a keyboard
    // of wholeKeysHeight() keeps every key of the layer clear of it.
    static constexpr int EdgeBand = 4;
    int wholeKeysHeight() const { return sizeHint().height() + 2 * EdgeBand; }

    // A hidden mode or Enter key is not drawn and not pressable; it keeps
    // its room in the row.
    void hideModeBtn(bool hide);
    void hideEnterBtn(bool bHideBtn);
    bool isModeHidden() const { return m_modeHidden; }
    bool isEnterHidden() const { return m_enterHidden; }

    void switchMode(int layer);
    void resetMode() { switchMode(0); }
    int mode() const { return m_layer; }
    void loadLanguage();
    void showHWRPanel(int kind);

    VelaHWRPanel *hwrPanel() const { return m_panel; }

    bool isHintShown() const { return m_hintShown; }
    bool isPanelShown() const { return m_panelShown; }
    // The layer the mode key leads to from a layer; -1 when it does nothing.
    int nextMode(int layer) const { return m_nextMode.value(layer, -1); }

    // The rectangle of table position pos in the current layer; null when
    // it is absent or a row break.
    QRect positionRect(int pos) const;
    // The rectangle of the first present key with that code (and label,
    // unless null) in the current layer; null when there is none.
    QRect keyRect(int key, const QString &label = QString()) const;
    // The table position under a point; -1 when there is no key.
    int positionAt(const QPoint &p) const;

    // How long the mode hint stays up (2000 ms unless changed).
    static void setHintTime(int ms);
    static int hintTime();

signals:
    void keyPressed(int key, const QString &label);
    void modeSwitched(int mode);
    void HWRPredict(const QVector<QString> &words);
    void clearWords();
    void sendHWRRefresh();

public slots:
    void DisableModeHint();
    void hideHWRPanel();
    void adjustHWRPanelPos();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void layoutRows();
    void raiseHint();
    void placePanel(const char *title);
    bool keyHidden(int code) const;
    QSize pictureSize(int picture) const;

    int m_layer = -1;
    QVector<QPixmap> m_pictures;
    QPixmap m_background;
    QFont m_keyFont;
    QFont m_hintFont;
    int m_rowCount = 0;
    QVector<int> m_rowWidth;
    QVector<int> m_rowHeight;
    QVector<int> m_rowStart;
    int m_contentWidth = 0;
    int m_contentHeight = 0;
    QMap<int, int> m_nextMode;
    bool m_panelShown = false;
    bool m_hintShown = false;
    bool m_modeHidden = false;
    bool m_enterHidden = false;
    VelaHWRPanel *m_panel = nullptr;
};

#endif
