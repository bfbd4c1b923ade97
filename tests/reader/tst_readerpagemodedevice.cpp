// The page-mode pop-up on the simulated device: a PDF book (whose view has
// every page mode), the reader menu's page-mode entry, and the pop-up laid
// out to the panel's width: its whole frame on the panel, the title and
// Cancel whole, the mode buttons inside; Cancel closing it again.
#include "readerdevice.h"

#include "kitfixtures.h"

#include <QtTest>

namespace {

const QRect MenuStrip(131, 442, 338, 34);
const QPoint PageModeEntry(300, 680);
// The pop-up stands on the panel's bottom edge: its grey top strip (62
// high) over its white bottom strip (100 high).
const int PopupTop = 800 - 162;
const QRect TopStrip(0, PopupTop, 600, 62);
const QRect BottomStrip(0, PopupTop + 62, 600, 100);

// The top strip's light grey as the panel shows it.
bool stripGrey(const QImage &p, int x, int y)
{
    const int g = qGray(p.pixel(x, y));
    return g >= 220 && g <= 245;
}

// The first and last column of a part that hold dark pixels; -1 for none.
QPair<int, int> inkColumns(const QImage &p, const QRect &r)
{
    int first = -1, last = -1;
    for (int x = r.left(); x <= r.right(); ++x) {
        for (int y = r.top(); y <= r.bottom(); ++y) {
            if (qGray(p.pixel(x, y)) < 128) {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
        }
    }
    return {first, last};
}

} // namespace

class TestReaderPageModeDevice : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void popupLiesInsideThePanel();
    void cancelClosesIt();

private:
    ReaderDevice m_device;
    QImage m_page;
};

void TestReaderPageModeDevice::initTestCase()
{
    QVERIFY(m_device.makeDevice());
    KitFixtures::PdfOptions options;
    options.title = QStringLiteral("Zebra");
    QVERIFY(m_device.root().writeFile("/home/books/Zebra.pdf", KitFixtures::pdf(KitFixtures::pdfPages(3), options)));
    QVERIFY2(m_device.start(), qPrintable(m_device.output().right(3000)));
    QVERIFY(m_device.openFromLibrary(QStringLiteral("Zebra.pdf")));
    m_page = m_device.shown();
}

void TestReaderPageModeDevice::popupLiesInsideThePanel()
{
    QVERIFY(m_device.key(KEY_MENU));
    QVERIFY(m_device.waitForPanel([](const QImage &p) { return ink(p, MenuStrip) > 2000; }));
    const int mark = m_device.mark();
    QVERIFY(m_device.tap(PageModeEntry));
    QVERIFY(m_device.waitForOutput(QStringLiteral("handleLayout"), mark));
    // The grey strip from the panel's left edge to its right edge: the
    // frame neither starts left of the panel nor ends right of it.
    QVERIFY(m_device.waitForPanel([](const QImage &p) {
        return stripGrey(p, 0, PopupTop + 5) && stripGrey(p, 599, PopupTop + 5) && stripGrey(p, 0, PopupTop + 57)
            && stripGrey(p, 599, PopupTop + 57) && !stripGrey(p, 300, PopupTop - 2);
    }));
    const QImage p = m_device.shown();
    // The title starts behind its margin, Cancel ends before the right
    // edge with room to spare: both whole.
    const QPair<int, int> top = inkColumns(p, TopStrip.adjusted(0, 4, 0, -4));
    QVERIFY2(top.first >= 30, qPrintable(QString::number(top.first)));
    QVERIFY2(top.second <= 592, qPrintable(QString::number(top.second)));
    // The three mode buttons, inside as well.
    const QPair<int, int> modes = inkColumns(p, BottomStrip.adjusted(0, 8, 0, -8));
    QVERIFY2(modes.first >= 30 && modes.second <= 570, qPrintable(QStringLiteral("%1 .. %2").arg(modes.first).arg(modes.second)));
}

void TestReaderPageModeDevice::cancelClosesIt()
{
    // Cancel: the dark button at the right end of the top strip.
    const QImage p = m_device.shown();
    const QPair<int, int> top = inkColumns(p, TopStrip.adjusted(0, 4, 0, -4));
    QVERIFY(m_device.tap(top.second - 40, PopupTop + 30));
    // The page as it was, the navigation bar under it.
    QVERIFY(m_device.waitForPanel([&](const QImage &q) { return same(q, m_page, TopStrip.united(BottomStrip)); }));
}

QTEST_MAIN(TestReaderPageModeDevice)
#include "tst_readerpagemodedevice.moc"
