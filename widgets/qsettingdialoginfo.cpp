/*
 * Shows a message and waits in a nested event loop until it is dismissed. Back, a press and the
 * timer all call accept(), which hides the dialog, and hideEvent() then ends the loop of exec().
 * Icon and text are set before the run, as exec() blocks its caller.
 */
#include "widgets/qsettingdialoginfo.h"
#include "ui_qsettingdialoginfo.h"

#include <QEventLoop>
#include <QKeyEvent>
#include <QPointer>
#include <QMouseEvent>
#include <QTimer>

QSettingDialogInfo::QSettingDialogInfo(QWidget *parent)
    : QDialog(parent, Qt::WindowFlags(15))
    , ui(new Ui::QSettingDialogInfo)
{
    ui->setupUi(this);
}

QSettingDialogInfo::~QSettingDialogInfo()
{
    delete ui;
}

void QSettingDialogInfo::setOkInfo(const QString &text)
{
    ui->icon->setPixmap(QPixmap(QStringLiteral(":/prompt/res/Prompt/icon_Prompt_ok.png")));
    ui->info->setText(text);
}

void QSettingDialogInfo::setWrongInfo(const QString &text)
{
    ui->icon->setPixmap(QPixmap(QStringLiteral(":/prompt/res/Prompt/icon_Prompt_wrong.png")));
    ui->info->setText(text);
}

void QSettingDialogInfo::setTimeout(int msec)
{
    // The dialog is the timer's context, so deleting it cancels the call; one already closed is
    // left alone.
    QTimer::singleShot(msec, this, [this] {
        if (isVisible())
            accept();
    });
}

QString QSettingDialogInfo::text() const
{
    return ui->info->text();
}

void QSettingDialogInfo::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    accept();
}

void QSettingDialogInfo::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Back) {
        event->accept();
        accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

int QSettingDialogInfo::exec()
{
    const bool wasShowModal = testAttribute(Qt::WA_ShowModal);
    setAttribute(Qt::WA_ShowModal, true);
    setResult(0);
    // The dialog may be deleted while it runs; guard then turns null and no member is touched.
    QPointer<QSettingDialogInfo> guard(this);
    QEventLoop loop;
    m_loop = &loop;
    show();
    if (guard && isVisible())
        loop.exec(QEventLoop::DialogExec);
    if (!guard)
        return QDialog::Rejected;
    // Cleared because loop ends with this call, while the dialog may be hidden again later.
    m_loop = nullptr;
    setAttribute(Qt::WA_ShowModal, wasShowModal);
    return result();
}

void QSettingDialogInfo::hideEvent(QHideEvent *event)
{
    QDialog::hideEvent(event);
    if (m_loop)
        m_loop->exit();
}
