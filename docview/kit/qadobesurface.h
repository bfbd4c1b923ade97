#ifndef QADOBESURFACE_H
#define QADOBESURFACE_H

#include "docview/kit/dpkit.h"

#include <QColor>
#include <QImage>

// The screen image the kit draws into: 8-bit indexed pixels whose colour
// table is the 256 greys, so the kit writes grey levels straight into rows.
class QAdobeSurface : public QImage, public dpdoc::Surface
{
public:
    QAdobeSurface(int width, int height, const QColor &paper);
    QAdobeSurface(const QAdobeSurface &other);
    QAdobeSurface &operator=(const QAdobeSurface &other);

    QColor paper() const { return m_paper; }
    int paperGrey() const { return m_paper.blue(); }
    // Sets every pixel of rect, cut to the image, to the paper grey.
    static void fillPaper(QAdobeSurface *surface, const QRect &rect);

    int getSurfaceKind() override { return 0; }
    int getPixelLayout() override { return 0; }
    int getDitheringDepth(int) override { return 0; }
    int getTransferMap(int) override { return 0; }
    int getDitheringClipMap(int) override { return 0; }
    unsigned char *checkOut(int left, int top, int right, int bottom, size_t *stride) override;
    void checkIn(unsigned char *) override {}

private:
    QColor m_paper;
};

#endif
