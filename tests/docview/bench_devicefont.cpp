// Speed of the device font: the first page of a Chinese book without fonts
// drawn in a fresh process (the font file, the reference measures and every
// glyph made), the same page again (glyphs from the caches), and the
// provider's glyphs alone. Run by hand:
//   QT_QPA_PLATFORM=offscreen bench_devicefont
#include "cjkfixtures.h"
#include "docview/mupdf/mupdfcore.h"
#include "docview/kit/qfontprovider.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>

#include <algorithm>
#include <cstdio>

namespace {

qint64 drawFirstPage(const QByteArray &data)
{
    QElapsedTimer t;
    t.start();
    char err[256];
    mk_open_options open;
    open.magic = "application/epub+zip";
    open.data = reinterpret_cast<const unsigned char *>(data.constData());
    open.length = size_t(data.size());
    mk_doc *doc = mk_open(open, err, sizeof(err));
    if (!doc || mk_layout(doc, 600, 800, 24, err, sizeof(err)) != 0)
        return -1;
    QImage img(600, 800, QImage::Format_Grayscale8);
    img.fill(255);
    const float ctm[6] = {1, 0, 0, 1, 0, 0};
    mk_render(doc, 0, ctm, img.bits(), 0, 0, 600, 800, img.bytesPerLine(), err, sizeof(err));
    mk_close(doc);
    return t.nsecsElapsed() / 1000;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QFont::insertSubstitutions(QStringLiteral("DejaVu Sans"), {QStringLiteral("WenQuanYi Micro Hei")});
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans")));
    mk_init();
    CjkFixtures::CjkEpub book;
    for (int i = 0; i < 20; ++i)
        book.paragraphs << QStringLiteral("\u6e56\u6c34\u5f88\u9759\uff0c\u8239\u5bb6\u8bf4\uff1a\u201c\u4eca\u5929\u6ca1\u6709"
                                          "\u98ce\u3002\u201d\u6211\u4eec\u5728\u5cb8\u8fb9\u770b\u4e66\uff0c\u4e00\u76f4"
                                          "\u770b\u5230\u592a\u9633\u4e0b\u5c71\u3002");
    const QByteArray data = CjkFixtures::cjkEpub(book);
    const qint64 cold = drawFirstPage(data);
    QVector<qint64> warm;
    for (int i = 0; i < 15; ++i)
        warm << drawFirstPage(data);
    std::sort(warm.begin(), warm.end());

    QAdobeFontProvider *p = QAdobeFontProvider::instance();
    QElapsedTimer t;
    t.start();
    int n = 0;
    for (uint c = 0x4E00; c < 0x4E00 + 2000; ++c, ++n) {
        QFontGlyph *g = p->renderGlyph(24, c, false, false);
        delete[] g->data;
        delete g;
    }
    const double perGlyph = double(t.nsecsElapsed()) / 1000.0 / n;
    std::printf("first page, fresh process: %lld us\nsame page again (median of 15): %lld us\n"
                "provider glyph at 24 px: %.1f us\n",
                cold, warm.at(warm.size() / 2), perGlyph);
    return 0;
}
