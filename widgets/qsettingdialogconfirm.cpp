#include "widgets/qsettingdialogconfirm.h"
#include "device/vela.h"

#include <QBoxLayout>
#include <QPushButton>
#include <QTimer>

namespace {
int autoChoice = -1;
}

QSettingDialogConfirm::QSettingDialogConfirm(QWidget *parent)
    : QDialog(parent, Qt::WindowFlags(15))
{
}

void QSettingDialogConfirm::initPowerDialog()
{
    auto *layout = new QBoxLayout(QBoxLayout::TopToBottom, this);
    m_powerOff = new QPushButton(tr("Power Off"), this);
    m_sleep = new QPushButton(tr("Sleep Mode"), this);
    m_cancel = new QPushButton(tr("Cancel"), this);
    for (QPushButton *b : {m_powerOff, m_sleep, m_cancel})
        layout->addWidget(b);
    connect(m_powerOff, &QPushButton::clicked, this, [this] { choose(2); });
    connect(m_sleep, &QPushButton::clicked, this, [this] { choose(1); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { choose(0); });
    connect(Vela::device(), &Vela::tiltStateChanged, this, &QSettingDialogConfirm::tilted);
    tilted(Vela::orientation());
}

void QSettingDialogConfirm::tilted(int rot)
{
    if (auto *box = qobject_cast<QBoxLayout *>(layout()))
        box->setDirection(rot == 0 ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
}

void QSettingDialogConfirm::setTimeout(int msec)
{
    QTimer::singleShot(msec, this, [this] {
        if (isVisible())
            accept();
    });
}

void QSettingDialogConfirm::choose(int c)
{
    m_choice = c;
    accept();
}

void QSettingDialogConfirm::setAutoChoice(int choice)
{
    autoChoice = choice;
}

void QSettingDialogConfirm::clearAutoChoice()
{
    autoChoice = -1;
}

int QSettingDialogConfirm::exec()
{
    if (autoChoice >= 0) {
        m_choice = autoChoice;
        return QDialog::Accepted;
    }
    return QDialog::exec();
}
