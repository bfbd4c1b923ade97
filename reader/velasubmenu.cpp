/*
 * Runs a modal menu of picture buttons. The constructor connects the entries that do not depend on
 * the document; the contents and layout entries are connected by their setters, which therefore
 * have to run before exec. A chosen entry ends the dialog and then emits its signal. Op mode is
 * switched in place instead: m_opMode, the power manager, the device command and the button's
 * picture change together.
 */
#include "reader/velasubmenu.h"
#include "ui_velasubmenu.h"

#include "device/vela.h"
#include "power/velapowermanager.h"
#include "power/velapowerstate.h"
#include "widgets/velamodal.h"

#include <QKeyEvent>

namespace {

// Builds the style rule that gives a button its picture from the reader resources: "menu-toc"
// yields "border-image: url(:/reader/menu-toc);".
QString picture(const char *name)
{
    return QStringLiteral("border-image: url(:/reader/%1);").arg(QLatin1String(name));
}

} // namespace

VelaSubMenu::VelaSubMenu(QWidget *parent)
    : QDialog(parent, Qt::SplashScreen)
    , ui(new Ui::VelaSubMenu)
{
    ui->setupUi(this);
    connect(ui->subMenu, &QPushButton::clicked, this, &VelaSubMenu::closeWidget);
    connect(ui->subMenuMark, &QPushButton::clicked, this, &VelaSubMenu::handleMark);
    connect(ui->subMenuNote, &QPushButton::clicked, this, &VelaSubMenu::handleNote);
    connect(ui->subMenuInfo, &QPushButton::clicked, this, &VelaSubMenu::handleInfo);
    connect(ui->subMenuGoToPage, &QPushButton::clicked, this, &VelaSubMenu::handleGoToPage);
    connect(ui->subMenuDictionary, &QPushButton::clicked, this, &VelaSubMenu::handleDictionary);
    connect(ui->subMenuAddMark, &QPushButton::clicked, this, &VelaSubMenu::handleAddMark);
    connect(ui->subMenuOpMode, &QPushButton::clicked, this, &VelaSubMenu::handleOpMode);
    m_opMode = opModeEnabled;
    // The picture shows what a press will do, not the present state: with op mode on it is
    // menu_op_off.
    ui->subMenuOpMode->setStyleSheet(picture(m_opMode ? "menu_op_off" : "menu_op_on"));
    setFocus(Qt::OtherFocusReason);
}

VelaSubMenu::~VelaSubMenu()
{
    delete ui;
}

int VelaSubMenu::exec()
{
    return velaRunModal(this);
}

void VelaSubMenu::setTocEnabled(bool on)
{
    if (on) {
        ui->subMenuToc->setStyleSheet(picture("menu-toc"));
        // Only this branch connects the entry, so with the contents off a press does nothing. A
        // second call with true would add a second connection, and one press would then emit
        // tocPressed twice.
        connect(ui->subMenuToc, &QPushButton::clicked, this, &VelaSubMenu::handleToc);
    } else {
        ui->subMenuToc->setStyleSheet(picture("menu-toc-hide"));
    }
}

void VelaSubMenu::setBookmarked(bool marked)
{
    ui->subMenuAddMark->setStyleSheet(picture(marked ? "menu-unmark" : "menu-addmark"));
}

void VelaSubMenu::setHighlightSupported(bool supported)
{
    // The menu has no highlight entry.
    Q_UNUSED(supported);
}

void VelaSubMenu::setLayoutEnabled(bool on)
{
    if (on) {
        ui->subMenuLayout->setStyleSheet(picture("menu-layout"));
        connect(ui->subMenuLayout, &QPushButton::clicked, this, &VelaSubMenu::handleLayout);
    } else {
        ui->subMenuLayout->setStyleSheet(picture("menu-layout-hide"));
    }
}

void VelaSubMenu::closeWidget()
{
    // Ends with the result Rejected and emits no function signal, where a chosen entry ends with
    // Accepted.
    reject();
}

// A chosen entry closes the menu first; the reading screen's answer runs
// before the modal run returns.
void VelaSubMenu::handleHighlight()
{
    qDebug("handleHighlight");
    accept();
    emit highlightPressed();
}

void VelaSubMenu::handleMark()
{
    qDebug("handleMark");
    accept();
    emit markPressed();
}

void VelaSubMenu::handleNote()
{
    qDebug("handleNote");
    accept();
    emit notePressed();
}

void VelaSubMenu::handleInfo()
{
    qDebug("handleInfo");
    accept();
    emit infoPressed();
}

void VelaSubMenu::handleToc()
{
    qDebug("handleToc");
    accept();
    emit tocPressed();
}

void VelaSubMenu::handleGoToPage()
{
    qDebug("handleGoToPage");
    accept();
    emit goToPagePressed();
}

void VelaSubMenu::handleDictionary()
{
    qDebug("handleDictionary");
    accept();
    emit dictionaryPressed();
}

void VelaSubMenu::handleAddMark()
{
    qDebug("handleAddMark");
    accept();
    emit addMarkPressed();
}

void VelaSubMenu::handleLayout()
{
    qDebug("handleLayout");
    accept();
    emit layoutPressed();
}

void VelaSubMenu::handleOpMode()
{
    // Neither branch calls accept, so the menu stays open, and both flag and picture must change
    // here for the next press to go the other way. Leaving op mode applies the orientation
    // setting; entering it resets the tilt.
    if (m_opMode) {
        m_opMode = false;
        VelaPowerManager::setOpModeEnabled(false);
        ui->subMenuOpMode->setStyleSheet(picture("menu_op_on"));
        Vela::runCommand(QStringLiteral("<opmode.off>"));
        qDebug("VelaSubMenu: op mode OFF");
        Vela::applyOrientationSetting();
    } else {
        m_opMode = true;
        VelaPowerManager::setOpModeEnabled(true);
        ui->subMenuOpMode->setStyleSheet(picture("menu_op_off"));
        Vela::runCommand(QStringLiteral("<opmode.on>"));
        qDebug("VelaSubMenu: op mode ON");
        Vela::resetTiltForOpMode();
    }
}

void VelaSubMenu::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Back || event->key() == Qt::Key_Menu) {
        reject();
        event->accept();
        return;
    }
    // Goes past QDialog's own handler, which would turn Escape into reject and Enter into a click
    // on the default button.
    QWidget::keyPressEvent(event);
}
