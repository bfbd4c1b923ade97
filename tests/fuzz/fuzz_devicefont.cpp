// The document kit's device font over any text: characters decoded from the
// bytes are measured and drawn by the font provider at the size and in the
// text direction the first byte chooses, and drawn again as the text of a
// PDF whose CID font has no program, through MuPDF and the bridge.
#include "fuzzsupport.h"

#include "cjkfixtures.h"
#include "docview/kit/devicefont.h"
#include "docview/mupdf/mupdfcore.h"
#include "docview/kit/qfontprovider.h"

#include <QApplication>
#include <QFont>
#include <QImage>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::init();
    QFont::insertSubstitutions(QStringLiteral("DejaVu Sans"), {QStringLiteral("WenQuanYi Micro Hei")});
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans")));
    mk_init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2 || size > 4096)
        return 0;
    QAdobeFontProvider *provider = QAdobeFontProvider::instance();
    if (!provider)
        return 0;
    const int choice = data[0];
    const int pixelSize = (choice & 0x3F) * 5;   // 0 to 315
    provider->setVertical(choice & 0x40);
    AstrelFont *font = DeviceFonts::reflowable(4, true);
    font->addRef();
    mfont::NativeFont face(font);

    QString text;
    const unsigned char *p = data + 1;
    int left = int(size) - 1;
    for (int n = 0; left > 0 && n < 48; ++n) {
        int used = 0;
        const int code = face.decode(p, left, &used);
        if (used <= 0)
            break;
        p += used;
        left -= used;
        const uint c = uint(code ? code : p[-1] << 8 | used);
        face.advance(c);
        provider->glyphAdvance(c, choice & 0x80);
        QFontGlyph *g = provider->renderGlyph(pixelSize, c, choice & 0x80, n & 1);
        delete[] g->data;
        delete g;
        if (c && c < 0x10000 && !QChar(ushort(c)).isSurrogate())
            text += QChar(ushort(c));
    }
    if (text.isEmpty())
        return 0;

    static const char *const orderings[] = {"GB1", "CNS1", "Japan1", "Korea1"};
    CjkFixtures::CidPdf o;
    o.text = text;
    o.ordering = QLatin1String(orderings[choice & 3]);
    o.vertical = choice & 4;
    o.fontSize = 1 + (choice >> 3);
    const QByteArray pdf = CjkFixtures::cidPdf(o);
    char err[256];
    mk_open_options open;
    open.magic = "application/pdf";
    open.data = reinterpret_cast<const unsigned char *>(pdf.constData());
    open.length = size_t(pdf.size());
    mk_doc *doc = mk_open(open, err, sizeof(err));
    if (!doc)
        return 0;
    QImage img(300, 200, QImage::Format_Grayscale8);
    img.fill(255);
    const float turned[6] = {0, 1, -1, 0, 200, 0};
    const float plain[6] = {1, 0, 0, 1, 0, 0};
    mk_render(doc, 0, (choice & 8) ? turned : plain, img.bits(), 0, 0, img.width(), img.height(), img.bytesPerLine(),
              err, sizeof(err));
    mk_close(doc);
    return 0;
}
