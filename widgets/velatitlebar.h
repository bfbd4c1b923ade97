#ifndef VELATITLEBAR_H
#define VELATITLEBAR_H

#include <QFrame>

// The title bar at the top of the main window.
class VelaTitleBar : public QFrame
{
    Q_OBJECT

public:
    explicit VelaTitleBar(QWidget *parent = nullptr) : QFrame(parent) {}
};

#endif
