#ifndef VELABUTTON_H
#define VELABUTTON_H

#include <QPushButton>

// The push button of every screen: it acts as soon as it is pressed, never
// shows its pressed look, takes no keyboard focus, and before each press
// asks through requestState() whether it may act.
class VelaButton : public QPushButton
{
    Q_OBJECT

public:
    explicit VelaButton(QWidget *parent = nullptr);
    VelaButton(const QString &text, QWidget *parent = nullptr);
    VelaButton(const QIcon &icon, const QString &text, QWidget *parent = nullptr);

    bool isArmed() const { return armed; }

signals:
    // Emitted at the start of every press, before the button acts.
    void requestState();

public slots:
    // false, given while requestState() is emitted, drops that press.
    void updateState(bool bEnable);

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void paintEvent(QPaintEvent *e) override;

private:
    void init();
    bool armed = true;
};

#endif
