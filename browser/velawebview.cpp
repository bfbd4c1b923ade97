#include "browser/velawebview.h"
#include "device/vela.h"
#include "widgets/velaformmanager.h"

#include <QSettings>

VelaWebView::VelaWebView(QWidget *parent)
    : VelaForm(parent)
{
    Vela::settings()->setValue(QStringLiteral("setting/wifi/WebViewExist"), true);
    m_netStatus = Vela::settings()->value(QStringLiteral("setting/wifi/connecting")).toString().isEmpty() ? 1 : 0;
}

VelaWebView::~VelaWebView()
{
    if (QSettings *s = Vela::settings())
        s->setValue(QStringLiteral("setting/wifi/WebViewExist"), false);
}

void VelaWebView::activateForm()
{
    if (formManager())
        formManager()->updateTitle(tr("Internet"));
}
