#ifndef VELAMENU_H
#define VELAMENU_H

#include <QPointer>
#include <QWidget>

class QButtonGroup;
class QGridLayout;
class VelaButton;
class VelaConfirmDialog;

// The bottom menu bar of the main window: one row of five picture tabs for
// the main screens and a toggle that unfolds a second row with the others.
// A tab press emits the menu command of its screen; while the browser
// exists, leaving it asks first.
class VelaMenu : public QWidget
{
    Q_OBJECT

public:
    explicit VelaMenu(QWidget *parent = nullptr);
    ~VelaMenu() override;

    void setVisible(bool visible) override;

    // For the main window and the tests.
    QWidget *panel() const { return m_panel; }
    QButtonGroup *buttonGroup() const { return m_buttonGroup; }
    VelaButton *tab(const QString &name) const;
    bool isExpanded() const { return m_expanded; }
    int gridMode() const { return m_gridMode; }
    VelaConfirmDialog *confirmDialog() const;

    // Switches the Wi-Fi radio off; the Wi-Fi controller above the widgets
    // installs it when the program starts.
    using Hook = void (*)();
    static Hook wifiRadioOff;

signals:
    void commandTriggerred(int cmd);
    void sendButtonState(bool bEnable);

public slots:
    void triggerCommand(int cmd);
    void tabChanged(int cmd);
    void setGrid(int cmd);
    void expand();
    void shrink();
    void toggleFullMenu();
    void decideButtonState();
    void closeWifi();
    void handlePowerButtonPress();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Tab
    {
        VelaButton *button;
        int row0, col0;   // cell with the media row on top
        int row1, col1;   // cell with the tools row on top
    };
    void placePanel();
    void checkTab(int cmd);

    QButtonGroup *m_buttonGroup;
    QPointer<QWidget> m_panel;
    QGridLayout *m_grid;
    QList<Tab> m_tabs;
    VelaButton *m_nextButton = nullptr;
    bool m_expanded = false;
    int m_gridMode = 0;
    QPointer<VelaConfirmDialog> m_confirmDialog;
};

#endif
