#ifndef VELAFLATBTN_H
#define VELAFLATBTN_H

#include <QWidget>

class QPixmap;

// A flat picture button: the picture at imagePath scaled to the button,
// no pressed look; every press is reported by mousePress().
class VelaFlatBtn : public QWidget
{
    Q_OBJECT

public:
    explicit VelaFlatBtn(QWidget *parent = nullptr);
    ~VelaFlatBtn() override;

    // Set by the owner before the button is first painted.
    QString imagePath;

signals:
    void mousePress();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap *m_picture = nullptr;
};

#endif
