#ifndef VELAPANELKEY_H
#define VELAPANELKEY_H

#include <QPushButton>

// A picture key of the handwriting panel: it clicks as soon as the pen
// presses it, never shows a pressed look and takes no keyboard focus.
class VelaPanelKey : public QPushButton
{
    Q_OBJECT

public:
    explicit VelaPanelKey(QWidget *parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
};

#endif
