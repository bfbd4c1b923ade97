// Text entry of the browser screen: the address pop-up, and the text of a
// web form's field through the text-entry dialog.
#include "browser/velawebview.h"
#include "device/vela.h"
#include "settings/qsettingkeyboard.h"
#include "widgets/velainputdialog.h"

#include "ui_velawebview.h"

#include <QApplication>
#include <QDebug>
#include <QKeyEvent>
#include <QTimer>
#include <QWebFrame>
#include <QWebHitTestResult>
#include <QWebPage>

// Kept for the web view; the toolkit gives no per-widget input contexts, so
// web-form text arrives through the screen's text-entry dialog.
QWebInputContext::QWebInputContext(QObject *parent)
    : QObject(parent)
{
}

QWebInputContext::~QWebInputContext() = default;

void VelaWebView::showKeyboard()
{
    qDebug() << "showKeyboard";
    delete mUrlKeyBoard;
    mUrlKeyBoard = new QSettingKeyBoard(this);
    connect(mUrlKeyBoard, &QSettingKeyBoard::clickCancel, mUrlKeyBoard, &QWidget::close);
    connect(mUrlKeyBoard, &QSettingKeyBoard::clickOk, mUrlKeyBoard, &QWidget::close);
    connect(mUrlKeyBoard, &QSettingKeyBoard::clickOk, this, &VelaWebView::processUrl);
    connect(Vela::device(), &Vela::tiltStateChanged, this, &VelaWebView::adjustKeyboard, Qt::UniqueConnection);
    adjustKeyboard(Vela::tiltState());
    mUrlKeyBoard->setMode(1);
    mUrlKeyBoard->setText(QStringLiteral("http://"));
    mUrlKeyBoard->setLabel(tr("url:"));
    // The full keyboard changes the pop-up's size: place it once more.
    adjustKeyboard(Vela::tiltState());
    mUrlKeyBoard->show();
}

void VelaWebView::adjustKeyboard(int rotate)
{
    if (!mUrlKeyBoard)
        return;
    qDebug() << (rotate == 0 ? "ROTATE_0" : "ROTATE_90 or 270");
    // Sized for the screen as it now stands, centred at its bottom.
    mUrlKeyBoard->placeAtBottom();
    mUrlKeyBoard->move((width() - mUrlKeyBoard->width()) / 2, height() - mUrlKeyBoard->height());
}

void VelaWebView::handleViewPressPos(QPoint pt)
{
    qDebug() << "handleViewPressPos";
    QWebFrame *frame = mUi->webview->page()->currentFrame();
    if (!frame)
        return;
    const QWebHitTestResult hit = frame->hitTestContent(pt);
    if (hit.isContentEditable() && !mInputDialog) {
        qDebug() << "aResult.isContentEditable() == true";
        mSelectWebEdit = true;
    } else if (!hit.isContentEditable() && mInputDialog) {
        closeKeyBoardDialog();
    }
}

void VelaWebView::handleViewReleasePos(QPoint pt)
{
    Q_UNUSED(pt)
    qDebug() << "handleViewReleasePos";
    if (!mSelectWebEdit)
        return;
    qDebug() << "mSelectWebEdit == true";
    mSelectWebEdit = false;
    // Select the whole content of the field the press has just focused, so
    // that the text typed back replaces it.
    QKeyEvent selectAll(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier, QString(), false, 1);
    QApplication::sendEvent(mUi->webview, &selectAll);
    mSelectTexts = mUi->webview->inputMethodQuery(Qt::ImCurrentSelection).toString();
    qDebug() << "[mSelectTexts = ]" << mSelectTexts.size() << "characters";
    QTimer::singleShot(100, this, &VelaWebView::showKeyBoardDialog);
}

void VelaWebView::showKeyBoardDialog()
{
    qDebug() << "showKeyBoardDialog";
    if (mInputDialog) {
        mInputDialog->hide();
        mInputDialog->deleteLater();
    }
    mInputDialog = new VelaInputDialog(this, Qt::WindowFlags(15), mSelectTexts);
    mInputDialog->setModal(true);
    connect(mInputDialog, &VelaInputDialog::cancelPressed, this, &VelaWebView::handleCancel);
    const bool bConnect = connect(mInputDialog, &VelaInputDialog::okPressed, this, &VelaWebView::handleOKPressed);
    qDebug() << (bConnect ? "bConnect == true" : "bConnect == false");
    mInputDialog->move(mapToGlobal(QPoint(0, 334)));
    mInputDialog->show();
}

void VelaWebView::handleOKPressed(QString sResult)
{
    qDebug() << "handleOKPressed,UseAppSendEvent";
    // The text itself is not logged: a field may hold a password.
    qDebug() << "[sResult]" << sResult.size() << "characters";
    if (!sResult.isEmpty()) {
        QKeyEvent typed(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, sResult, false, 1);
        QApplication::sendEvent(mUi->webview, &typed);
    } else if (!mSelectTexts.isEmpty()) {
        QKeyEvent erase(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier, QString(), false, 1);
        QApplication::sendEvent(mUi->webview, &erase);
    }
    // The dialog is inside its own signal: it goes once that has returned.
    if (mInputDialog) {
        mInputDialog->hide();
        mInputDialog->deleteLater();
        mSelectWebEdit = false;
        mInputDialog = nullptr;
    }
}

void VelaWebView::handleCancel()
{
    closeKeyBoardDialog();
}

void VelaWebView::closeKeyBoardDialog()
{
    if (mInputDialog) {
        mInputDialog->hide();
        mInputDialog->deleteLater();
        mSelectWebEdit = false;
        mInputDialog = nullptr;
    }
}
