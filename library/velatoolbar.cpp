/*
 * Shows the current order and opens the sort pop-up on demand. The pop-up's code and text come
 * back through two slots during its modal run; the code is kept for the next opening and passed on
 * to the list. setSortMode() has to come first, as it connects the button.
 */
#include "library/velatoolbar.h"
#include "library/velasortwidget.h"
#include "ui_velatoolbar.h"

VelaToolBar::VelaToolBar(QWidget *parent, Qt::WindowFlags flags)
    : QFrame(parent, flags)
    , ui(new Ui::VelaToolBar)
{
    const QString name = objectName();
    ui->setupUi(this);
    if (!name.isEmpty())
        setObjectName(name);
}

VelaToolBar::~VelaToolBar()
{
    delete ui;
}

QString VelaToolBar::sortText() const
{
    return ui->sortText->text();
}

QPushButton *VelaToolBar::sortButton() const
{
    return ui->sortButton;
}

void VelaToolBar::resetSortText()
{
    if (m_mode == 2) {
        m_sortType = 9;
        ui->sortText->setText(tr("Show all items >>"));
    } else {
        m_sortType = 1;
        ui->sortText->setText(tr("Sort by title >>"));
    }
}

void VelaToolBar::setSortMode(int mode)
{
    m_mode = mode;
    resetSortText();
    // The mode may be set repeatedly, but a second connection would run showSortWidget() twice for
    // each click.
    if (!m_connected) {
        m_connected = true;
        connect(ui->sortButton, &QPushButton::clicked, this, &VelaToolBar::showSortWidget);
    }
}

void VelaToolBar::showSortWidget()
{
    qDebug("showSortWidget");
    // The pop-up's modal run still handles events, so this can be entered again while one is open.
    if (m_sortWidget)
        return;
    auto *popup = new VelaSortWidget(m_sortType, parentWidget());
    m_sortWidget = popup;
    popup->setSortMode(m_mode);
    popup->move(mapToGlobal(QPoint(0, 0)));
    qDebug("SortWidget move");
    connect(popup, &VelaSortWidget::sortSelected, this, &VelaToolBar::setSortNumber);
    connect(popup, &VelaSortWidget::setSortText, this, &VelaToolBar::setSortText);
    popup->exec();
    delete m_sortWidget;   // gone already when its parent went during the run
}

void VelaToolBar::setSortNumber(int sortType)
{
    // Stored before the signal, so a receiver that asks sortCode() gets the new code.
    m_sortType = sortType;
    emit sortSelected(sortType);
}

void VelaToolBar::setSortText(const QString &str)
{
    ui->sortText->setText(str);
}
