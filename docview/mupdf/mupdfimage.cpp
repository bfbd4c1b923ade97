// Pages drawn into Qt images: the image is made here, the drawing into its
// pixels by mk_render_rgb (no Qt object lives across a MuPDF call).
#include "docview/mupdf/mupdfimage.h"

#include <cmath>

QImage mk_page_image(mk_doc *doc, int page, float scale, int rotation)
{
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    if (!doc || scale <= 0 || mk_page_bounds(doc, page, &x0, &y0, &x1, &y1) != 0)
        return QImage();
    // The page turned about its origin, then scaled: ctm = rotate * scale.
    const int quarter = ((rotation / 90) % 4 + 4) % 4;
    static const float turns[4][4] = {{1, 0, 0, 1}, {0, 1, -1, 0}, {-1, 0, 0, -1}, {0, -1, 1, 0}};
    const float *t = turns[quarter];
    float ctm[6] = {t[0] * scale, t[1] * scale, t[2] * scale, t[3] * scale, 0, 0};
    // The box of the turned page, in pixels.
    const float xs[4] = {x0, x1, x0, x1}, ys[4] = {y0, y0, y1, y1};
    float bx0 = 1e30f, by0 = 1e30f, bx1 = -1e30f, by1 = -1e30f;
    for (int i = 0; i < 4; ++i) {
        const float x = xs[i] * ctm[0] + ys[i] * ctm[2];
        const float y = xs[i] * ctm[1] + ys[i] * ctm[3];
        bx0 = std::fmin(bx0, x);
        by0 = std::fmin(by0, y);
        bx1 = std::fmax(bx1, x);
        by1 = std::fmax(by1, y);
    }
    const int ix0 = int(std::floor(bx0 + 0.001f)), iy0 = int(std::floor(by0 + 0.001f));
    const int ix1 = int(std::ceil(bx1 - 0.001f)), iy1 = int(std::ceil(by1 - 0.001f));
    const int w = ix1 - ix0, h = iy1 - iy0;
    if (w <= 0 || h <= 0 || w > 32767 || h > 32767)
        return QImage();
    QImage image(w, h, QImage::Format_RGB32);
    if (image.isNull())
        return QImage();
    if (mk_render_rgb(doc, page, ctm, image.bits(), ix0, iy0, w, h, image.bytesPerLine(), nullptr, 0) != 0)
        return QImage();
    return image;
}
