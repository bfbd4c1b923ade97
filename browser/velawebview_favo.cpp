// Favourites: adding the current page and the favourites screen.
#include "browser/velawebview.h"

void VelaWebView::addtofavo()
{
}

void VelaWebView::showfavo()
{
}

void VelaWebView::handleMyfavoPress(QString clickurl)
{
    Q_UNUSED(clickurl);
}
