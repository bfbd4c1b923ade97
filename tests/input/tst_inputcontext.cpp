// The input-method switching context: the layer switch, the key maps,
// entering text by key number into the focus object, the choice of the
// default method, the "Select IM" menu and the answers without a method.
#include "input/velainputcontext.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

// The tests make their own VelaInputContext from a list of method names and ask it directly, so no
// window needs the real focus. The data functions hold call sequences with the expected end state.
// init() runs before each row, which matters for defaultMethod(): its rows choose the method
// through the environment and a settings file, and both outlive the row.
class TestInputContext : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void setFlag_data();
    void setFlag();
    void keyMaps_data();
    void keyMaps();
    void sendContent_data();
    void sendContent();
    void defaultMethod_data();
    void defaultMethod();
    void withoutSlaves();
    void menuSwitchesSlave();

private:
    QString trolltechFile() const { return settingsDir.filePath(QStringLiteral(".config/Trolltech.conf")); }
    QTemporaryDir settingsDir;
};

void TestInputContext::initTestCase()
{
    // The "Trolltech" settings are read from the user's home, here a
    // folder of the test's own, never the host's.
    qputenv("HOME", settingsDir.path().toLocal8Bit());
}

void TestInputContext::init()
{
    // A desktop session may set these itself, and a row of defaultMethod() leaves its own values
    // behind.
    qunsetenv("QT4_IM_MODULE");
    qunsetenv("QT_IM_MODULE");
    QFile::remove(trolltechFile());
}

void TestInputContext::setFlag_data()
{
    // The numbers go to setFlag() in list order and the layer is read once after the last. 0
    // toggles: from layer 0 it leads to 1, from 1, 2 or 3 back to 0.
    QTest::addColumn<QList<int>>("flags");
    QTest::addColumn<int>("layer");
    QTest::newRow("new") << QList<int>{} << 0;
    QTest::newRow("0: shift") << QList<int>{0} << 1;
    QTest::newRow("0 twice: back") << QList<int>{0, 0} << 0;
    QTest::newRow("1: digits") << QList<int>{1} << 2;
    QTest::newRow("2: symbols") << QList<int>{2} << 3;
    QTest::newRow("0 from digits") << QList<int>{1, 0} << 0;
    QTest::newRow("0 from symbols") << QList<int>{2, 0} << 0;
    // 2 leads to layer 3 first, then 7 to layer 1, the same result that -1 gives on a new context.
    QTest::newRow("other: capitals") << QList<int>{2, 7} << 1;
    QTest::newRow("negative: capitals") << QList<int>{-1} << 1;
}

void TestInputContext::setFlag()
{
    QFETCH(QList<int>, flags);
    QFETCH(int, layer);
    VelaInputContext ic(QStringList(), nullptr);
    for (int f : flags)
        ic.setFlag(f);
    QCOMPARE(ic.layer(), layer);
}

void TestInputContext::keyMaps_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("alphabet");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("symbol");
    QTest::newRow("0") << 0 << "" << "" << "";
    // Keys 1 to 10 are the top letter row, and the digit is the key number less one: 1 gives 0, 10
    // gives 9. From 11 on, the number and symbol maps agree in the rows tested.
    QTest::newRow("1") << 1 << "q" << "0" << "~";
    QTest::newRow("2") << 2 << "w" << "1" << "`";
    QTest::newRow("10") << 10 << "p" << "9" << ")";
    QTest::newRow("11") << 11 << "a" << "?" << "?";
    QTest::newRow("15") << 15 << "g" << "\"" << "\"";
    QTest::newRow("19") << 19 << "l" << "\\" << "\\";
    QTest::newRow("20") << 20 << "z" << "_" << "_";
    QTest::newRow("26") << 26 << "m" << "]" << "]";
    QTest::newRow("27") << 27 << "/" << "/" << "/";
    // This is a name for the key, not text to enter: sendContent() turns 28 into a deletion.
    QTest::newRow("28") << 28 << "backspace" << "backspace" << "backspace";
    QTest::newRow("29") << 29 << "@" << "@" << "@";
    QTest::newRow("31") << 31 << " " << " " << " ";
    QTest::newRow("33") << 33 << ":" << ":" << ":";
    QTest::newRow("34") << 34 << "" << "" << "";
}

void TestInputContext::keyMaps()
{
    QFETCH(int, key);
    QFETCH(QString, alphabet);
    QFETCH(QString, number);
    QFETCH(QString, symbol);
    VelaInputContext ic(QStringList(), nullptr);
    QCOMPARE(ic.toAlphabet(key), alphabet);
    QCOMPARE(ic.toNumber(key), number);
    QCOMPARE(ic.toSymbol(key), symbol);
}

void TestInputContext::sendContent_data()
{
    // The edit starts as "ab " with the cursor at its end, so keys 1, 2 and 31 give "ab qw " in
    // three commits.
    QTest::addColumn<QList<int>>("flags");
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("commits");   // input-method events received
    QTest::newRow("small letters") << QList<int>{} << QList<int>{1, 2, 31} << "ab qw " << 3;
    QTest::newRow("capitals") << QList<int>{0} << QList<int>{1, 11} << "ab QA" << 2;
    QTest::newRow("digits") << QList<int>{1} << QList<int>{1, 10} << "ab 09" << 2;
    QTest::newRow("symbols") << QList<int>{2} << QList<int>{1, 20} << "ab ~_" << 2;
    // The trailing space goes, but no input-method event is counted, so the deletion reaches the
    // edit by another way than a commit.
    QTest::newRow("28 deletes in every layer") << QList<int>{} << QList<int>{28} << "ab" << 0;
    QTest::newRow("28 deletes in digits") << QList<int>{1} << QList<int>{28, 28} << "a" << 0;
    QTest::newRow("28 deletes in capitals") << QList<int>{0} << QList<int>{28} << "ab" << 0;
    // An event is still sent, with an empty commit string: the count is 1 and the text stays.
    QTest::newRow("0 commits nothing") << QList<int>{} << QList<int>{0} << "ab " << 1;
    QTest::newRow("34 commits nothing") << QList<int>{} << QList<int>{34} << "ab " << 1;
}

namespace {
class CommitCounter : public QObject
{
public:
    int commits = 0;
    QStringList texts;

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::InputMethod) {
            ++commits;
            texts.append(static_cast<QInputMethodEvent *>(e)->commitString());
        }
        // Letting the event through matters: returning true would swallow it and the edit would
        // keep its first text.
        return false;
    }
};
} // namespace

void TestInputContext::sendContent()
{
    QFETCH(QList<int>, flags);
    QFETCH(QList<int>, keys);
    QFETCH(QString, text);
    QFETCH(int, commits);
    QLineEdit edit(QStringLiteral("ab "));
    CommitCounter counter;
    edit.installEventFilter(&counter);
    // Declared after the edit, the context is destroyed before it, so the edit outlives the object
    // that points to it.
    VelaInputContext ic(QStringList(), nullptr);
    ic.setFocusObject(&edit);
    QCOMPARE(ic.focusWidget(), &edit);
    for (int f : flags)
        ic.setFlag(f);
    for (int k : keys)
        ic.sendContent(k);
    QCOMPARE(edit.text(), text);
    QCOMPARE(counter.commits, commits);
    if (keys == QList<int>{0} || keys == QList<int>{34})
        QCOMPARE(counter.texts, QStringList{QString()});
    // Without a focus object nothing is sent anywhere.
    ic.widgetDestroyed(&edit);
    // The edit is still alive here; what is checked is that the context gives up its pointer when
    // told of the destruction.
    QVERIFY(!ic.focusWidget());
}

void TestInputContext::defaultMethod_data()
{
    QTest::addColumn<QString>("qt4");
    QTest::addColumn<QString>("qt");
    QTest::addColumn<QString>("trolltech");   // empty: no settings file
    // An index into the filtered list a, b, c, so 2 means c. Where several sources are set, the
    // first names another method than the next, so the index shows which one won.
    QTest::addColumn<int>("current");
    QTest::newRow("QT4_IM_MODULE first") << "c" << "b" << "b" << 2;
    QTest::newRow("then QT_IM_MODULE") << "" << "b" << "c" << 1;
    QTest::newRow("then the Trolltech setting") << "" << "" << "c" << 2;
    QTest::newRow("default xim, not offered") << "" << "" << "" << 0;
    QTest::newRow("unknown method") << "nosuch" << "" << "" << 0;
}

void TestInputContext::defaultMethod()
{
    QFETCH(QString, qt4);
    QFETCH(QString, qt);
    QFETCH(QString, trolltech);
    QFETCH(int, current);
    if (!qt4.isEmpty())
        qputenv("QT4_IM_MODULE", qt4.toLocal8Bit());
    if (!qt.isEmpty())
        qputenv("QT_IM_MODULE", qt.toLocal8Bit());
    // The end of this block destroys the QSettings object, which writes the file before the
    // context below is made.
    if (!trolltech.isEmpty()) {
        QSettings s(trolltechFile(), QSettings::IniFormat);
        s.setValue(QStringLiteral("Qt/DefaultInputMethod"), trolltech);
    }
    // IMSW-multi is dropped, which moves b from index 2 to index 1; the current index must count
    // after that.
    VelaInputContext ic(QStringList{QStringLiteral("a"), QStringLiteral("IMSW-multi"), QStringLiteral("b"),
                                    QStringLiteral("c")},
                        nullptr);
    QCOMPARE(ic.keys(), (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    QCOMPARE(ic.current(), current);
    const QList<QAction *> acts = ic.menu()->actions();
    QCOMPARE(acts.size(), 3);
    for (int i = 0; i < acts.size(); ++i) {
        QCOMPARE(acts.at(i)->text(), ic.keys().at(i));
        QCOMPARE(acts.at(i)->data().toString(), ic.keys().at(i));
        QVERIFY(acts.at(i)->isCheckable());
        QCOMPARE(acts.at(i)->isChecked(), i == current);
    }
}

void TestInputContext::withoutSlaves()
{
    VelaInputContext ic(QStringList{QStringLiteral("imsw-multi"), QStringLiteral("xIMSWy")}, nullptr);
    QVERIFY(ic.keys().isEmpty());
    // current() is 0 even with an empty list, so it is no proof that keys() has an entry at that
    // index.
    QCOMPARE(ic.current(), 0);
    QVERIFY(!ic.slave());
    QCOMPARE(ic.identifierName(), QString(""));
    // QString compares null and empty as equal, so the comparison above cannot tell them apart.
    QVERIFY(!ic.identifierName().isNull());
    QCOMPARE(ic.language(), QString(""));
    QVERIFY(!ic.isComposing());
    QEvent e(QEvent::KeyPress);
    QVERIFY(!ic.filterEvent(&e));
    // These calls have no result to compare; the test passes if they return with no slave to
    // forward to.
    ic.reset();
    ic.update();
    ic.mouseHandler(0, nullptr);
    QCOMPARE(ic.menu()->title(), QStringLiteral("Select IM"));
    const QList<QAction *> acts = ic.actions();
    QCOMPARE(acts.size(), 2);
    QVERIFY(acts.at(0)->isSeparator());
    QCOMPARE(acts.at(1), ic.menu()->menuAction());
}

void TestInputContext::menuSwitchesSlave()
{
    // A method the platform cannot make leaves no slave; a real one is made
    // on first choice, as a child of the context, and gets the focus.
    VelaInputContext ic(QStringList{QStringLiteral("nosuch"), QStringLiteral("compose")}, nullptr);
    QCOMPARE(ic.current(), 0);
    QVERIFY(!ic.slave());
    QLineEdit edit;
    ic.setFocusObject(&edit);
    ic.menu()->actions().at(1)->trigger();
    QCOMPARE(ic.current(), 1);
    if (!ic.slave())
        QSKIP("no compose input method on this machine");
    QCOMPARE(ic.slave()->parent(), &ic);
    QCOMPARE(ic.identifierName(), QStringLiteral("compose"));
    QVERIFY(ic.menu()->actions().at(1)->isChecked());
    // Kept to show that going to another method and back reuses the object instead of making a
    // second one.
    QPlatformInputContext *made = ic.slave();
    ic.menu()->actions().at(0)->trigger();
    QCOMPARE(ic.current(), 0);
    ic.menu()->actions().at(1)->trigger();
    QCOMPARE(ic.slave(), made);
}

QTEST_MAIN(TestInputContext)
#include "tst_inputcontext.moc"
