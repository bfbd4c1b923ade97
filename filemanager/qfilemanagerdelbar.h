#ifndef QFILEMANAGERDELBAR_H
#define QFILEMANAGERDELBAR_H

#include <QWidget>

namespace Ui {
class QFilemanagerDelBar;
}

// The OK/Cancel bar the file manager shows in place of its page bar while
// a mode is on. It only reports the taps.
class QFilemanagerDelBar : public QWidget
{
    Q_OBJECT

public:
    explicit QFilemanagerDelBar(QWidget *parent = nullptr, Qt::WindowFlags f = Qt::WindowFlags());
    ~QFilemanagerDelBar() override;

    Ui::QFilemanagerDelBar *form() const { return ui; }

signals:
    void okDeleteSignal();
    void cancelDeleteSignal();

private:
    Ui::QFilemanagerDelBar *ui;
};

#endif
