#include "docview/kit/qadobesurface.h"

#include <cstring>

namespace {
QVector<QRgb> greys()
{
    QVector<QRgb> table(256);
    for (int i = 0; i < 256; ++i)
        table[i] = 0xFF000000u + uint(i) * 0x010101u;
    return table;
}
} // namespace

QAdobeSurface::QAdobeSurface(int width, int height, const QColor &paper)
    : QImage(qMax(1, width), qMax(1, height), QImage::Format_Indexed8)
    , m_paper(paper)
{
    static const QVector<QRgb> table = greys();
    setColorTable(table);
    fill(uint(paperGrey()));
}

QAdobeSurface::QAdobeSurface(const QAdobeSurface &other)
    : QImage(other)
    , dpdoc::Surface()
    , m_paper(other.m_paper)
{
}

QAdobeSurface &QAdobeSurface::operator=(const QAdobeSurface &other)
{
    QImage::operator=(other);
    m_paper = other.m_paper;
    return *this;
}

void QAdobeSurface::fillPaper(QAdobeSurface *surface, const QRect &rect)
{
    if (!surface)
        return;
    const QRect r = rect & surface->rect();
    if (r.isEmpty())
        return;
    const int grey = surface->paperGrey();
    for (int y = r.top(); y <= r.bottom(); ++y)
        memset(surface->scanLine(y) + r.left(), grey, size_t(r.width()));
}

unsigned char *QAdobeSurface::checkOut(int left, int top, int right, int bottom, size_t *stride)
{
    // The kit writes the whole rectangle: it must lie inside the image.
    if (left < 0 || top < 0 || left >= width() || top >= height() || right > width() || bottom > height())
        return nullptr;
    if (stride)
        *stride = size_t(bytesPerLine());
    // scanLine detaches a shared image, so the kit never writes into a copy
    // another surface still shows.
    return scanLine(top) + left;
}
