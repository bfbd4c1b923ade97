// The home screen: entries, counts, commands, the continue-reading panel.
#include "app/velahome.h"
#include "library/bookinfo.h"
#include "testroot.h"
#include "widgets/velabutton.h"

#include <QLabel>
#include <QSignalSpy>
#include <QtTest>

// Each test builds its own VelaHome without a main window and finds the child widgets by their
// object names, which therefore must not change. What the screen asks for is read from its two
// signals: handleButtons carries a command number, and bookSelected carries a path and a place in
// the book.
class TestHome : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { registerPictureBundle(); }
    void entriesWithZeroCounts();
    void countsUpdateAtOnce();
    void pressGivesCommand_data();
    void pressGivesCommand();
    void arrowsNeverShown();
    void continueReading();
    void backIsTaken();
};

// Reads the labels text1 to text6 in order, so that list index 0 belongs to button1 and index 5 to
// button6.
static QStringList texts(VelaHome &home)
{
    QStringList t;
    for (int i = 1; i <= 6; ++i)
        t << home.findChild<QLabel *>(QStringLiteral("text%1").arg(i))->text();
    return t;
}

void TestHome::entriesWithZeroCounts()
{
    VelaHome home;
    QCOMPARE(texts(home), QStringList({"Book list (0)", "Bookmark (0)", "Image (0)", "Audio (0)",
                                       "Internet", "Settings"}));
    QCOMPARE(home.findChild<QWidget *>("button1")->styleSheet(), QStringLiteral("background-image: url(:/Home/book);"));
    QCOMPARE(home.findChild<QWidget *>("button6")->styleSheet(), QStringLiteral("background-image: url(:/Home/setting);"));
    // The size is there after construction alone, without show() or a layout pass.
    QCOMPARE(home.size(), QSize(600, 760));
}

void TestHome::countsUpdateAtOnce()
{
    VelaHome home;   // never shown: the texts change all the same
    home.setBookCount(12);
    home.setMarkCount(3);
    home.setImageCount(7);
    home.setAudioCount(1);
    QCOMPARE(texts(home).mid(0, 4), QStringList({"Book list (12)", "Bookmark (3)", "Image (7)", "Audio (1)"}));
}

// Button n gives command n + 1, from button1 with 2 to button6 with 7. The main window's
// handleMenu() uses the same numbers, so neither side can be renumbered alone.
void TestHome::pressGivesCommand_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("command");
    QTest::newRow("book list") << "button1" << 2;
    QTest::newRow("bookmark") << "button2" << 3;
    QTest::newRow("image") << "button3" << 4;
    QTest::newRow("audio") << "button4" << 5;
    QTest::newRow("internet") << "button5" << 6;
    QTest::newRow("settings") << "button6" << 7;
}

void TestHome::pressGivesCommand()
{
    QFETCH(QString, button);
    QFETCH(int, command);
    VelaHome home;
    home.show();
    QSignalSpy spy(&home, &VelaHome::handleButtons);
    auto *b = home.findChild<VelaButton *>(button);
    QTest::mousePress(b, Qt::LeftButton);   // acts on the press
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toInt(), command);
    QTest::mouseRelease(b, Qt::LeftButton);
    // The release must not send the command a second time.
    QCOMPARE(spy.count(), 1);
}

void TestHome::arrowsNeverShown()
{
    VelaHome home;
    // Shown first, since a child of a hidden window is not visible in any case and the checks
    // would prove nothing.
    home.show();
    QVERIFY(!home.findChild<QWidget *>("leftButton")->isVisible());
    QVERIFY(!home.findChild<QWidget *>("rightButton")->isVisible());
}

void TestHome::continueReading()
{
    VelaHome home;
    home.resize(600, 760);
    home.show();
    QVERIFY(QTest::qWaitForWindowExposed(&home));
    QSignalSpy spy(&home, &VelaHome::bookSelected);
    QWidget *frame = home.findChild<QWidget *>("frame");
    // The presses go to the home screen and not to the panel, so the panel's points are mapped to
    // the screen's coordinates.
    const QPoint inFrame = frame->mapTo(&home, QPoint(10, 10));
    // For a panel w wide and h high the last pixel is at (w - 1, h - 1), so this point lies one
    // past it in both directions. A press here must still count as inside.
    const QPoint frameCorner = frame->mapTo(&home, QPoint(frame->width(), frame->height()));

    // No book: the panel asks nothing.
    QCOMPARE(home.findChild<QLabel *>("bookTitleLabel")->text(), QStringLiteral("Continue Reading"));
    QTest::mousePress(&home, Qt::LeftButton, Qt::NoModifier, inFrame);
    QCOMPARE(spy.count(), 0);

    BookInfo info;
    info.title = "A Tale";
    info.filePath = "/home/books/a.epub";
    info.lastReadLink = "pos=42";
    home.setbookTitleLabel(&info);
    QCOMPARE(home.findChild<QLabel *>("bookTitleLabel")->text(), QStringLiteral("A Tale"));
    QTest::mousePress(&home, Qt::LeftButton, Qt::NoModifier, frameCorner);   // inclusive edge
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toString(), info.filePath);
    QCOMPARE(spy.at(0).at(1).toString(), info.lastReadLink);
    QTest::mousePress(&home, Qt::LeftButton, Qt::NoModifier, QPoint(300, 5));   // outside the panel
    QCOMPARE(spy.count(), 1);

    // The place is the one the book's record holds at the tap (read on
    // since the panel was filled); a record that is gone leaves the one shown.
    QString recorded = QStringLiteral("pos=4711");
    // The lambda holds references, so changing recorded further down changes what the next tap
    // finds without setting the lookup again.
    home.setPlaceLookup([&recorded, &info](const QString &path) {
        return path == info.filePath ? recorded : QString();
    });
    QTest::mousePress(&home, Qt::LeftButton, Qt::NoModifier, inFrame);
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(1).at(1).toString(), QStringLiteral("pos=4711"));
    // An empty answer means that there is no record, and the tap falls back to the link given with
    // the panel, "pos=42".
    recorded = QString();
    QTest::mousePress(&home, Qt::LeftButton, Qt::NoModifier, inFrame);
    QCOMPARE(spy.count(), 3);
    QCOMPARE(spy.at(2).at(1).toString(), info.lastReadLink);
    spy.clear();

    // Null empties the panel: the title returns to its default text, and a press in the panel
    // sends nothing, as before the first book.
    home.setbookTitleLabel(nullptr);
    QCOMPARE(home.findChild<QLabel *>("bookTitleLabel")->text(), QStringLiteral("Continue Reading"));
    QTest::mousePress(&home, Qt::LeftButton, Qt::NoModifier, inFrame);
    QCOMPARE(spy.count(), 0);
}

void TestHome::backIsTaken()
{
    VelaHome home;
    QKeyEvent back(QEvent::KeyPress, Qt::Key_Back, Qt::NoModifier);
    // Ignored beforehand, so the event ends up accepted only if the home screen takes Back. The
    // page key below works the other way round: a new event starts out accepted, so the home
    // screen has to refuse it.
    back.ignore();
    QApplication::sendEvent(&home, &back);
    QVERIFY(back.isAccepted());
    QKeyEvent page(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
    QApplication::sendEvent(&home, &page);
    QVERIFY(!page.isAccepted());
}

QTEST_MAIN(TestHome)
#include "tst_home.moc"
