#ifndef VELAHWRPANEL_H
#define VELAHWRPANEL_H

#include <QDialog>

class VelaHandWritingEngine;

// The handwriting panel the keyboard shows in its handwriting modes. This
// simple form has no write area yet: it carries the panel's engine, its
// language kind and its signals.
class VelaHWRPanel : public QDialog
{
    Q_OBJECT

public:
    explicit VelaHWRPanel(QWidget *parent = nullptr);
    ~VelaHWRPanel() override;

    // 1 simplified, 2 traditional Chinese, any other value no Chinese.
    virtual void setLanguage(int kind);
    virtual int language();
    virtual void clearCanvas();
    void hideReturnKey();

    VelaHandWritingEngine *engine() const { return m_engine; }

    QSize sizeHint() const override { return QSize(600, 240); }

signals:
    void keyPressed(int key, const QString &label);
    void hideHWRPanel();
    void clearWords();
    void modeSwitched(int mode);
    void backKeyPressed();

public slots:
    void hidePanel();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    VelaHandWritingEngine *m_engine;
    int m_language = 0;
};

#endif
