// The reading screen's annotations over a scripted document view and a real
// annotation model: the bookmark toggle, the free-space check before a new
// bookmark or note, notes from the menu and from their indicators, highlight
// mode, and the book's marks list.
#include "fakedocview.h"
#include "readerstack.h"
#include "showcatcher.h"
#include "testroot.h"

#include "device/vela.h"
#include "input/velakeyboard.h"
#include "input/velatextedit.h"
#include "library/velalocbrowser.h"
#include "library/velalocitem.h"
#include "library/velamarkmodel.h"
#include "power/velapowerstate.h"
#include "reader/velanote.h"
#include "reader/velareader.h"
#include "widgets/velaconfirmdialog.h"
#include "widgets/velainfodialog.h"
#include "widgets/velarefreshdialog.h"
#include "widgets/velatimeouts.h"

#include <QFile>
#include <QKeyEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

// The scripted view with highlights: the test puts the highlights it holds
// in marks and the answer of a selection in selectAnswer.
class MarkView : public FakeDocView
{
    Q_OBJECT

public:
    using FakeDocView::FakeDocView;

    QList<DocLocation> marks;
    // The highlight index every phase but the last reports back, as if the pen had landed on that
    // highlight; -1 stands for none.
    int selectAnswer = -1;
    // When set, bookmark() returns null, which is how a test plays a view that cannot say where it
    // is.
    bool noLocation = false;

    DocLocation *bookmark() override { return noLocation ? nullptr : FakeDocView::bookmark(); }
    // Phase 0 comes with the press, 1 with a move, 2 with the release, and 3 when highlight mode
    // ends. The position is in the view's own coordinates. Phase 3 answers -1 whatever
    // selectAnswer holds, because no selection remains by then.
    int selectText(int phase, QPoint pos) override
    {
        calls << QStringLiteral("selectText %1 %2,%3").arg(phase).arg(pos.x()).arg(pos.y());
        return phase == 3 ? -1 : selectAnswer;
    }
    int highlightCount() override { return marks.size(); }
    DocLocation *highlight(int index) override
    {
        // Each call allocates a new copy and keeps no pointer to it, so the caller has to free it.
        // An index outside the list gives null.
        return index >= 0 && index < marks.size() ? new DocLocation(marks.at(index)) : nullptr;
    }
    void removeHighlight(int index) override
    {
        calls << QStringLiteral("removeHighlight %1").arg(index);
        // Later highlights move down by one, so an index taken before the call may name another
        // highlight afterwards. removeAt() needs an index that is in the list.
        marks.removeAt(index);
    }
};

// The form stack, recording the books it is asked to open.
class MarkStack : public ReaderStack
{
    Q_OBJECT

public:
    QStringList opened;

public slots:
    // Only records the request as "url#bookmark" and opens nothing, so the current book and its
    // view stay as they are while a test looks at what was asked.
    void openUrl(const QString &url, const QString &bookmark) override { opened << url + QLatin1Char('#') + bookmark; }
};

// Every test gets a new form stack and reader, while the device folder tree in m_root lasts for
// the whole run. Tests act on the reader through its menu handlers, keys and mouse clicks, then
// compare two sides: what the scripted view was told to show, and what a separate mark model loads
// for the book. Since the folders persist, tests use different book names so that marks left by
// one do not turn up in another.
class TestReaderMarks : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs initTestCase() once, and init() and cleanup() around each row of a data-driven
    // test, so rows do not share a reader.
    void initTestCase();
    void init();
    void cleanup();

    void bookmarkToggle_data();
    void bookmarkToggle();
    void freeSpace_data();
    void freeSpace();
    void noLocationSavesNothing();
    void newNoteShowsItsIndicator();
    void editedNoteMovesToTheScreenStart();
    void noteIndicatorTaps_data();
    void noteIndicatorTaps();
    void fullPageHidesIndicators();
    void markupNoteRoundTrip();
    void highlightMode();
    void marksList();

private:
    // A book in a device folder; the free-space rule looks at the folder.
    QString book(const QString &devicePath);
    void open(const QString &path);
    void setFree(int internalKb, int cardKb);
    // The reader counts as busy while a refresh dialog anywhere below it is visible. Hidden
    // dialogs may stay in the tree, so finding one is not enough.
    bool busy() const
    {
        for (VelaRefreshDialog *d : m_reader->findChildren<VelaRefreshDialog *>())
            if (d->isVisible())
                return true;
        return false;
    }
    QList<BookLocation> stored(const QString &path, int type);
    // Returns whether a handler accepted the key, which is how the tests tell a key the reader
    // used from one it passed on.
    static bool sendKey(QWidget *w, int key);
    // Types text on the open editor's keyboard (English mode).
    static void typeOn(VelaNote *note, const QString &text);
    // Buttons are found by object name. "pushButton" has two roles: on a note opened for viewing
    // it is Edit, and once the note is being edited it is OK. A new note starts in editing, so
    // there the first click already saves.
    static QPushButton *noteButton(VelaNote *note, const char *name)
    {
        return note->findChild<QPushButton *>(QLatin1String(name));
    }

    TestRoot m_root;
    MarkStack *m_stack = nullptr;
    VelaReader *m_reader = nullptr;
    // Points to the view made last and turns null by itself when that view is deleted.
    QPointer<MarkView> m_view;
    // Counts the views made so far, which lets open() tell a new view from the one of the previous
    // book.
    int m_created = 0;
    QStringList m_warnings;
};

void TestReaderMarks::initTestCase()
{
    QVERIFY(m_root.isValid());
    registerPictureBundle();
    // A warning's 2000 ms are 20 ms here.
    VelaTimeouts::setScale(1);
    const QString base = QFileInfo(QCoreApplication::applicationFilePath()).baseName();
    // The settings file is named after the test's own executable and has to exist before the first
    // reader is built in init().
    m_root.writeFile("/home/settings/" + base + ".ini", "[setting]\ninitial=false\n");
    // The reader obtains its views through this factory, so each book opened gets a MarkView and
    // the tests can reach it through m_view.
    VelaReader::setViewFactory([this](const QString &type, QWidget *parent) -> QDocView * {
        auto *view = new MarkView(type, parent);
        m_view = view;
        ++m_created;
        return view;
    });
    QVERIFY(m_root.addProgram("/bin/df", "cat '" + m_root.host("/var/lib/df.txt") + "'"));
}

void TestReaderMarks::init()
{
    // A global that outlives each test, so it is put back to a known value here.
    opModeEnabled = false;
    m_warnings.clear();
    // 4096 KB is well above the 1024 KB a new mark needs, so a test that does not care about space
    // is not refused.
    setFree(4096, 4096);
    m_stack = new MarkStack;
    m_stack->show();
    // The checks on isVisible() further down need the whole chain of parents to be shown, so the
    // stack is on screen before the reader goes in.
    QVERIFY(QTest::qWaitForWindowExposed(m_stack));
    m_reader = new VelaReader;
    // cleanup() deletes the reader itself after clearForms(), which only works if the stack has
    // left it alive.
    m_reader->setFormFlag(VelaForm::KeepFlag, true);
    m_stack->pushForm(m_reader);
}

void TestReaderMarks::cleanup()
{
    // The book is closed while the reader is still on the stack. marksList() has closed it already
    // by then, so closeDoc() must also bear a second call.
    m_reader->closeDoc();
    m_stack->clearForms();
    delete m_reader;
    delete m_stack;
    m_reader = nullptr;
    m_stack = nullptr;
    // A dialog still up, such as a warning waiting for its timeout, would take the next test's
    // clicks, so the test ends only when none is left.
    QTRY_VERIFY(!QApplication::activeModalWidget());
}

QString TestReaderMarks::book(const QString &devicePath)
{
    // An existing book is left untouched, so opening it a second time meets the same file. The
    // path returned is the one on the host, which the reader opens and stored() loads.
    if (!QFile::exists(m_root.host(devicePath)))
        m_root.writeFile(devicePath, "A book.\n");
    return m_root.host(devicePath);
}

// Leaves the book loaded with its first screen showing and no refresh dialog up. The order
// matters: the view must exist before it can report, and the dialog must be gone before a test
// clicks on the reader.
void TestReaderMarks::open(const QString &path)
{
    const int before = m_created;
    m_reader->openUrl(path, QString());
    QTRY_VERIFY(m_created == before + 1 && m_view);
    // The scripted view loads nothing by itself, so the test reports the end of loading in its
    // place.
    m_view->report(QDocView::Loaded);
    QTRY_VERIFY(!busy());
    // The first screen: [0, 0.1).
    m_view->showPage(0);
}

void TestReaderMarks::setFree(int internalKb, int cardKb)
{
    // The two numbers land in the Available column, one line for internal memory at /mnt/mmc0p2
    // and one for the card at /mnt/mmc1p1. arg() replaces a percent sign followed by a digit, so
    // "Use%" and "1% " stay as written.
    m_root.writeFile("/var/lib/df.txt",
                     QStringLiteral("Filesystem 1K-blocks Used Available Use% Mounted on\n"
                                    "/dev/mmcblk0p2 3481600 1000 %1 1% /mnt/mmc0p2\n"
                                    "/dev/mmcblk1p1 7757824 1000 %2 1% /mnt/mmc1p1\n")
                         .arg(internalKb)
                         .arg(cardKb)
                         .toLatin1());
}

QList<BookLocation> TestReaderMarks::stored(const QString &path, int type)
{
    // A second model loads the marks by path, so the result shows what was really saved and not
    // what the reader's own model holds in memory.
    VelaMarkModel model;
    model.load(path);
    QList<BookLocation> out;
    for (const BookLocation &m : model.marks())
        if (m.type == type)
            out << m;
    return out;
}

bool TestReaderMarks::sendKey(QWidget *w, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    // A new event starts out accepted. Without clearing that first, a key nobody handled could
    // look handled.
    press.setAccepted(false);
    QApplication::sendEvent(w, &press);
    return press.isAccepted();
}

void TestReaderMarks::typeOn(VelaNote *note, const QString &text)
{
    // The keys are emitted straight from the keyboard's signal, one for each UTF-16 unit with its
    // code and its text, so no key has to be found and clicked on screen.
    VelaKeyboard *kb = note->findChild<VelaKeyboard *>(QStringLiteral("keyboardWidget"));
    for (const QChar c : text)
        emit kb->keyPressed(c.unicode(), QString(c));
}

// Bookmarks already stored (positions); the screen is [0.2, 0.3).
void TestReaderMarks::bookmarkToggle_data()
{
    QTest::addColumn<QList<double>>("before");
    QTest::addColumn<QList<double>>("after");
    // The icon last given to the stack: "bookmark" when the screen ends up marked, "doc" when it
    // does not.
    QTest::addColumn<QString>("icon");
    QTest::newRow("none: one added at the screen's start") << QList<double>{} << QList<double>{0.2} << "bookmark";
    QTest::newRow("one at the start removed") << QList<double>{0.2} << QList<double>{} << "doc";
    // 0.2, 0.25 and 0.29 lie inside the screen and go with one toggle. 0.1 is before it and 0.3 is
    // its excluded end, so both stay.
    QTest::newRow("all of the screen removed at once")
        << QList<double>{0.1, 0.2, 0.25, 0.29, 0.3} << QList<double>{0.1, 0.3} << "doc";
    // 0.3 is outside [0.2, 0.3), so the screen counts as unmarked: the toggle adds 0.2 and leaves
    // 0.3 alone.
    QTest::newRow("the end belongs to the next screen") << QList<double>{0.3} << QList<double>{0.2, 0.3} << "bookmark";
}

void TestReaderMarks::bookmarkToggle()
{
    QFETCH(QList<double>, before);
    QFETCH(QList<double>, after);
    QFETCH(QString, icon);
    // The row's name is part of the file name, so each row starts with a book that has no marks.
    const QString path = book(QStringLiteral("/mnt/mmc0p2/books/marked-%1.pdf").arg(QTest::currentDataTag()).replace(' ', '-'));
    open(path);
    for (double pos : before) {
        BookLocation mark;
        mark.url = path;
        mark.pos = pos;
        mark.bookmark = QStringLiteral("at %1").arg(pos);
        m_reader->markModel()->addBookmark(mark);
    }
    m_view->showPage(2);
    m_reader->handleBookmark();
    QList<double> positions;
    for (const BookLocation &m : stored(path, BookLocation::Bookmark))
        positions << m.pos;
    // Sorted so that the comparison does not depend on the order in which the model keeps its
    // marks.
    std::sort(positions.begin(), positions.end());
    QCOMPARE(positions, after);
    QCOMPARE(m_stack->icons.last(), icon);
    if (icon == QLatin1String("bookmark")) {
        // The new bookmark is the view's location at the screen's start.
        BookLocation m;
        for (const BookLocation &b : stored(path, BookLocation::Bookmark))
            if (b.pos == 0.2)
                m = b;
        QCOMPARE(m.bookmark, QStringLiteral("page=2"));
        QCOMPARE(m.text, QStringLiteral("text of page 2"));
        QCOMPARE(m.url, path);
        QCOMPARE(m.page, 2);
        QCOMPARE(m.rank, 0);
        QCOMPARE(m.id, 0);
        // The count takes in every bookmark of the book, not just those of this screen: in the
        // last row it is 2, for 0.2 and 0.3.
        QCOMPARE(m_reader->markModel()->info().markCount, after.size());
    }
    QVERIFY(m_warnings.isEmpty());
}

void TestReaderMarks::freeSpace_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<int>("internalKb");
    QTest::addColumn<int>("cardKb");
    QTest::addColumn<bool>("note");      // a note instead of a bookmark
    QTest::addColumn<QString>("warning"); // empty: allowed
    const QString internalFull = QStringLiteral("Internal Memory is full,\nplease delete some file.");
    const QString cardFull = QStringLiteral("External Memory is full,\nplease delete some file.");
    // 1024 KB is the least that is enough, and 1023 KB is refused. The other memory is set to the
    // opposite in these four bookmark rows, so a check that read the wrong line of df would give
    // the wrong answer.
    QTest::newRow("internal 1024 KB") << "/mnt/mmc0p2" << 1024 << 0 << false << "";
    QTest::newRow("internal 1023 KB") << "/mnt/mmc0p2" << 1023 << 99999 << false << internalFull;
    QTest::newRow("card 1024 KB") << "/mnt/mmc1p1" << 0 << 1024 << false << "";
    QTest::newRow("card 1023 KB") << "/mnt/mmc1p1" << 99999 << 1023 << false << cardFull;
    // This folder is on neither of the two mounts, so 0 KB on both does not stop the bookmark.
    QTest::newRow("elsewhere: no check") << "/home/books" << 0 << 0 << false << "";
    QTest::newRow("note, internal 1023 KB") << "/mnt/mmc0p2" << 1023 << 0 << true << internalFull;
    QTest::newRow("note, card 1023 KB") << "/mnt/mmc1p1" << 0 << 1023 << true << cardFull;
    QTest::newRow("note, internal 1024 KB") << "/mnt/mmc0p2" << 1024 << 0 << true << "";
    QTest::newRow("note elsewhere") << "/home/books" << 0 << 0 << true << "";
}

void TestReaderMarks::freeSpace()
{
    QFETCH(QString, folder);
    QFETCH(int, internalKb);
    QFETCH(int, cardKb);
    QFETCH(bool, note);
    QFETCH(QString, warning);
    const QString path = book(folder + "/space-" + QString(QTest::currentDataTag()).replace(' ', '-') + ".txt");
    open(path);
    // Space runs out only after the book is open, so the check has to ask df when the mark is made
    // and cannot rely on an earlier figure.
    setFree(internalKb, cardKb);
    QStringList warnings;
    QPointer<QObject> warningCatcher = whenShown<VelaInfoDialog>([&warnings](VelaInfoDialog *d) {
        warnings << d->text();
        // The timeout is compared at its nominal value; the shorter scale set in initTestCase()
        // only affects how long the wait lasts.
        QCOMPARE(d->timeout(), 2000);
    });
    bool editorShown = false;
    QPointer<QObject> editorCatcher = whenShown<VelaNote>([&editorShown](VelaNote *n) {
        editorShown = true;
        // Closes the editor at once without saving, since this test only asks whether it was
        // allowed to appear.
        n->reject();
    });
    if (note)
        m_reader->handleNoteMenu();
    else
        m_reader->handleBookmark();
    if (warning.isEmpty()) {
        if (!note)
            QCOMPARE(stored(path, BookLocation::Bookmark).size(), 1);
        else
            QTRY_VERIFY(editorShown);
        QVERIFY(warnings.isEmpty());
    } else {
        // The exact list is compared, so a second warning would fail the test just as a missing
        // one would.
        QTRY_COMPARE(warnings, QStringList{warning});
        QVERIFY(stored(path, BookLocation::Bookmark).isEmpty());
        QVERIFY(!editorShown);
    }
    // Both catchers hold references to this function's locals, so they must be gone before it
    // returns. A catcher that has already gone leaves its pointer null, and deleting null does
    // nothing.
    delete warningCatcher.data();
    delete editorCatcher.data();
    // Removing a bookmark needs no room.
    if (!note && warning.isEmpty()) {
        setFree(0, 0);
        m_reader->handleBookmark();
        QVERIFY(stored(path, BookLocation::Bookmark).isEmpty());
    }
}

// A view that gives no location: no bookmark and no note, and no message.
void TestReaderMarks::noLocationSavesNothing()
{
    const QString path = book("/mnt/mmc0p2/books/nowhere.txt");
    open(path);
    m_view->noLocation = true;
    m_reader->handleBookmark();
    // If an editor does appear, it is filled in and confirmed, so the checks below prove that even
    // an OK saves nothing without a location.
    whenShown<VelaNote>([](VelaNote *n) {
        typeOn(n, QStringLiteral("lost"));
        noteButton(n, "pushButton")->click();
    });
    m_reader->handleNoteMenu();
    QVERIFY(!m_reader->noteEditor());
    QVERIFY(stored(path, BookLocation::Bookmark).isEmpty());
    QVERIFY(stored(path, BookLocation::Note).isEmpty());
}

void TestReaderMarks::newNoteShowsItsIndicator()
{
    const QString path = book("/mnt/mmc0p2/books/noted.pdf");
    open(path);
    m_view->showPage(4);
    QVERIFY(m_view->shownNotes.isEmpty());
    // Read before the editor opens: the note is given this number as soon as it is shown, and the
    // saved note must carry the same one.
    const int next = m_reader->markModel()->info().nextNoteId;
    int shownId = -1;
    // The catcher is set up before the menu call because the editor is shown, filled in and closed
    // within it; the checks right after the call do not wait.
    whenShown<VelaNote>([&shownId](VelaNote *n) {
        shownId = n->noteId();
        typeOn(n, QStringLiteral("first thought"));
        noteButton(n, "pushButton")->click();
    });
    m_reader->handleNoteMenu();
    QCOMPARE(shownId, next);
    QVERIFY(!m_reader->noteEditor());
    const QList<BookLocation> notes = stored(path, BookLocation::Note);
    QCOMPARE(notes.size(), 1);
    QCOMPARE(notes.first().id, next);
    QCOMPARE(notes.first().text, QStringLiteral("first thought"));
    QCOMPARE(notes.first().pos, 0.4);
    QCOMPARE(notes.first().bookmark, QStringLiteral("page=4"));
    QCOMPARE(notes.first().page, 4);
    QCOMPARE(notes.first().url, path);
    // Page 4 covers the position 0.4, so the indicator appears at once, with no page turn.
    QCOMPARE(m_view->shownNotes, QList<int>{next});
    // The next note gets the next number.
    QCOMPARE(m_reader->markModel()->info().nextNoteId, next + 1);
}

void TestReaderMarks::editedNoteMovesToTheScreenStart()
{
    const QString path = book("/mnt/mmc0p2/books/moved.pdf");
    open(path);
    BookLocation old;
    old.type = BookLocation::Note;
    old.id = 4;
    old.text = QStringLiteral("old");
    // Inside the screen [0.3, 0.4) but not at its start, so a move to 0.3 can be seen after the
    // edit.
    old.pos = 0.35;
    old.page = 3;
    old.bookmark = QStringLiteral("inside page 3");
    m_reader->markModel()->saveNote(old);
    // The note went straight into the model, and changing the screen makes the reader pass the
    // notes in its range to the view.
    m_view->showPage(3);
    QCOMPARE(m_view->shownNotes, QList<int>{4});
    // Placed on the reader's bottom edge when it grows into edit mode.
    int viewerGap = -1, bottomGap = -1;
    QString shownText;
    whenShown<VelaNote>([&, this](VelaNote *n) {
        // The qualified call goes to QTextEdit itself, past any function of the same name in
        // VelaTextEdit.
        shownText = n->findChild<VelaTextEdit *>(QStringLiteral("text"))->QTextEdit::toPlainText();
        const QPoint bottom = m_reader->mapToGlobal(QPoint(0, m_reader->height()));
        // The reader's bottom edge minus the note's, in screen coordinates: 0 means they meet, and
        // a negative gap means the note hangs below the reader.
        viewerGap = bottom.y() - (n->pos().y() + n->height());
        noteButton(n, "pushButton")->click();   // Edit
        // Measured again because the note changes height on Edit. If it kept its top edge while
        // growing, this gap would turn negative.
        bottomGap = bottom.y() - (n->pos().y() + n->height());
        typeOn(n, QStringLiteral(" and new"));
        noteButton(n, "pushButton")->click();
    });
    // The script decides which note lies under the pen, so where the click lands does not matter
    // and the centre will do.
    m_view->noteUnderPen = 4;
    QTest::mouseClick(m_reader, Qt::LeftButton, Qt::NoModifier, m_reader->rect().center());
    QCOMPARE(shownText, QStringLiteral("old"));
    QCOMPARE(viewerGap, 0);
    QCOMPARE(bottomGap, 0);
    const QList<BookLocation> notes = stored(path, BookLocation::Note);
    QCOMPARE(notes.size(), 1);
    QCOMPARE(notes.first().id, 4);
    QCOMPARE(notes.first().text, QStringLiteral("old and new"));
    QCOMPARE(notes.first().pos, 0.3);
    QCOMPARE(notes.first().bookmark, QStringLiteral("page=3"));
}

void TestReaderMarks::noteIndicatorTaps_data()
{
    QTest::addColumn<int>("tapped");
    QTest::addColumn<QString>("answer");   // on the delete question: "yes", "no"; empty: Cancel
    QTest::addColumn<bool>("kept");
    QTest::newRow("deleted") << 6 << "yes" << false;
    QTest::newRow("delete declined") << 6 << "no" << true;
    QTest::newRow("cancelled") << 6 << "" << true;
    // The view reports a note the model does not have: no editor may open, and note 6 must stay.
    QTest::newRow("id no longer there") << 9 << "" << true;
}

void TestReaderMarks::noteIndicatorTaps()
{
    QFETCH(int, tapped);
    QFETCH(QString, answer);
    QFETCH(bool, kept);
    const QString path = book("/mnt/mmc1p1/tapped-" + QString(QTest::currentDataTag()).replace(' ', '-') + ".pdf");
    open(path);
    BookLocation note;
    note.type = BookLocation::Note;
    note.id = 6;
    note.text = QStringLiteral("a note");
    note.pos = 0.05;
    m_reader->markModel()->saveNote(note);
    // The screen does not change here, so the reader is asked directly to pass the new note on to
    // the view.
    m_reader->refreshNotes();
    QCOMPARE(m_view->shownNotes, QList<int>{6});
    // Even a full card: looking at or deleting a note needs no room.
    setFree(0, 0);
    bool shown = false;
    QPointer<QObject> catcher = whenShown<VelaNote>([&](VelaNote *n) {
        shown = true;
        if (answer.isEmpty()) {
            noteButton(n, "cancelButton")->click();
            return;
        }
        // Set up before the delete button is clicked, as the question may come up and need its
        // answer inside that click.
        whenShown<VelaConfirmDialog>([answer](VelaConfirmDialog *q) {
            if (answer == QLatin1String("yes"))
                q->goOk();
            else
                q->goCancel();
        });
        // A deleted note's editor may be gone when the click returns.
        const QPointer<VelaNote> editor(n);
        noteButton(n, "deleteButton")->click();
        if (editor && editor->isVisible())
            noteButton(editor, "cancelButton")->click();
    });
    m_view->noteUnderPen = tapped;
    QTest::mouseClick(m_reader, Qt::LeftButton, Qt::NoModifier, m_reader->rect().center());
    QCOMPARE(shown, tapped == 6);
    // For id 9 no editor was shown, so the catcher has caught nothing. It refers to locals of this
    // function and must not live on to catch a note of the next row.
    delete catcher.data();
    QCOMPARE(stored(path, BookLocation::Note).size(), kept ? 1 : 0);
    QCOMPARE(m_view->shownNotes, kept ? QList<int>{6} : QList<int>{});
}

void TestReaderMarks::fullPageHidesIndicators()
{
    const QString path = book("/mnt/mmc0p2/books/full.pdf");
    open(path);
    BookLocation note;
    note.type = BookLocation::Note;
    note.id = 2;
    note.pos = 0.01;
    m_reader->markModel()->saveNote(note);
    m_reader->refreshNotes();
    QCOMPARE(m_view->shownNotes, QList<int>{2});
    m_reader->setFullPage(true);
    QVERIFY(m_view->shownNotes.isEmpty());
    // Showing a screen normally brings its indicators with it; in full page they have to stay
    // hidden.
    m_view->showPage(0);
    QVERIFY(m_view->shownNotes.isEmpty());
    // Back is used up by leaving full page, and the indicators return without the screen being
    // shown again.
    QVERIFY(sendKey(m_reader, Qt::Key_Back));
    QCOMPARE(m_view->shownNotes, QList<int>{2});
}

// Typed on the keyboard, saved into the info file, shown again after the
// book was closed and opened: exactly as typed.
void TestReaderMarks::markupNoteRoundTrip()
{
    // Read as rich text, this would turn into a bold x and an image, and the typed characters
    // would be lost.
    const QString markup = QStringLiteral("<b>x</b> & <img src=x>");
    const QString path = book("/mnt/mmc0p2/books/markup.txt");
    open(path);
    whenShown<VelaNote>([markup](VelaNote *n) {
        typeOn(n, markup);
        noteButton(n, "pushButton")->click();
    });
    m_reader->handleNoteMenu();
    QList<BookLocation> notes = stored(path, BookLocation::Note);
    QCOMPARE(notes.size(), 1);
    QCOMPARE(notes.first().text, markup);
    const int id = notes.first().id;

    m_reader->closeDoc();
    open(path);
    QCOMPARE(m_view->shownNotes, QList<int>{id});
    QString shown;
    // Starts as true so that the check below fails if the editor never opens.
    bool image = true;
    whenShown<VelaNote>([&](VelaNote *n) {
        auto *edit = n->findChild<VelaTextEdit *>(QStringLiteral("text"));
        shown = edit->QTextEdit::toPlainText();
        // Typed text comes out of toHtml() with its "<" escaped, so a literal "<img" there means a
        // real image was made.
        image = edit->toHtml().contains(QLatin1String("<img"));
        noteButton(n, "pushButton")->click();   // Edit
        // Saving without a change must give back the same text, which would fail if each save
        // escaped the markup once more.
        noteButton(n, "pushButton")->click();   // OK, unchanged
    });
    m_view->noteUnderPen = id;
    QTest::mouseClick(m_reader, Qt::LeftButton, Qt::NoModifier, m_reader->rect().center());
    QCOMPARE(shown, markup);
    QVERIFY(!image);
    notes = stored(path, BookLocation::Note);
    QCOMPARE(notes.size(), 1);
    QCOMPARE(notes.first().text, markup);
}

void TestReaderMarks::highlightMode()
{
    const QString path = book("/mnt/mmc0p2/books/lit.pdf");
    open(path);
    for (const QString &old : {QStringLiteral("old 1"), QStringLiteral("old 2")}) {
        BookLocation h;
        h.bookmark = old;
        m_reader->markModel()->addHighlight(h);
    }
    // The two old highlights have to be stored before highlight mode starts, so that the save at
    // the end has something to replace.
    m_reader->markModel()->commit();
    QCOMPARE(stored(path, BookLocation::Highlight).size(), 2);

    QWidget *bar = m_reader->findChild<QWidget *>(QStringLiteral("highlight"));
    QWidget *navigation = m_reader->findChild<QWidget *>(QStringLiteral("navigation"));
    QVERIFY(!bar->isVisible());
    m_reader->handleHighlightMenu();
    QVERIFY(m_reader->isHighlightMode());
    QVERIFY(bar->isVisible());
    QVERIFY(!navigation->isVisible());
    QVERIFY(!m_reader->findChild<QWidget *>(QStringLiteral("dictionary"))->isVisible());

    // The pen selects; the view's answer is the highlight under selection.
    m_view->selectAnswer = 1;
    m_view->calls.clear();
    // The events go to the reader, but the view expects its own coordinates. Starting from a point
    // in the view shows that the reader converts them.
    const QPoint at = m_view->mapTo(m_reader, QPoint(30, 40));
    QTest::mousePress(m_reader, Qt::LeftButton, Qt::NoModifier, at);
    // Built by hand so that it carries the left button as held down, the way a drag does.
    QMouseEvent move(QEvent::MouseMove, at + QPoint(5, 0), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_reader, &move);
    QTest::mouseRelease(m_reader, Qt::LeftButton, Qt::NoModifier, at + QPoint(9, 0));
    // One call for each step of the stroke: x is 30 at the press, 30 + 5 at the move and 30 + 9 at
    // the release.
    QCOMPARE(m_view->calls, (QStringList{"selectText 0 30,40", "selectText 1 35,40", "selectText 2 39,40"}));
    QCOMPARE(m_reader->highlightIndex(), 1);
    // Strokes turn no page.
    QWheelEvent wheel(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    wheel.setAccepted(false);
    QApplication::sendEvent(m_reader, &wheel);
    // The wheel event is accepted although it turns no page, so it is swallowed and not handed on.
    QVERIFY(wheel.isAccepted());
    QCOMPARE(m_view->count("nextScreen"), 0);

    // Index 1, still selected from the stroke, is now h2, so Delete leaves h1, h3 and h4.
    m_view->marks = {DocLocation{1, 0.1, QStringLiteral("h1"), QStringLiteral("one")},
                     DocLocation{2, 0.2, QStringLiteral("h2"), QStringLiteral("two")},
                     DocLocation{3, 0.3, QStringLiteral("h3"), QStringLiteral("three")},
                     DocLocation{4, 0.4, QStringLiteral("h4"), QStringLiteral("four")}};
    QTest::mouseClick(m_reader->findChild<QPushButton *>(QStringLiteral("deleteHighlight")), Qt::LeftButton);
    QCOMPARE(m_view->count("removeHighlight"), 1);
    // The selection is dropped along with the highlight; otherwise a second Delete would remove
    // h3, which has moved to index 1.
    QCOMPARE(m_reader->highlightIndex(), -1);
    // Nothing under selection: Delete does nothing.
    QTest::mouseClick(m_reader->findChild<QPushButton *>(QStringLiteral("deleteHighlight")), Qt::LeftButton);
    QCOMPARE(m_view->count("removeHighlight"), 1);

    // Back saves: the view's three replace the two stored.
    QSignalSpy saved(m_reader->markModel(), &VelaMarkModel::infoChanged);
    QVERIFY(sendKey(m_reader, Qt::Key_Back));
    QVERIFY(m_view->calls.contains("selectText 3 0,0"));
    QCOMPARE(saved.count(), 1);
    const QList<BookLocation> lit = stored(path, BookLocation::Highlight);
    QCOMPARE(lit.size(), 3);
    QStringList locations, texts;
    for (const BookLocation &h : lit) {
        locations << h.bookmark;
        texts << h.text;
        QCOMPARE(h.url, path);
    }
    QCOMPARE(locations, (QStringList{"h1", "h3", "h4"}));
    QCOMPARE(texts, (QStringList{"one", "three", "four"}));
    // The reader's own model must agree with what was saved, in the same order.
    QCOMPARE(m_reader->markModel()->highlightBookmarks(), locations);
    QVERIFY(!m_reader->isHighlightMode());
    QVERIFY(!bar->isVisible());
    QVERIFY(navigation->isVisible());
    // Focus has to return from the highlight bar to the reader, or later keys would not reach it.
    QCOMPARE(m_stack->focusWidget(), m_reader);
    // Back now leaves the reader as usual.
    QVERIFY(!sendKey(m_reader, Qt::Key_Back));
}

void TestReaderMarks::marksList()
{
    const QString path = book("/mnt/mmc0p2/books/listed.pdf");
    open(path);
    m_view->showPage(1);
    m_reader->handleBookmark();
    m_reader->handleMarkMenu();
    auto *list = qobject_cast<VelaLocBrowser *>(m_stack->top());
    QVERIFY(list);
    QCOMPARE(list->bookPath(), path);
    QCOMPARE(list->list()->model()->rowCount(), 1);
    // The list covers the reader, yet the reader goes on holding the book, and its handlers still
    // work when called below.
    QVERIFY(!m_reader->isActive());

    // A change to the book's annotations reaches the list.
    m_view->showPage(5);
    m_reader->handleBookmark();
    QCOMPARE(list->list()->model()->rowCount(), 2);

    // Choosing a row opens the book there.
    emit list->list()->locSelected(path, QStringLiteral("page=1"));
    QCOMPARE(m_stack->opened, QStringList{path + "#page=1"});

    // Back closes the list; the reader forgets it.
    QPointer<VelaLocBrowser> gone(list);
    list->backToMarkList();
    QVERIFY(!gone);
    QCOMPARE(m_stack->top(), m_reader);
    // Had the reader kept a pointer to the deleted list, this second call would run into it. A new
    // list must come up, with both bookmarks.
    m_reader->handleMarkMenu();
    QPointer<VelaLocBrowser> second = qobject_cast<VelaLocBrowser *>(m_stack->top());
    QVERIFY(second);
    QCOMPARE(second->list()->model()->rowCount(), 2);
    // Closing the book takes a list still up with it.
    m_reader->closeDoc();
    QVERIFY(!second);
    QCOMPARE(m_stack->top(), m_reader);
}

QTEST_MAIN(TestReaderMarks)
#include "tst_readermarks.moc"
