#ifndef VELANUMKEYPAD_H
#define VELANUMKEYPAD_H

#include <QPixmap>
#include <QWidget>

// One key cap of the numeric keypad: the blank key picture with its label.
class VelaKeycap : public QWidget
{
    Q_OBJECT

public:
    explicit VelaKeycap(QWidget *parent = nullptr);

    void setKey(int key) { m_key = key; }
    int key() const { return m_key; }
    void setLabel(const QString &label);
    QString label() const { return m_label; }
    void setPixmap(const QPixmap &picture);

    QSize sizeHint() const override;

signals:
    void keyPressed(int key, const QString &label);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    int m_key = Qt::Key_unknown;
    QString m_label;
    QPixmap m_picture;
};

namespace Ui {
class VelaNumKeypad;
}

// The one-row numeric keypad: "1" to "9", "0" and "."; every touched key is
// reported by keyPressed with its Qt key code and its text.
class VelaNumKeypad : public QWidget
{
    Q_OBJECT

public:
    explicit VelaNumKeypad(QWidget *parent = nullptr, Qt::WindowFlags f = Qt::WindowFlags());
    ~VelaNumKeypad() override;

    void setDotVisible(bool visible);

signals:
    void keyPressed(int key, const QString &label);

private:
    Ui::VelaNumKeypad *ui;
};

#endif
