// An EPUB book on the simulated device: opened from the library, paged with
// the keypad, and searched for a word typed on the keyword dialog's
// keyboard; the result's excerpt shows the word with the blanks that stand
// around it in the book.
#include "readerdevice.h"
#include "kitfixtures.h"

#include <QtTest>

namespace {

const QRect PageArea(0, 60, 600, 560);
const QRect PageBar(240, 728, 120, 22);
using KeywordDialog::Keyboard;
using KeywordDialog::PenKeys;
const QRect KeywordLine = KeywordDialog::Line;
const QPoint KeywordOk = KeywordDialog::Ok;
// The first result's excerpt, two lines under its page badge.
const QRect FirstExcerpt(36, 62, 540, 60);

QByteArray book()
{
    const QString filler = QStringLiteral("Boats rest in the harbour while the tide turns and gulls circle the masts. ").repeated(6);
    QList<KitFixtures::Chapter> chapters;
    for (int c = 1; c <= 3; ++c) {
        KitFixtures::Chapter chapter;
        chapter.title = QStringLiteral("Chapter %1").arg(c);
        for (int i = 0; i < 4; ++i)
            chapter.paragraphs << filler;
        chapter.paragraphs << QStringLiteral("At the quay I lost my pen near the ropes.");
        for (int i = 0; i < 4; ++i)
            chapter.paragraphs << filler;
        chapters << chapter;
    }
    KitFixtures::BookInfo info;
    info.title = QStringLiteral("Harbour");
    return KitFixtures::epub2(chapters, info);
}

bool dark(const QImage &p, int x, int y)
{
    return qGray(p.pixel(x, y)) < 160;
}

// The marked word's underline in the excerpt: the longest dark run of a
// row (x0, x1 its ends, y its row); false when there is none.
bool underline(const QImage &p, int *x0, int *x1, int *y)
{
    int best = 0;
    for (int row = FirstExcerpt.top(); row <= FirstExcerpt.bottom(); ++row) {
        int run = 0;
        for (int x = FirstExcerpt.left(); x <= FirstExcerpt.right() + 1; ++x) {
            if (x <= FirstExcerpt.right() && dark(p, x, row)) {
                ++run;
                continue;
            }
            if (run > best) {
                best = run;
                *x0 = x - run;
                *x1 = x - 1;
                *y = row;
            }
            run = 0;
        }
    }
    return best >= 20;
}

// No ink in the columns [from, to] over the rows [top, bottom].
bool clear(const QImage &p, int from, int to, int top, int bottom)
{
    for (int y = top; y <= bottom; ++y)
        for (int x = from; x <= to; ++x)
            if (dark(p, x, y))
                return false;
    return true;
}

} // namespace

class TestReaderKitDevice : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void pagedWithTheKeypad();
    void excerptKeepsItsBlanks();

private:
    bool panelShows(const std::function<bool(const QImage &)> &condition)
    {
        return m_device.waitForPanel([&](const QImage &p) { return p.width() >= 600 && p.height() >= 800 && condition(p); });
    }
    QString output() { return m_device.output().right(3000); }

    ReaderDevice m_device;
    QImage m_first;
};

void TestReaderKitDevice::initTestCase()
{
    QVERIFY2(m_device.start(QString(), {{QStringLiteral("/home/books/Harbour.epub"), book()}}), qPrintable(output()));
    // Sorted by title: Guide.html, Harbour, The Voyage, Welcome.txt.
    QVERIFY(m_device.tap(160, 120));
    QVERIFY(panelShows([this](const QImage &p) { return !same(p, m_device.home(), ReaderDevice::libraryRows()); }));
    QVERIFY2(m_device.openRow(1), qPrintable(output()));
    m_first = m_device.shown();
}

void TestReaderKitDevice::pagedWithTheKeypad()
{
    QVERIFY(m_device.key(KEY_PAGEDOWN));
    QVERIFY2(panelShows([this](const QImage &p) {
                 return !same(p, m_first, PageArea) && !same(p, m_first, PageBar) && ReaderDevice::pageShown(p);
             }),
             qPrintable(output()));
    const QImage second = m_device.shown();
    QVERIFY(m_device.key(KEY_PAGEUP));
    // The first page again, its bar no longer the second's (the bar's count
    // of pages may have grown since the first screen: the book's chapters
    // are still being counted then on a busy machine).
    QVERIFY(panelShows([this, &second](const QImage &p) {
        return same(p, m_first, PageArea) && !same(p, second, PageBar);
    }));
    QVERIFY(m_device.key(KEY_PAGEDOWN));
    QVERIFY(panelShows([&second](const QImage &p) { return same(p, second, PageArea); }));
}

void TestReaderKitDevice::excerptKeepsItsBlanks()
{
    const QImage page = m_device.shown();
    QVERIFY(m_device.key(KEY_SEARCH));
    QVERIFY(panelShows([&page](const QImage &p) {
        return !same(p, page, Keyboard) && ink(p, QRect(KeywordOk.x() - 30, KeywordOk.y() - 15, 60, 30)) > 300;
    }));
    const QImage empty = m_device.shown();
    for (const QPoint &key : PenKeys)
        QVERIFY(m_device.tap(key));
    QVERIFY(panelShows([&empty](const QImage &p) { return ink(p, KeywordLine, 1) > ink(empty, KeywordLine, 1) + 60; }));
    QVERIFY(m_device.tap(KeywordOk));
    // "...lost my pen near the...": the word, underlined, with a blank's
    // width of paper before it (over the letters) and after it (beside its
    // foot, away from the slant of its last letter).
    int x0 = 0, x1 = 0, y = 0;
    QVERIFY2(panelShows([&](const QImage &p) { return !same(p, page, PageArea) && underline(p, &x0, &x1, &y); }),
             qPrintable(output()));
    const QImage results = m_device.shown();
    QVERIFY2(x1 - x0 < 60, qPrintable(QStringLiteral("%1..%2").arg(x0).arg(x1)));
    QVERIFY(ink(results, QRect(FirstExcerpt.left(), y - 12, x0 - FirstExcerpt.left() - 6, 10), 1) > 50);
    QVERIFY(ink(results, QRect(x1 + 6, y - 12, 60, 10), 1) > 20);
    QVERIFY2(clear(results, x0 - 5, x0 - 1, y - 10, y - 3), qPrintable(QStringLiteral("before, at %1").arg(x0)));
    QVERIFY2(clear(results, x1 + 1, x1 + 5, y - 6, y - 2), qPrintable(QStringLiteral("after, at %1").arg(x1)));
    QVERIFY(m_device.running());
}

QTEST_GUILESS_MAIN(TestReaderKitDevice)
#include "tst_readerkitdevice.moc"
