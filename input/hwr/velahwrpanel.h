#ifndef VELAHWRPANEL_H
#define VELAHWRPANEL_H

#include <QDialog>

class VelaHandWritingEngine;
class VelaPainter;
namespace Ui {
class VelaHWRPanel;
}

// The handwriting panel the keyboard shows in its handwriting modes: the
// write area with the four recognition-mode keys, and the space, backspace,
// keyboard and return keys. It owns the recognition engine.
class VelaHWRPanel : public QDialog
{
    Q_OBJECT

public:
    explicit VelaHWRPanel(QWidget *parent = nullptr);
    ~VelaHWRPanel() override;

    // 1 simplified, 2 traditional Chinese, any other value no Chinese.
    virtual void setLanguage(int kind);
    virtual int language();
    // Wipes the ink; strokes already captured stay for the next character.
    virtual void clearCanvas();
    void hideReturnKey();

    VelaHandWritingEngine *engine() const { return m_engine; }
    VelaPainter *canvas() const;

    // The repaint after a recognition: moves the text-entry pop-up and the
    // panel dx pixels sideways and straight back, so the window system
    // composes them again without leaving them off their place (a pop-up
    // left one pixel aside uncovers a column of the screen below it).
    void nudgeWith(QWidget *popup, int dx);

    QSize sizeHint() const override { return QSize(600, 240); }

signals:
    void keyPressed(int key, const QString &label);
    void hideHWRPanel();
    void clearWords();
    void modeSwitched(int mode);
    void backKeyPressed();

public slots:
    void hidePanel();
    void setChineseMode();
    void setAbcMode();
    void setNumMode();
    void setSymbMode();
    void handleSpaceKey();
    void handleBackspaceKey();
    void handleReturnKey();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void releaseOpMode();
    void setModePictures(bool abc, bool num, bool symb);
    void setChinesePicture(bool highlighted);

    VelaHandWritingEngine *m_engine;
    int m_opMode = 0;
    Ui::VelaHWRPanel *ui;
    int m_language = 0;
};

#endif
