#ifndef VELAKEYBOARD_H
#define VELAKEYBOARD_H

#include <QPixmap>
#include <QPointer>
#include <QRect>
#include <QVector>
#include <QWidget>

class VelaHWRPanel;

// The on-screen keyboard of the text-entry screens. Every touched key is
// reported by keyPressed(key, label); input-mode changes by modeSwitched.
//
// This simple form paints one English layer (letters, space, backspace,
// return) and owns the handwriting panel; the Chinese layers come later.
class VelaKeyboard : public QWidget
{
    Q_OBJECT

public:
    explicit VelaKeyboard(QWidget *parent = nullptr, Qt::WindowFlags f = Qt::WindowFlags());
    ~VelaKeyboard() override;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // true hides and disables the Enter key.
    void hideEnterBtn(bool bHideBtn);
    void hideModeBtn(bool hide) { m_modeHidden = hide; }
    bool isEnterHidden() const { return m_enterHidden; }

    VelaHWRPanel *hwrPanel() const { return m_panel; }

    // The rectangle of the key with that code and label, for the tests and
    // the screens' key maps; null when there is none.
    QRect keyRect(int key, const QString &label = QString()) const;

signals:
    void keyPressed(int key, const QString &label);
    void modeSwitched(int mode);
    void HWRPredict(const QVector<QString> &words);
    void clearWords();
    void sendHWRRefresh();

public slots:
    void hideHWRPanel();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    struct Key
    {
        int code;
        QString label;
        QString face;
        QRect rect;   // in layout coordinates, block at (0, 0)
    };
    QPoint origin() const;
    bool keyHidden(const Key &k) const;

    QVector<Key> m_keys;
    QSize m_content;
    QPixmap m_background;
    QPointer<VelaHWRPanel> m_panel;
    bool m_enterHidden = false;
    bool m_modeHidden = false;
};

#endif
