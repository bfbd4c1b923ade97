// Dictionary mode on the simulated device: the text book from the library,
// the reader menu standing on the navigation bar, its dictionary entry, a
// tapped word with its definition from the device's dictionary, a word in
// no dictionary, and Back bringing the navigation bar back.
#include "readerdevice.h"

#include <QRegularExpression>
#include <QtTest>

namespace {

// The navigation bar under the page, and the reader menu standing on it.
const QRect NavigationBar(0, 722, 600, 78);
const QRect MenuArea(131, 440, 338, 280);
const QRect MenuCloseStrip(131, 442, 338, 34);
const QPoint DictionaryEntry(187, 598);
// The dictionary panel at the bottom: the word (or its prompt) on top, the
// text under it, one line after the other.
const QRect PanelArea(0, 580, 600, 220);
const QRect WordArea(14, 592, 460, 56);
const QRect FirstLine(20, 661, 560, 21);
const QRect SecondLine(20, 684, 560, 20);
const QRect ThirdLine(20, 706, 560, 20);
// Words on the first page of Welcome.txt.
const QPoint Chapter(40, 116);   // "Chapter 1. ..."
const QPoint Would(170, 185);    // "the device would." (a line of its own)

} // namespace

class TestReaderDictionaryDevice : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void menuOnTheNavigationBar();
    void panelFromTheMenu();
    void wordLookedUp();
    void wordInNoDictionary();
    void backClosesThePanel();

private:
    // Taps p and waits for the look-up to end; returns its output line.
    QString lookUp(const QPoint &p);

    ReaderDevice m_device;
    QImage m_page;
    QImage m_prompt;
};

void TestReaderDictionaryDevice::initTestCase()
{
    QVERIFY2(m_device.start(), qPrintable(m_device.output().right(3000)));
    QVERIFY(m_device.openFromLibrary(QStringLiteral("Welcome.txt")));
    QVERIFY(m_device.waitForPanel([](const QImage &p) {
        return ink(p, QRect(0, 60, 600, 500)) > 200 && ink(p, NavigationBar) > 50;
    }));
    m_page = m_device.shown();
}

void TestReaderDictionaryDevice::menuOnTheNavigationBar()
{
    QVERIFY(m_device.key(KEY_MENU));
    // The menu is up over the page; the bar under it is whole.
    QVERIFY(m_device.waitForPanel([&](const QImage &p) {
        return ink(p, MenuCloseStrip) > 2000 && ink(p, MenuArea) > ink(m_page, MenuArea)
            && p.copy(NavigationBar) == m_page.copy(NavigationBar);
    }));
}

void TestReaderDictionaryDevice::panelFromTheMenu()
{
    const int mark = m_device.mark();
    QVERIFY(m_device.tap(DictionaryEntry));
    QVERIFY(m_device.waitForOutput("handleDictionary", mark));
    // The menu gone (its dark close strip with it; the page above the panel
    // is laid out again, shorter), the panel in place of the navigation bar:
    // "Search word" and the prompt on one line, nothing under it.
    QVERIFY(m_device.waitForPanel([&](const QImage &p) {
        return ink(p, MenuCloseStrip) < 1500 && ink(p, WordArea) > 60 && ink(p, FirstLine) > 60 && ink(p, SecondLine) == 0
            && p.copy(NavigationBar) != m_page.copy(NavigationBar);
    }));
    m_prompt = m_device.shown();
}

QString TestReaderDictionaryDevice::lookUp(const QPoint &p)
{
    const int mark = m_device.mark();
    if (!m_device.tap(p) || !m_device.waitForOutput("end search word", mark))
        return QString();
    const QString out = m_device.output().mid(mark);
    const int result = out.indexOf("search word output = ");
    // The word and "Searching..." went to the panel before the look-up ran.
    static const QRegularExpression panelUpdate("updatePanel \\(x=\\d+, y=(\\d+), w=\\d+, h=(\\d+)");
    bool flushed = false;
    for (auto it = panelUpdate.globalMatch(out.left(result)); it.hasNext();) {
        const auto m = it.next();
        flushed = flushed || m.captured(1).toInt() + m.captured(2).toInt() > PanelArea.top();
    }
    if (!flushed)
        return QStringLiteral("no panel update before the look-up");
    return out.mid(result, out.indexOf("end search word") - result);
}

void TestReaderDictionaryDevice::wordLookedUp()
{
    const QString result = lookUp(Chapter);
    QVERIFY2(result.contains("n. one of the parts into which a book is divided."), qPrintable(result));
    // The word over its transcription and meaning.
    QVERIFY(m_device.waitForPanel([&](const QImage &p) {
        return p.copy(WordArea) != m_prompt.copy(WordArea) && ink(p, FirstLine) == 0 && ink(p, SecondLine) > 30
            && ink(p, ThirdLine) > 30;
    }));
}

void TestReaderDictionaryDevice::wordInNoDictionary()
{
    const QString result = lookUp(Would);
    QVERIFY2(result.contains(" Nothing found for \"would\""), qPrintable(result));
    QVERIFY(m_device.waitForPanel([&](const QImage &p) {
        return ink(p, FirstLine) > 30 && ink(p, SecondLine) == 0;
    }));
}

void TestReaderDictionaryDevice::backClosesThePanel()
{
    QVERIFY(m_device.key(KEY_BACK));
    QVERIFY(m_device.waitForPanel([&](const QImage &p) {
        return p.copy(NavigationBar) == m_page.copy(NavigationBar) && p.copy(PanelArea) == m_page.copy(PanelArea);
    }));
}

QTEST_MAIN(TestReaderDictionaryDevice)
#include "tst_readerdictionarydevice.moc"
