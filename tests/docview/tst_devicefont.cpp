// The device font of the document kit: the font provider's measures and
// glyphs in both text directions, the bridge's decoding and transformations,
// and documents whose Chinese, Japanese or Korean text brings no font drawn
// in the provider's own glyphs -- a PDF with a CID font that has no font
// program (also one whose program is damaged), an EPUB without font files,
// and the same book in vertical text.
#include "docview/kit/devicefont.h"
#include "docview/kit/devicefontbridge.h"
#include "docview/mupdf/mupdfcore.h"
#include "docview/kit/qfontprovider.h"

#include "cjkfixtures.h"
#include "kittestsupport.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QResource>
#include <QTemporaryDir>
#include <QTransform>
#include <QtTest>

namespace {

// The glyph as an 8-bit image of its coverage.
QImage coverage(const QFontGlyph *g)
{
    // A glyph of zero width or height still gives a 1x1 image instead of a null one, so the
    // callers can scan it and find no ink.
    QImage img(qMax(1, g->width), qMax(1, g->height), QImage::Format_Grayscale8);
    img.fill(0);
    // The glyph bytes are packed with no padding, while QImage aligns each row to four bytes. A 10
    // pixel wide glyph has its second row at offset 10 in data but at 12 in the image, so the rows
    // are copied one by one.
    for (int y = 0; y < g->height; ++y)
        memcpy(img.scanLine(y), g->data + y * g->width, size_t(g->width));
    return img;
}

// Renders through the provider in whatever mode setVertical() last set, so the caller must switch
// the mode first. The record and its data are two separate allocations owned by the caller; both
// are freed here once the pixels have been copied.
QImage glyphImage(QAdobeFontProvider *p, int size, uint code, bool fontVertical = false, bool turned = false)
{
    QFontGlyph *g = p->renderGlyph(size, code, fontVertical, turned);
    const QImage img = coverage(g);
    delete[] g->data;
    delete g;
    return img;
}

// The part of a coverage image that has ink.
QImage inked(const QImage &cov)
{
    // The bounds start inside out, left and top past the last pixel and right and bottom at -1, so
    // the first inked pixel sets all four. If there is none, right stays -1 and the result is a
    // null image.
    int left = cov.width(), top = cov.height(), right = -1, bottom = -1;
    for (int y = 0; y < cov.height(); ++y) {
        const uchar *row = cov.constScanLine(y);
        for (int x = 0; x < cov.width(); ++x) {
            if (row[x] > 0) {
                left = qMin(left, x);
                right = qMax(right, x);
                top = qMin(top, y);
                bottom = qMax(bottom, y);
            }
        }
    }
    if (right < 0)
        return QImage();
    // Both edges are inclusive, hence the + 1: ink from column 3 to column 7 is 5 columns wide.
    return cov.copy(left, top, right - left + 1, bottom - top + 1);
}

// Largest difference of two coverage images of one size, or 256.
int difference(const QImage &a, const QImage &b)
{
    // 256 is more than two 8-bit values can differ by, so it fails whatever tolerance the caller
    // allows. Two images without ink count as different too, which keeps a blank page from
    // matching a blank reference.
    if (a.isNull() || b.isNull() || a.size() != b.size())
        return 256;
    int worst = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x)
            worst = qMax(worst, qAbs(int(a.constScanLine(y)[x]) - int(b.constScanLine(y)[x])));
    }
    return worst;
}

QString describe(const QImage &img)
{
    return img.isNull() ? QStringLiteral("no ink") : QStringLiteral("%1x%2").arg(img.width()).arg(img.height());
}

// A document page drawn at scale into white grey pixels; the coverage
// (255 - grey) comes back.
QImage renderCoverage(const QByteArray &data, const char *type, float scale, bool reflow = false, float em = 24)
{
    char err[256] = {0};
    mk_open_options open;
    open.magic = type;
    open.data = reinterpret_cast<const unsigned char *>(data.constData());
    open.length = size_t(data.size());
    mk_doc *doc = mk_open(open, err, sizeof(err));
    if (!doc) {
        qWarning("cannot open: %s", err);
        return QImage();
    }
    // Only reflowable books need a layout before their pages have bounds to ask for; they get
    // pages of 400 by 600 with the given em. A PDF skips this and keeps its own page size.
    if (reflow && mk_layout(doc, 400, 600, em, err, sizeof(err)) != 0) {
        mk_close(doc);
        return QImage();
    }
    float x0, y0, x1, y1;
    mk_page_bounds(doc, 0, &x0, &y0, &x1, &y1);
    // Rounding up keeps a partly covered last row or column: 595.2 units at scale 1 become 596
    // pixels.
    const int w = int(std::ceil((x1 - x0) * scale)), h = int(std::ceil((y1 - y0) * scale));
    QImage img(w, h, QImage::Format_Grayscale8);
    img.fill(255);
    // Scales the page and shifts its top left corner to pixel 0,0. With x0 = 10 and scale 2, the
    // left edge lands at 2 * 10 - 20 = 0.
    const float ctm[6] = {scale, 0, 0, scale, -x0 * scale, -y0 * scale};
    const int r = mk_render(doc, 0, ctm, img.bits(), 0, 0, w, h, img.bytesPerLine(), err, sizeof(err));
    // Closing before the result is checked releases the document on both paths. The message stays
    // readable because err is a local buffer.
    mk_close(doc);
    if (r != 0) {
        qWarning("cannot draw: %s", err);
        return QImage();
    }
    // The page is dark ink on white, while the provider's glyphs hold 255 for full ink. After
    // inverting, both can be compared value by value.
    img.invertPixels();
    return img;
}

QByteArray book(const QString &paragraph, const QString &css = QString())
{
    CjkFixtures::CjkEpub e;
    e.paragraphs << paragraph;
    e.css = css;
    return CjkFixtures::cjkEpub(e);
}

// Makes a one-character PDF. The cast to ushort keeps just the low 16 bits, so code has to be at
// most U+FFFF.
QByteArray cidPdf(uint code, const QString &ordering = QStringLiteral("GB1"), bool damaged = false)
{
    CjkFixtures::CidPdf o;
    o.text = QString(QChar(ushort(code)));
    o.ordering = ordering;
    o.damagedProgram = damaged;
    return CjkFixtures::cidPdf(o);
}

} // namespace

// The tests share one provider, and its vertical mode is state that outlives a test. A test that
// needs vertical mode sets it itself, and cleanup() puts the provider back to horizontal before
// the next row runs.
class TestDeviceFont : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void classification_data();
    void classification();
    void advances_data();
    void advances();
    void sameGlyph_data();
    void sameGlyph();
    void uprightGlyphIsTurned();
    void midlineEllipsis_data();
    void midlineEllipsis();
    void scratchImage();
    void glyphs();

    void decode_data();
    void decode();
    void transformation_data();
    void transformation();
    void faces();

    void documents_data();
    void documents();
    void verticalLatinTurnsWithLine();
    void pdfCollectionAndFlags();
    void viewSwitchesVerticalMode();

private:
    // The shared instance, set in initTestCase() and not deleted here.
    QAdobeFontProvider *p = nullptr;
};

void TestDeviceFont::initTestCase()
{
    // The device's fonts, as its settings name them.
    QFont::insertSubstitutions(QStringLiteral("DejaVu Sans"), {QStringLiteral("WenQuanYi Micro Hei")});
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans")));
    p = QAdobeFontProvider::instance();
    QVERIFY(p);
    // A second call has to return the same object, because the tests set the mode on p and expect
    // the document renderer to follow it.
    QCOMPARE(QAdobeFontProvider::instance(), p);
    QVERIFY(mk_init());
    // A skip in initTestCase() skips the whole class, as nearly all expectations below rest on
    // ideographs that the font really has.
    if (!p->hasGlyph(0x738B))
        QSKIP("the device font has no Chinese characters here");
}

// Qt Test calls this after each data row, also when a check failed and left the test early, so
// vertical mode can't leak into the next row.
void TestDeviceFont::cleanup()
{
    p->setVertical(false);
}

// The columns code, vertical, fontVertical and force go into mapVertical(); upright, mapped and
// corner are what must come out: the return value, the code as rewritten in place, and the flag.
void TestDeviceFont::classification_data()
{
    QTest::addColumn<uint>("code");
    QTest::addColumn<bool>("vertical");
    QTest::addColumn<bool>("fontVertical");
    QTest::addColumn<bool>("force");
    QTest::addColumn<bool>("upright");
    QTest::addColumn<uint>("mapped");
    QTest::addColumn<bool>("corner");

    QTest::newRow("horizontal ideograph") << 0x738Bu << false << false << false << false << 0x738Bu << false;
    // The white circle is replaced by the ideographic zero in both directions, but upright and
    // corner are set for it only in vertical mode.
    QTest::newRow("white circle, horizontal") << 0x25CBu << false << false << false << false << 0x3007u << false;
    QTest::newRow("white circle, vertical") << 0x25CBu << true << false << false << true << 0x3007u << true;
    QTest::newRow("vertical ideograph") << 0x738Bu << true << false << false << true << 0x738Bu << false;
    // force makes a character upright even though the provider is in horizontal mode.
    QTest::newRow("forced ideograph") << 0x738Bu << false << false << true << true << 0x738Bu << false;
    QTest::newRow("code 0 upright") << 0u << true << false << false << true << 0u << false;
    QTest::newRow("latin turns") << uint('A') << true << false << false << false << uint('A') << false;
    // This row and the next pin the boundary: U+2000 still turns with the line, U+2001 stands
    // upright. The dash, bracket and quote rows after them are exceptions above that boundary.
    QTest::newRow("U+2000 turns") << 0x2000u << true << false << false << false << 0x2000u << false;
    QTest::newRow("U+2001 upright") << 0x2001u << true << false << false << true << 0x2001u << false;
    QTest::newRow("dash range") << 0x2014u << true << false << false << false << 0x2014u << false;
    QTest::newRow("angle bracket") << 0x3008u << true << false << false << false << 0x3008u << false;
    QTest::newRow("fullwidth parenthesis") << 0xFF08u << true << false << false << false << 0xFF08u << false;
    QTest::newRow("fullwidth tilde") << 0xFF5Eu << true << false << false << false << 0xFF5Eu << false;
    // In vertical mode the curly quotes become corner brackets: U+201C, U+2018 and U+201A open
    // with U+300C, U+201D and U+201B close with U+300D. The brackets are not upright, so they turn
    // with the line.
    QTest::newRow("left double quote") << 0x201Cu << true << false << false << false << 0x300Cu << false;
    QTest::newRow("left single quote") << 0x2018u << true << false << false << false << 0x300Cu << false;
    QTest::newRow("low single quote") << 0x201Au << true << false << false << false << 0x300Cu << false;
    QTest::newRow("right double quote") << 0x201Du << true << false << false << false << 0x300Du << false;
    QTest::newRow("reversed single quote") << 0x201Bu << true << false << false << false << 0x300Du << false;
    QTest::newRow("quote kept in horizontal") << 0x201Cu << false << false << false << false << 0x201Cu << false;
    QTest::newRow("ideographic comma, vertical font") << 0x3001u << true << true << false << true << 0x3001u << true;
    QTest::newRow("ideographic comma, no corner without vertical font") << 0x3001u << true << false << false << true << 0x3001u << true;
    QTest::newRow("fullwidth comma in horizontal vertical font") << 0xFF0Cu << false << true << false << false << 0xFF0Cu << true;
    // For the ellipsis the corner flag follows fontVertical; this row and the next differ in
    // nothing else.
    QTest::newRow("ellipsis turns, corner") << 0x2026u << true << true << false << false << 0x2026u << true;
    QTest::newRow("ellipsis turns, horizontal font") << 0x2026u << true << false << false << false << 0x2026u << false;
    // Only the low 16 bits count: 0x1738B & 0xFFFF is 0x738B, which is then classified like the
    // plain ideograph.
    QTest::newRow("above U+FFFF reduced") << 0x1738Bu << true << false << false << true << 0x738Bu << false;
}

void TestDeviceFont::classification()
{
    QFETCH(uint, code);
    QFETCH(bool, vertical);
    QFETCH(bool, fontVertical);
    QFETCH(bool, force);
    p->setVertical(vertical);
    // Starts as true so that the rows expecting false fail if mapVertical() leaves the flag
    // untouched.
    bool corner = true;
    // This call rewrites code, so the check of the mapped value has to come after it.
    QTEST(p->mapVertical(&code, fontVertical, force, &corner), "upright");
    QTEST(code, "mapped");
    QTEST(corner, "corner");
}

// measuredAs is the character whose width in the font the advance must equal. U+738B serves as the
// full cell of an ideograph.
void TestDeviceFont::advances_data()
{
    QTest::addColumn<bool>("vertical");
    QTest::addColumn<uint>("code");
    QTest::addColumn<uint>("measuredAs");

    QTest::newRow("white circle as ideographic zero") << false << 0x25CBu << 0x3007u;
    QTest::newRow("latin as itself") << false << uint('A') << uint('A');
    QTest::newRow("midline ellipsis as a cell") << false << 0x22EFu << 0x738Bu;
    QTest::newRow("vertical: hiragana as a cell") << true << 0x3042u << 0x738Bu;
    QTest::newRow("vertical: ideographic full stop as a cell") << true << 0x3002u << 0x738Bu;
    QTest::newRow("vertical: latin keeps its own") << true << uint('i') << uint('i');
    QTest::newRow("vertical: bracket keeps its own") << true << 0x3008u << 0x3008u;
    QTest::newRow("vertical: fullwidth bracket keeps its own") << true << 0xFF3Bu << 0xFF3Bu;
    QTest::newRow("vertical: quote as corner bracket") << true << 0x201Cu << 0x300Cu;
}

void TestDeviceFont::advances()
{
    QFETCH(bool, vertical);
    QFETCH(uint, code);
    QFETCH(uint, measuredAs);
    p->setVertical(vertical);
    QFont f = QApplication::font();
    // glyphAdvance() answers in parts of an em. Measured at 1024 pixels and divided by 1024, a
    // full cell of 1024 pixels is 1.0 and a half-width letter of 512 is 0.5.
    f.setPixelSize(1024);
    const QFontMetricsF fm(f);
    QCOMPARE(p->glyphAdvance(code, false), float(fm.horizontalAdvance(QChar(ushort(measuredAs))) / 1024));
}

void TestDeviceFont::sameGlyph_data()
{
    QTest::addColumn<bool>("vertical");
    QTest::addColumn<uint>("code");
    QTest::addColumn<uint>("drawnAs");

    QTest::newRow("white circle as ideographic zero") << false << 0x25CBu << 0x3007u;
    QTest::newRow("vertical: left quote as left corner bracket, not turned") << true << 0x201Cu << 0x300Cu;
    QTest::newRow("vertical: right quote as right corner bracket") << true << 0x2019u << 0x300Du;
    QTest::newRow("vertical: latin as itself") << true << uint('g') << uint('g');
}

void TestDeviceFont::sameGlyph()
{
    QFETCH(bool, vertical);
    QFETCH(uint, code);
    QFETCH(uint, drawnAs);
    // The reference must be drawn before setVertical(), since the mode changes what renderGlyph()
    // returns.
    const QImage expected = glyphImage(p, 24, drawnAs);   // horizontal, as drawn
    p->setVertical(vertical);
    const QImage got = glyphImage(p, 24, code);
    QCOMPARE(got, expected);
}

void TestDeviceFont::uprightGlyphIsTurned()
{
    // An upright character is handed out turned counter-clockwise, so the
    // page turned clockwise shows it upright.
    const QImage flat = glyphImage(p, 30, 0x6C34);
    p->setVertical(true);
    const QImage upright = glyphImage(p, 30, 0x6C34);
    // Only the ink is compared, as the turned glyph may have other margins. A quarter turn merely
    // moves pixels, so the two images can be required to match exactly.
    QCOMPARE(inked(upright), inked(flat).transformed(QTransform().rotate(-90)));
}

// In these rows dots equals thickness + 1, which is the length of one repeat: a blank pixel
// followed by thickness inked ones.
void TestDeviceFont::midlineEllipsis_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("turned");
    QTest::addColumn<int>("thickness");
    QTest::addColumn<int>("dots");

    QTest::newRow("4 px") << 4 << false << 1 << 2;
    QTest::newRow("24 px") << 24 << false << 2 << 3;
    QTest::newRow("24 px turned") << 24 << true << 2 << 3;
}

void TestDeviceFont::midlineEllipsis()
{
    QFETCH(int, size);
    QFETCH(bool, turned);
    QFETCH(int, thickness);
    QFETCH(int, dots);
    QFontGlyph *g = p->renderGlyph(size, 0x22EF, false, turned);
    // Length runs along the line of dots and thickness across it; for a turned glyph, width and
    // height change places.
    const int length = turned ? g->height : g->width;
    QCOMPARE(turned ? g->width : g->height, thickness);
    QVERIFY(length > 0);
    // The pattern has to end on a whole repeat, so that neighbouring ellipses join without a
    // broken dot.
    QCOMPARE(length % dots, 0);
    for (int i = 0; i < length; ++i) {
        // With thickness 2 the repeat is 3 long: positions 0, 3, 6 are blank and 1, 2, 4, 5 are
        // full ink, with no grey steps.
        const uchar expect = (i % (thickness + 1)) ? 255 : 0;
        for (int t = 0; t < thickness; ++t) {
            // The data is stored row by row. A turned glyph has rows of thickness pixels, so the
            // step i along the line picks the row; a flat one has rows of length pixels and i
            // picks the column.
            const uchar got = turned ? g->data[i * thickness + t] : g->data[t * length + i];
            QCOMPARE(got, expect);
        }
    }
    delete[] g->data;
    delete g;
}

void TestDeviceFont::scratchImage()
{
    // The drawing surface is kept unless it holds more than 32768 pixels.
    struct Case
    {
        int size;
        uint code;
    };
    // The order matters, as each case starts from the surface the one before it left: a wide but
    // low glyph, a small one that may reuse that surface, one large both ways, and a small one
    // again.
    const Case cases[] = {{230, 0x4E00}, {12, 'a'}, {220, 0x738B}, {12, 'a'}};
    for (const Case &c : cases) {
        QFont f = QApplication::font();
        f.setPixelSize(c.size);
        const QRect box = QFontMetrics(f).boundingRect(QChar(ushort(c.code)));
        const int w = qMax(box.width(), QFontMetrics(f).horizontalAdvance(QChar(ushort(c.code))));
        const QSize before = p->scratchSize();
        QFontGlyph *g = p->renderGlyph(c.size, c.code, false, false);
        delete[] g->data;
        delete g;
        QSize expected = before;
        // The surface is replaced when it is missing or too small in either direction, and a new
        // one is at least 128 on each side. Otherwise it stays as it is, even if far larger than
        // the glyph.
        if (before.isEmpty() || before.width() < w || before.height() < box.height())
            expected = QSize(qMax(w, 128), qMax(box.height(), 128));
        // The limit applies after drawing. A surface of 230 by 128 has 29440 pixels and stays; one
        // of 220 by 220 has 48400 and is dropped, so the size reads 0 by 0.
        if (expected.width() * expected.height() > 32768)
            expected = QSize(0, 0);
        QCOMPARE(p->scratchSize(), expected);
    }
    // The last small glyph had to start anew after the large one was dropped, which gives the
    // minimum of 128 by 128, or 16384 pixels.
    QCOMPARE(p->scratchSize(), QSize(128, 128));
}

void TestDeviceFont::glyphs()
{
    // A character the font lacks still draws (its substitute); the glyph of
    // an ideograph sits on the baseline with its ink inside the record.
    QVERIFY(!p->hasGlyph(0xE000));
    QVERIFY(p->hasGlyph(0x738B));
    QFontGlyph *g = p->renderGlyph(24, 0x738B, false, false);
    QVERIFY(g->width > 10 && g->height > 10);
    // y is the top edge relative to the baseline, negative above it. A glyph with y = -20 and
    // height 23 reaches 3 pixels below, so the baseline runs through the box.
    QVERIFY(g->y < 0 && g->y + g->height > 0);
    QVERIFY(!inked(coverage(g)).isNull());
    delete[] g->data;
    delete g;
    // Even size 0 with a character the font lacks must yield a record, since callers read it
    // without a null check. Freeing its data is fine even if that is null.
    QFontGlyph *none = p->renderGlyph(0, 0xE000, true, true);
    QVERIFY(none);
    delete[] none->data;
    delete none;
}

// available is how many bytes the decoder may read, used how many it must report as consumed, and
// code the character, or 0 where none can be drawn.
void TestDeviceFont::decode_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("available");
    QTest::addColumn<int>("used");
    QTest::addColumn<int>("code");

    QTest::newRow("ascii") << QByteArray("A") << 1 << 1 << int('A');
    // The payload bits are 0x4, 0x38 and 0x00: 0x4000 + 0xE00 + 0 = 0x4E00.
    QTest::newRow("three bytes") << QByteArray("\xE4\xB8\x80") << 3 << 3 << 0x4E00;
    // A sequence cut off by the end of the data consumes what is left, here 2 bytes, and gives
    // code 0.
    QTest::newRow("cut short") << QByteArray("\xE4\xB8") << 2 << 2 << 0;
    QTest::newRow("two bytes") << QByteArray("\xC3\xA9") << 2 << 2 << 0xE9;
    // The sequence is complete and consumed in full, but decode() also asks the font: U+E000 has
    // no glyph there, so the code is 0.
    QTest::newRow("private use, not in the font") << QByteArray("\xEE\x80\x80") << 3 << 3 << 0;
    QTest::newRow("four bytes") << QByteArray("\xF0\x9F\x98\x80") << 4 << 4 << 0;
    // A byte that can't start a sequence is taken as the start of four, limited to the bytes
    // available: 3 here, so the two letters behind it are swallowed as well.
    QTest::newRow("stray continuation byte as four") << QByteArray("\x80\x41\x41") << 3 << 3 << 0;
}

void TestDeviceFont::decode()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, available);
    AstrelFont *font = DeviceFonts::reflowable(4, true);
    QVERIFY(font);
    // The face releases one reference when it is destroyed. It needs its own, or leaving this
    // function would take away the one held by DeviceFonts.
    font->addRef();
    mfont::NativeFont face(font);
    // A value decode() would not report, so a count it fails to write is noticed.
    int used = -5;
    QTEST(face.decode(reinterpret_cast<const uchar *>(bytes.constData()), available, &used), "code");
    QTEST(used, "used");
}

// m holds the four numbers of the matrix in the order bitmapCache() takes them. The size comes out
// right even when the diagonal is zero and is rounded to whole pixels: 12.4 gives 12, 12.5 gives
// 13. Of the two quarter turns, only the one with positive entries counts as turned.
void TestDeviceFont::transformation_data()
{
    QTest::addColumn<QVector<double>>("m");
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("turned");

    QTest::newRow("turned") << QVector<double>{0, 24, 24, 0} << 24 << true;
    QTest::newRow("upright") << QVector<double>{24, 0, 0, 24} << 24 << false;
    QTest::newRow("page coordinates") << QVector<double>{24, 0, 0, -24} << 24 << false;
    QTest::newRow("12.4") << QVector<double>{12.4, 0, 0, 12.4} << 12 << false;
    QTest::newRow("12.5") << QVector<double>{12.5, 0, 0, 12.5} << 13 << false;
    QTest::newRow("rotated the other way") << QVector<double>{0, -24, -24, 0} << 24 << false;
}

void TestDeviceFont::transformation()
{
    QFETCH(QVector<double>, m);
    AstrelFont *font = DeviceFonts::pdf(2, true, false);
    QVERIFY(font);
    AstrelFontBitmapCache *cache = font->bitmapCache(m[0], m[1], m[2], m[3]);
    QTEST(cache->pixelSize(), "size");
    QTEST(cache->turned(), "turned");
}

void TestDeviceFont::faces()
{
    mfont::FontFaceInfo info;
    QCOMPARE(createDeviceFontFace(&info, 8, 0, 5), &info);
    QCOMPARE(info.weight, 400);
    AstrelFont *font = info.dict->font->font();
    QCOMPARE(font->collection(), 3);
    QVERIFY(font->plainFlag());
    QVERIFY(!font->fontVertical());
    float box[4];
    font->bbox(box);
    QCOMPARE(QVector<float>(box, box + 4), (QVector<float>{-1, -1, 1, 1}));
    float asc, desc, gap;
    // The call fills three values, but only its return value and desc are checked. They are parts
    // of an em, like the advance below.
    QCOMPARE(info.dict->font->verticalMetrics(&asc, &desc, &gap), -0.8f);
    QCOMPARE(desc, 0.2f);
    QCOMPARE(info.dict->font->advance(0x738B), p->glyphAdvance(0x738B, false));
    // The font goes first because it is reached through dict.
    delete info.dict->font;   // releases the font
    delete info.dict;

    char name[32];
    const int unset = mk_language_code(MK_LANGUAGE_UNSET);
    // Chinese and Korean scripts have a fallback name; for Latin and Arabic the call must report
    // that there is none.
    QVERIFY(mk_device_font_fallback_name(mk_script_code(MK_SCRIPT_HAN), mk_language_code(MK_LANGUAGE_ZH_HANT), name, sizeof(name)));
    QVERIFY(mk_device_font_fallback_name(mk_script_code(MK_SCRIPT_HANGUL), unset, name, sizeof(name)));
    QVERIFY(!mk_device_font_fallback_name(mk_script_code(MK_SCRIPT_LATIN), unset, name, sizeof(name)));
    QVERIFY(!mk_device_font_fallback_name(mk_script_code(MK_SCRIPT_ARABIC), unset, name, sizeof(name)));
    QCOMPARE(collectionOfOrdering("Adobe", "Korea1"), 4);
    // Both parts of the name count: an unknown ordering under Adobe gives 0, and so does a known
    // ordering under another registry.
    QCOMPARE(collectionOfOrdering("Adobe", "Identity"), 0);
    QCOMPARE(collectionOfOrdering("Other", "GB1"), 0);
}

void TestDeviceFont::documents_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<bool>("vertical");
    QTest::addColumn<uint>("drawnAs");

    const QByteArray pdf("application/pdf"), epub("application/epub+zip");
    QTest::newRow("pdf GB1") << cidPdf(0x738B) << pdf << false << 0x738Bu;
    QTest::newRow("pdf GB1 damaged font program") << cidPdf(0x6C34, QStringLiteral("GB1"), true) << pdf << false << 0x6C34u;
    QTest::newRow("pdf CNS1") << cidPdf(0x9F8D, QStringLiteral("CNS1")) << pdf << false << 0x9F8Du;
    QTest::newRow("pdf Japan1") << cidPdf(0x3042, QStringLiteral("Japan1")) << pdf << false << 0x3042u;
    QTest::newRow("epub") << book(QStringLiteral("\u738B")) << epub << false << 0x738Bu;
    // The same book and style sheet as in the next row; only the provider's mode differs. The
    // vertical style sheet alone must not turn the glyph.
    QTest::newRow("epub, font named but not carried") << book(QStringLiteral("\u6C34"), CjkFixtures::verticalCss()) << epub
                                                      << false << 0x6C34u;
    QTest::newRow("vertical epub, upright ideograph") << book(QStringLiteral("\u6C34"), CjkFixtures::verticalCss()) << epub
                                                      << true << 0x6C34u;
    QTest::newRow("vertical epub, quote as corner bracket") << book(QStringLiteral("\u201C"), CjkFixtures::verticalCss())
                                                            << epub << true << 0x300Cu;
}

void TestDeviceFont::documents()
{
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, type);
    QFETCH(bool, vertical);
    QFETCH(uint, drawnAs);
    const bool reflow = type != "application/pdf";
    // The mode is set before both drawings, so that the reference and the page come from the
    // provider in the same state.
    p->setVertical(vertical);
    const QImage expected = inked(glyphImage(p, 24, drawnAs));
    // An em of 24 at scale 1 gives the book glyphs of 24 pixels, the size the reference was drawn
    // at.
    const QImage page = renderCoverage(data, type.constData(), 1, reflow, 24);
    QVERIFY(!page.isNull());
    const QImage got = inked(page);
    // The ink boxes must have the same size and each pixel may be off by at most 2 of 255. A blank
    // page or another size gives 256 and fails.
    QVERIFY2(difference(got, expected) <= 2,
             qPrintable(QStringLiteral("drawn %1, provider %2, difference %3")
                            .arg(describe(got), describe(expected)).arg(difference(got, expected))));
}

void TestDeviceFont::verticalLatinTurnsWithLine()
{
    // Latin text keeps its drawing on the page in vertical text: the page
    // turns as a whole, so it lies along the line on the screen.
    const QByteArray data = book(QStringLiteral("l"), CjkFixtures::verticalCss());
    // Each call opens the data afresh, so the second drawing can't reuse a page made in horizontal
    // mode.
    const QImage flat = inked(renderCoverage(data, "application/epub+zip", 1, true, 24));
    p->setVertical(true);
    const QImage vertical = inked(renderCoverage(data, "application/epub+zip", 1, true, 24));
    QVERIFY(!flat.isNull());
    QCOMPARE(vertical, flat);
    // Makes sure that the letter stands tall on the page. Equal images alone would also pass if
    // both had been turned.
    QVERIFY(flat.height() > flat.width());
}

void TestDeviceFont::pdfCollectionAndFlags()
{
    CjkFixtures::CidPdf o;
    o.ordering = QStringLiteral("Korea1");
    o.text = QString(QChar(0xD55C));
    o.flags = 34;
    // The page must be drawn first, as this is what makes the renderer ask for the font that the
    // loop then looks for.
    QVERIFY(!renderCoverage(CjkFixtures::cidPdf(o), "application/pdf", 1).isNull());
    bool found = false;
    // Collection 4 is what collectionOfOrdering() returns for Korea1. One font has to meet both
    // conditions; two fonts meeting one each would not do.
    for (AstrelFont *f : DeviceFonts::made())
        found = found || (f->collection() == 4 && !f->plainFlag());
    QVERIFY(found);
}

void TestDeviceFont::viewSwitchesVerticalMode()
{
    // The view tells the provider the mode of the book it opens (".v." in its
    // name) and every switch of vertical text.
    QResource::registerResource(QStringLiteral(VELA_BIN_DIR "/langs/velaapp.rcc"));
    QVERIFY(QDocView::init());
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The capital V checks that the mark in the name is recognised regardless of case.
    const QString vertical = dir.filePath(QStringLiteral("tale.V.epub"));
    const QString plain = dir.filePath(QStringLiteral("tale.epub"));
    // Both files get the same text, so the name alone accounts for the different modes. Each QFile
    // closes at the end of its round, which puts the data on disk before a view opens it.
    for (const QString &path : {vertical, plain}) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(book(QStringLiteral("\u6e56\u6c34\u5f88\u9759\u3002Page 1")));
    }
    KitTest::Opened v = KitTest::open(vertical);
    QVERIFY(v.view);
    // The document is opened in the background, so this runs the event loop until it is done, for
    // up to 20 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(KitTest::finished(v), 20000);
    QCOMPARE(v.lastState(), 2);
    QVERIFY(p->isVertical());
    QVERIFY(v.view->setVerticalText(false));
    QVERIFY(!p->isVertical());
    // Leaves the provider in vertical mode on purpose: the plain book opened next has to switch it
    // off itself, while the first view still exists.
    QVERIFY(v.view->setVerticalText(true));
    QVERIFY(p->isVertical());
    KitTest::Opened h = KitTest::open(plain);
    QTRY_VERIFY_WITH_TIMEOUT(KitTest::finished(h), 20000);
    QVERIFY(!p->isVertical());
}

int main(int argc, char **argv)
{
    // The application object must exist before the tests touch fonts. qExec() returns the number
    // of failed tests, so the exit code is 0 only if none failed.
    QApplication app(argc, argv);
    TestDeviceFont t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_devicefont.moc"
