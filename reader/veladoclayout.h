#ifndef VELADOCLAYOUT_H
#define VELADOCLAYOUT_H

#include <QDialog>

namespace Ui {
class VelaDocLayout;
}

class QPushButton;

// The page-mode pop-up: one picture button per page mode the document's
// view supports (0 hard page, 2 scroll, 4 reflow), the mode in force
// marked. Every press is reported at once through pageMode(), so that the
// reading screen shows the document in that mode while the pop-up stays;
// OK keeps the last choice, Cancel and Back give it up. The pop-up itself
// never touches the view.
class VelaDocLayout : public QDialog
{
    Q_OBJECT

public:
    VelaDocLayout(int mode, QWidget *parent = nullptr);
    ~VelaDocLayout() override;

    // A mode given false has its button hidden.
    void setSupportedModes(bool hard, bool scroll, bool reflow);
    int chosenMode() const { return m_mode; }

    int exec() override;

signals:
    void pageMode(int docMode);

protected slots:
    void handleHardPage();
    void handleScrollPage();
    void handleReflowPage();
    void handleOk();
    void handleCancel();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    // The two strips take the pop-up's whole width: the reading screen
    // gives it its own width, in either orientation.
    void resizeEvent(QResizeEvent *event) override;

private:
    void choose(int mode);
    void markButton(int mode, bool chosen);

    Ui::VelaDocLayout *ui;
    int m_mode;
};

#endif
