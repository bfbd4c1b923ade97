#ifndef VELASUBMENU_H
#define VELASUBMENU_H

#include <QDialog>

namespace Ui {
class VelaSubMenu;
}

// The reading screen's menu: a close strip over nine picture entries.
// Eight entries close the menu and name the chosen function through a
// signal; the ninth switches op mode in place and leaves the menu open.
// The reading screen builds one for each use, sets it up from its document
// and deletes it after the modal run.
class VelaSubMenu : public QDialog
{
    Q_OBJECT

public:
    explicit VelaSubMenu(QWidget *parent = nullptr);
    ~VelaSubMenu() override;

    // Each setter is called once, before the menu is shown.
    void setTocEnabled(bool on);
    void setBookmarked(bool marked);
    void setHighlightSupported(bool supported);
    void setLayoutEnabled(bool on);

    bool isOpModeOn() const { return m_opMode; }

    int exec() override;

signals:
    void highlightPressed();
    void markPressed();
    void notePressed();
    void infoPressed();
    void tocPressed();
    void goToPagePressed();
    void dictionaryPressed();
    void addMarkPressed();
    void layoutPressed();

public slots:
    void closeWidget();
    void handleHighlight();
    void handleMark();
    void handleNote();
    void handleInfo();
    void handleToc();
    void handleGoToPage();
    void handleDictionary();
    void handleAddMark();
    void handleLayout();
    void handleOpMode();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    Ui::VelaSubMenu *ui;
    bool m_opMode = false;
};

#endif
