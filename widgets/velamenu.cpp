/*
 * Builds a tab bar in a panel that belongs to the window, not to the VelaMenu widget, so moving,
 * showing and deleting the panel are done by hand here. A press on a grouped tab goes through
 * triggerCommand, which checks the tab, lays out the grid for its command and then emits the
 * command; tabChanged does the same silently. The grid has two arrangements that swap the top and
 * bottom rows, and choosing one folds the bar. Tabs that ask send their request to
 * decideButtonState, whose answer goes back through sendButtonState.
 */
#include "widgets/velamenu.h"

#include "device/vela.h"
#include "widgets/velabutton.h"
#include "widgets/velaconfirmdialog.h"

#include <QButtonGroup>
#include <QDebug>
#include <QEvent>
#include <QGridLayout>
#include <QSettings>
#include <QTimer>

// Stays null until a controller installs it; closeWifi then skips the call and still does its
// other steps.
VelaMenu::Hook VelaMenu::wifiRadioOff = nullptr;

namespace {

const char nextSheet[] = "* { border-image: url(:/menu/tab-next); }";
const char nextSheetUnfolded[] = "* { border-image: url(:/menu/tab-next-new2); }";

} // namespace

VelaMenu::VelaMenu(QWidget *parent)
    : QWidget(parent)
    , m_buttonGroup(new QButtonGroup(this))
{
    // Without a parent, window() is this widget itself, and the panel becomes its own child.
    QWidget *top = window();
    m_panel = new QWidget(top);
    m_panel->setObjectName(QStringLiteral("menuPanel"));
    m_panel->resize(600, 92);
    m_panel->move(0, top->height() - 92);
    m_grid = new QGridLayout(m_panel);
    m_grid->setSpacing(0);
    m_grid->setContentsMargins(0, 0, 0, 0);

    struct Def
    {
        const char *name;
        const char *sheet;
        bool checkable, asks;
        int r0, c0, r1, c1;
    };
    // r0, c0 is the cell in grid mode 0 and r1, c1 the one in mode 1. imageTab goes from (0,2) to
    // (1,2) while settingTab goes from (1,0) to (0,0). blankTab1 and fileManagerTab share a cell
    // in both modes.
    static const Def defs[] = {
        {"bookListTab",
         "* { border-image: url(:/menu/tab-book-list); } \n:checked {border-image: url(:/menu/tab-book-list-focus); }",
         true, true, 0, 0, 1, 0},
        {"markTab",
         "* { border-image: url(:/menu/tab-all-mark); }\n:checked { border-image: url(:/menu/tab-all-mark-focus); }",
         true, true, 0, 1, 1, 1},
        {"blankTab1", "* { border-image: url(:/menu/tab-blank); }", true, true, 1, 1, 0, 1},
        {"blankTab2", "* { border-image: url(:/menu/tab-blank); }", true, true, 1, 2, 0, 2},
        {"internetTab",
         "* { border-image: url(:/menu/tab-internet); }\n:checked { border-image: url(:/menu/tab-internet-focus); }",
         true, false, 0, 4, 1, 4},
        {"nextButton", nextSheet, false, false, 0, 5, 0, 5},
        {"imageTab",
         "* { border-image: url(:/menu/tab-image); }\n:checked { border-image: url(:/menu/tab-image-focus); }",
         true, true, 0, 2, 1, 2},
        {"audioTab",
         "* { border-image: url(:/menu/tab-audio); }\n:checked { border-image: url(:/menu/tab-audio-focus); }",
         true, true, 0, 3, 1, 3},
        {"settingTab",
         "* { border-image: url(:/menu/tab-setting); }\n:checked { border-image: url(:/menu/tab-setting-focus); }",
         true, true, 1, 0, 0, 0},
        {"blankTab3", "* { border-image: url(:/menu/tab-blank); }", false, true, 1, 3, 0, 3},
        {"blankTab4", "* { border-image: url(:/menu/tab-blank); }", false, true, 1, 4, 0, 4},
        {"fileManagerTab",
         "* { border-image: url(:/menu/tab-filemanager); }\n:checked { border-image: url(:/menu/tab-filemanager-focus); }",
         true, true, 1, 1, 0, 1},
    };
    for (const Def &d : defs) {
        auto *b = new VelaButton(m_panel);
        b->setObjectName(QLatin1String(d.name));
        b->setFlat(true);
        b->setFocusPolicy(Qt::NoFocus);
        b->setText(QString());
        b->setStyleSheet(QLatin1String(d.sheet));
        b->setCheckable(d.checkable);
        // Every tab fills its whole cell, so that it is drawn and pressed
        // there like its neighbours.
        if (qstrcmp(d.name, "nextButton") == 0) {
            b->setMinimumSize(60, 92);
            m_nextButton = b;
        } else {
            b->setMinimumSize(108, 92);
        }
        // One signal serves all asking tabs, so an answer reaches each of them and not just the
        // one that asked.
        if (d.asks) {
            connect(b, &VelaButton::requestState, this, &VelaMenu::decideButtonState);
            connect(this, &VelaMenu::sendButtonState, b, &VelaButton::updateState);
        }
        m_grid->addWidget(b, d.r0, d.c0);
        m_tabs.append({b, d.r0, d.c0, d.r1, d.c1});
    }
    tab(QStringLiteral("bookListTab"))->setChecked(true);

    // Ids double as menu commands: setGrid puts those up to 6 in mode 0 and the rest in mode 1.
    // The blank tabs and the toggle stay out of the group, so pressing them emits no command.
    const struct
    {
        const char *name;
        int id;
    } ids[] = {{"bookListTab", 2}, {"markTab", 3},  {"internetTab", 6},     {"imageTab", 4},
               {"audioTab", 5},    {"settingTab", 7}, {"fileManagerTab", 10}};
    for (const auto &i : ids)
        m_buttonGroup->addButton(tab(QLatin1String(i.name)), i.id);
    m_buttonGroup->setExclusive(true);

    shrink();
    // idPressed fires when the tab goes down, before any click is complete.
    connect(m_buttonGroup, &QButtonGroup::idPressed, this, &VelaMenu::triggerCommand);
    connect(m_nextButton, &QPushButton::clicked, this, &VelaMenu::toggleFullMenu);
    m_confirmDialog = nullptr;

    // The panel follows the bottom edge of the window.
    if (top != this)
        top->installEventFilter(this);
}

// The window owns the panel and may have destroyed it already; the QPointer is null then and the
// delete does nothing.
VelaMenu::~VelaMenu()
{
    delete m_confirmDialog;
    delete m_panel;
}

VelaConfirmDialog *VelaMenu::confirmDialog() const
{
    return m_confirmDialog.data();
}

VelaButton *VelaMenu::tab(const QString &name) const
{
    for (const Tab &t : m_tabs) {
        if (t.button->objectName() == name)
            return t.button;
    }
    return nullptr;
}

// Works from the panel's current height, so a resize must come first: in a window 800 high, a
// panel of 184 lands at y 616.
void VelaMenu::placePanel()
{
    if (!m_panel)
        return;
    m_panel->move(0, m_panel->parentWidget()->height() - m_panel->height());
    m_panel->raise();
}

// Only watches the resize; the event still goes on to the window.
bool VelaMenu::eventFilter(QObject *watched, QEvent *event)
{
    if (m_panel && watched == m_panel->parentWidget() && event->type() == QEvent::Resize)
        placePanel();
    return QWidget::eventFilter(watched, event);
}

// The panel is no child of this widget in a parented menu, so its visibility has to be passed on
// explicitly. It may have missed a move meanwhile, hence the new placement.
void VelaMenu::setVisible(bool visible)
{
    QWidget::setVisible(visible);
    if (!m_panel)
        return;
    m_panel->setVisible(visible);
    if (visible)
        placePanel();
}

// Leaves just the tabs whose row is 0 in the current grid mode visible. m_gridMode must therefore
// be set before the call, as setGrid does.
void VelaMenu::shrink()
{
    m_panel->resize(600, 92);
    placePanel();
    m_nextButton->setStyleSheet(QLatin1String(nextSheet));
    // The toggle's row span is fixed when it is added, so it is taken out and added again: one row
    // here, two in expand().
    m_grid->removeWidget(m_nextButton);
    m_grid->addWidget(m_nextButton, 0, 5);
    for (const Tab &t : m_tabs) {
        if (t.button == m_nextButton)
            continue;
        const int row = m_gridMode == 0 ? t.row0 : t.row1;
        t.button->setVisible(row == 0);
    }
    m_expanded = false;
}

void VelaMenu::expand()
{
    m_panel->resize(600, 184);
    placePanel();
    m_nextButton->setStyleSheet(QLatin1String(nextSheetUnfolded));
    m_grid->removeWidget(m_nextButton);
    m_grid->addWidget(m_nextButton, 0, 5, 2, 1);
    for (const Tab &t : m_tabs)
        t.button->setVisible(true);
    m_expanded = true;
}

void VelaMenu::toggleFullMenu()
{
    if (m_expanded)
        shrink();
    else
        expand();
}

// Command 4 gives mode 0, command 7 gives mode 1. The closing shrink() is needed because
// visibility depends on the row each tab has just been given.
void VelaMenu::setGrid(int cmd)
{
    m_gridMode = cmd <= 6 ? 0 : 1;
    for (const Tab &t : m_tabs) {
        if (t.button == m_nextButton)
            continue;
        m_grid->removeWidget(t.button);
        if (m_gridMode == 0)
            m_grid->addWidget(t.button, t.row0, t.col0);
        else
            m_grid->addWidget(t.button, t.row1, t.col1);
    }
    // Keep the blank tab beneath the file manager tab that shares its cell.
    if (VelaButton *fm = tab(QStringLiteral("fileManagerTab")))
        fm->raise();
    shrink();
}

// A command without a button leaves the checked tab as it is. setChecked() does not raise
// idPressed, so this cannot lead back into triggerCommand.
void VelaMenu::checkTab(int cmd)
{
    if (QAbstractButton *b = m_buttonGroup->button(cmd))
        b->setChecked(true);
}

// The signal comes last, so receivers find the bar already switched and folded.
void VelaMenu::triggerCommand(int cmd)
{
    checkTab(cmd);
    setGrid(cmd);
    emit commandTriggerred(cmd);
}

void VelaMenu::tabChanged(int cmd)
{
    checkTab(cmd);
    setGrid(cmd);
}

// Asks, and sends an answer, only while the WebViewExist setting is true. The call blocks in the
// dialog's exec() until the question is settled.
void VelaMenu::decideButtonState()
{
    qDebug() << "decideButtonState";
    if (Vela::settings()->value(QStringLiteral("setting/wifi/WebViewExist"), false).toBool()) {
        qDebug() << "new VelaConfirmDialog";
        delete m_confirmDialog;
        m_confirmDialog = new VelaConfirmDialog(nullptr);
        m_confirmDialog->exec();
        qDebug() << "VelaMenu,exit mConfirmDialog";
        // The dialog can be destroyed while exec() runs; the QPointer shows that, and it counts as
        // a refusal.
        const bool ok = m_confirmDialog && m_confirmDialog->isOk();
        delete m_confirmDialog;
        m_confirmDialog = nullptr;
        if (ok) {
            // The zero timer holds closeWifi back until control returns to the event loop, so the
            // tabs get their answer first.
            QTimer::singleShot(0, this, &VelaMenu::closeWifi);
            emit sendButtonState(true);
        } else {
            emit sendButtonState(false);
        }
    }
    qDebug() << "decideButtonState,end";
}

// Does nothing unless power_on is set. It clears wifion but leaves power_on as it was.
void VelaMenu::closeWifi()
{
    qDebug() << "VelaMenu::closeWifi()";
    QSettings *s = Vela::settings();
    if (!s->value(QStringLiteral("setting/wifi/power_on"), false).toBool())
        return;
    qDebug() << "Turn off Wifi";
    if (wifiRadioOff)
        wifiRadioOff();
    s->setValue(QStringLiteral("setting/wifi/wifion"), false);
    Vela::runCommand(QStringLiteral("<antenna.off>"));
}

// Has an effect only while the question is open, since m_confirmDialog is null at other times.
void VelaMenu::handlePowerButtonPress()
{
    qDebug() << "VelaMenu::handlePowerButtonPress()";
    if (m_confirmDialog)
        m_confirmDialog->goCancel();
}
