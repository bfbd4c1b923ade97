// Favourites: adding the current page and the favourites screen.
#include "browser/velawebview.h"
#include "browser/qcommonwebview.h"
#include "browser/velawebfavo.h"
#include "browser/velawebfavomodel.h"
#include "ui_velawebview.h"
#include "widgets/velaconfirmdialog.h"
#include "widgets/velaformmanager.h"

#include <QDebug>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

void VelaWebView::addtofavo()
{
    // The whole current address, in the form the URL line shows it; the
    // line itself may show it shortened and, while loading, with the
    // progress after it.
    const QString address = mCurrentUrl.isEmpty() ? VelaWebFavoModel::stripProgress(mUi->url->text())
                                                   : getHiddenPathURL(mCurrentUrl);
    // Before the first page has loaded there is no address to keep.
    const bool hasAddress = VelaWebFavoModel::isPageAddress(address);
    if (!hasAddress)
        qWarning() << "VelaWebView::addtofavo: no page address yet";
    const bool stored = hasAddress && VelaWebFavoModel::addFavorite(mFavoDbPath, mUi->webview->title(), address);
    if (hasAddress && !stored)
        qWarning() << "VelaWebView::addtofavo: the favourite was not stored";

    delete mConfirmDialog;
    mConfirmDialog = new VelaConfirmDialog;
    QPointer<VelaConfirmDialog> dialog(mConfirmDialog);
    QPointer<VelaWebView> self(this);
    dialog->showOkOnly();
    if (stored)
        dialog->hideIcon();
    dialog->setText(stored ? tr("Add Favorite Successfully") : tr("Add Favorite Failed"));
    dialog->exec();
    delete dialog.data();
    if (self)
        mConfirmDialog = nullptr;
}

void VelaWebView::showfavo()
{
    qDebug("VelaWebView::showfavo");
    m_webFavo = new VelaWebFavo(this);
    connect(m_webFavo, &VelaWebFavo::myfavoclick, this, &VelaWebView::handleMyfavoPress);
    if (formManager())
        formManager()->pushForm(m_webFavo);
}

void VelaWebView::handleMyfavoPress(QString clickurl)
{
    // This runs inside the favourites screen's own press handling: it
    // leaves the stack afterwards.
    if (m_webFavo)
        QTimer::singleShot(0, m_webFavo, &VelaWebFavo::popForm);
    // A local page is stored under its pseudo-address; one that leads out
    // of the local pages is not loaded.
    const QString address = getTranslatedURL(clickurl);
    if (address.isEmpty())
        return;
    loadAddress(address);
    setURLHint(address);
    adjustTitle();
}
