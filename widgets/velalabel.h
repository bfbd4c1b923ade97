#ifndef VELALABEL_H
#define VELALABEL_H

#include <QLabel>

// A label that shows its text shortened with an ellipsis to its width and
// keeps the full text.
class VelaLabel : public QLabel
{
    Q_OBJECT

public:
    explicit VelaLabel(QWidget *parent = nullptr, Qt::WindowFlags f = Qt::WindowFlags());
    explicit VelaLabel(const QString &text, QWidget *parent = nullptr, Qt::WindowFlags f = Qt::WindowFlags());

    // The full text.
    QString text() const { return m_fullText; }
    void setElideMode(Qt::TextElideMode mode);
    Qt::TextElideMode elideMode() const { return m_elideMode; }

    QSize sizeHint() const override;

public slots:
    void setText(const QString &text);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void elide();

    Qt::TextElideMode m_elideMode = Qt::ElideRight;
    QString m_fullText;
};

#endif
