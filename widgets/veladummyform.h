#ifndef VELADUMMYFORM_H
#define VELADUMMYFORM_H

#include "widgets/velaform.h"

class QImage;

// A placeholder screen: one picture, centred at the top, and a title.
class VelaDummyForm : public VelaForm
{
    Q_OBJECT

public:
    VelaDummyForm(const QString &picturePath, const QString &title, QWidget *parent = nullptr);
    ~VelaDummyForm() override;

    void activateForm() override;
    QString title() const { return m_title; }
    const QImage *picture() const { return m_picture; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_title;
    QImage *m_picture;
};

#endif
