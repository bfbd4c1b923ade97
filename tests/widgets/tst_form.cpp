// The form framework: flags, bars, deferred close, the destructor leaving
// the stack, and the placeholder form.
#include "widgets/veladummyform.h"
#include "widgets/velaform.h"
#include "widgets/velaformmanager.h"
#include "widgets/velatitlebar.h"

#include <QImage>
#include <QPointer>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A manager that records what forms ask of it.
class RecordingManager : public VelaFormManager
{
public:
    // Both bars are children of the manager and go with it.
    RecordingManager()
    {
        title = new VelaTitleBar(this);
        menu = new QWidget(this);
    }
    QWidget *menuBar() override { return menu; }
    VelaTitleBar *titleBar() override { return title; }
    // The form is told its manager but not given a parent, so a form with KeepFlag stays the
    // test's to delete.
    void pushForm(VelaForm *form) override
    {
        calls << "push";
        form->setFormManager(this);
        stack << form;
    }
    // A null form means the top of the stack. The call is logged before any check, so "pop" counts
    // requests, including those that find nothing to remove. The form is detached before its
    // deletion is scheduled, so its destructor no longer finds a manager to ask for a second pop.
    // Forms with KeepFlag are only detached.
    void popForm(VelaForm *form) override
    {
        calls << "pop";
        if (!form && !stack.isEmpty())
            form = stack.last();
        if (!form || !stack.removeOne(form))
            return;
        form->setFormManager(nullptr);
        if (!(form->formFlags() & VelaForm::KeepFlag))
            form->deleteLater();
    }
    // Logs the request and leaves the stack as it is.
    void clearForms() override { calls << "clear"; }
    void updateTitleIcon(const QString &name) override { calls << "icon:" + name; }
    void updateTitle(const QString &t) override { calls << "title:" + t; }
    void openUrl(const QString &url, const QString &bookmark) override
    {
        calls << "open:" + url + "|" + bookmark;
    }
    void home() override { calls << "home"; }

    QStringList calls;
    QList<VelaForm *> stack;
    VelaTitleBar *title;
    QWidget *menu;
};

// A source of signals with one and two strings, for the connections made by name in
// managerSlotsDispatch().
class Opener : public QObject
{
    Q_OBJECT
signals:
    void bookSelected(QString, QString);
    void picked(QString);
};

} // namespace

// The tests push forms on a RecordingManager and read back its stack and its log of calls. A form
// reaches the manager through the pointer that pushForm() sets and popForm() clears, and this
// pointer decides whether closing or deleting the form still has an effect. closeForm() acts later
// from the event loop, so tests that use it have to let events run before they look.
class TestForm : public QObject
{
    Q_OBJECT

private slots:
    void flags();
    void maximize();
    void withoutManagerNothingHappens();
    void closeFormIsDeferred();
    void closeFormTwice();
    void destructorLeavesStack();
    void managerSlotsDispatch();
    void dummyForm_data();
    void dummyForm();
};

void TestForm::flags()
{
    VelaForm form;
    QCOMPARE(form.formFlags(), 0);
    QVERIFY(!form.formManager());
    form.setFormFlag(VelaForm::KeepFlag, true);
    QCOMPARE(form.formFlags(), 1);
    // Flags are bit masks and one call may change several: 1 with 6 set is 7, without 2 it is 5,
    // and without 5 it is 0.
    form.setFormFlag(6, true);
    form.setFormFlag(2, false);
    QCOMPARE(form.formFlags(), 5);
    form.setFormFlag(5, false);
    QCOMPARE(form.formFlags(), 0);
}

void TestForm::maximize()
{
    RecordingManager m;
    m.show();
    auto *form = new VelaForm;
    form->setFormFlag(VelaForm::KeepFlag, true);
    m.pushForm(form);
    form->maximizeForm();
    // isHidden() tells whether the bar itself was hidden, whatever the state of its parent.
    QVERIFY(m.title->isHidden());
    QVERIFY(m.menu->isHidden());
    form->maximizeForm(false);
    QVERIFY(!m.title->isHidden());
    QVERIFY(!m.menu->isHidden());
    m.popForm(form);
    delete form;
}

void TestForm::withoutManagerNothingHappens()
{
    VelaForm form;
    form.maximizeForm();
    form.closeSelf();
    form.closeForm();
    // Gives a deferred close the chance to run; without a manager it must find nothing to do.
    QTest::qWait(10);
    QVERIFY(!form.formManager());
}

void TestForm::closeFormIsDeferred()
{
    RecordingManager m;
    auto *form = new VelaForm;
    m.pushForm(form);
    QPointer<VelaForm> guard(form);
    form->closeForm();
    QCOMPARE(m.stack.size(), 1);   // not yet
    // Two steps, both from the event loop: the deferred close pops the form, and then the deletion
    // scheduled by popForm() runs and clears the guard.
    QTRY_VERIFY(m.stack.isEmpty());
    QTRY_VERIFY(guard.isNull());   // not kept: deleted
}

void TestForm::closeFormTwice()
{
    RecordingManager m;
    auto *kept = new VelaForm;
    // Kept, so the form outlives the pop and its manager can still be checked afterwards.
    kept->setFormFlag(VelaForm::KeepFlag, true);
    m.pushForm(kept);
    kept->closeForm();
    kept->closeForm();
    QTest::qWait(20);
    // The second call found the form detached and did nothing.
    QCOMPARE(m.calls.count("pop"), 1);
    QVERIFY(!kept->formManager());
    delete kept;

    // Without KeepFlag the first close also gets the form deleted, so the second one must neither
    // reach a deleted form nor add a pop: the count goes from 1 to 2.
    auto *plain = new VelaForm;
    m.pushForm(plain);
    plain->closeForm();
    plain->closeForm();
    QTest::qWait(20);
    QCOMPARE(m.calls.count("pop"), 2);
}

void TestForm::destructorLeavesStack()
{
    RecordingManager m;
    auto *a = new VelaForm;
    auto *b = new VelaForm;
    // With KeepFlag, the popForm() call made from the destructor doesn't schedule a deletion for a
    // form that is already being destroyed.
    a->setFormFlag(VelaForm::KeepFlag, true);
    b->setFormFlag(VelaForm::KeepFlag, true);
    m.pushForm(a);
    m.pushForm(b);
    delete b;
    QCOMPARE(m.stack, QList<VelaForm *>{a});
    QCOMPARE(m.calls.last(), QStringLiteral("pop"));
    m.popForm(a);
    const int pops = m.calls.count("pop");
    delete a;   // detached: no second pop
    QCOMPARE(m.calls.count("pop"), pops);
}

void TestForm::managerSlotsDispatch()
{
    RecordingManager m;
    Opener o;
    // Connections by name are matched at run time and merely return false on a mismatch, hence the
    // checks.
    QVERIFY(connect(&o, SIGNAL(bookSelected(QString,QString)), &m, SLOT(openUrl(QString,QString))));
    QVERIFY(connect(&o, SIGNAL(picked(QString)), &m, SLOT(openUrl(QString))));
    QVERIFY(connect(&o, SIGNAL(picked(QString)), &m, SLOT(updateTitle(QString))));
    QVERIFY(connect(&o, SIGNAL(picked(QString)), &m, SLOT(updateTitleIcon(QString))));
    emit o.bookSelected("/b/a.epub", "pos=3");
    // Slots run in the order in which they were connected, which fixes the order in the list
    // below. The slot with one string ends up in the same override with an empty bookmark.
    emit o.picked("/b/c.txt");
    QCOMPARE(m.calls, QStringList({"open:/b/a.epub|pos=3", "open:/b/c.txt|", "title:/b/c.txt", "icon:/b/c.txt"}));
    // The recording class has no meta-object of its own: the slot is found by name in the base
    // class and reaches the override as a virtual call.
    QVERIFY(QMetaObject::invokeMethod(&m, "home"));
    QCOMPARE(m.calls.last(), QStringLiteral("home"));
}

void TestForm::dummyForm_data()
{
    QTest::addColumn<int>("pictureWidth");
    QTest::addColumn<int>("formWidth");
    QTest::newRow("narrow picture centred") << 200 << 600;
    QTest::newRow("wide picture cut on both sides") << 800 << 600;
    // (600 - 201) / 2 is 199 in whole numbers, so the picture covers columns 199 to 399.
    QTest::newRow("odd difference") << 201 << 600;
}

void TestForm::dummyForm()
{
    QFETCH(int, pictureWidth);
    QFETCH(int, formWidth);
    QTemporaryDir dir;
    // A black picture with a white column at its left edge and its centre.
    QImage pic(pictureWidth, 50, QImage::Format_RGB32);
    pic.fill(Qt::black);
    const QString path = dir.filePath("pic.png");
    QVERIFY(pic.save(path));

    RecordingManager m;
    auto *form = new VelaDummyForm(path, "Daily", nullptr);
    form->resize(formWidth, 300);
    m.pushForm(form);
    // Has to follow pushForm(), since the title goes to the manager set there.
    form->activateForm();
    QCOMPARE(m.calls.last(), QStringLiteral("title:Daily"));

    const QImage shot = form->grab().toImage();
    // Negative for a picture wider than the form: (600 - 800) / 2 = -100, so its first 100 columns
    // fall off the left side and every column of the form is covered.
    const int x = (formWidth - pictureWidth) / 2;
    // Black exactly where the picture lies, white elsewhere and below it.
    for (int col : {0, formWidth / 2, formWidth - 1}) {
        // With a picture 200 wide, x is 200 and of the columns 0, 300 and 599 just 300 is inside.
        // Row 10 lies within the picture's 50 rows, row 100 below them.
        const bool inside = col >= x && col < x + pictureWidth;
        QCOMPARE(QColor(shot.pixel(col, 10)) == QColor(Qt::black), inside);
        QCOMPARE(QColor(shot.pixel(col, 100)), QColor(Qt::white));
    }
    // The edge can be looked at just when it lies inside the form; with x = -100 these pixels
    // would be outside the shot.
    if (x > 0) {
        QCOMPARE(QColor(shot.pixel(x - 1, 0)), QColor(Qt::white));
        QCOMPARE(QColor(shot.pixel(x, 0)), QColor(Qt::black));
    }
    // Not kept, so the pop schedules the form's deletion and no delete follows.
    m.popForm(form);

    // A picture that cannot be loaded paints white only.
    VelaDummyForm blank(dir.filePath("missing.png"), "x");
    blank.resize(100, 100);
    QVERIFY(blank.picture()->isNull());
    QCOMPARE(QColor(blank.grab().toImage().pixel(50, 50)), QColor(Qt::white));
}

QTEST_MAIN(TestForm)
#include "tst_form.moc"
