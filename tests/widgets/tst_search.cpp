// The text-entry dialog: the three input modes with their checks (file
// names checked after trimming), OK, Cancel and the closing keys, the
// engine keys of the Pinyin, Stroke and Zhuyin modes, chosen words with
// follow-on phrases, handwriting results and the handwriting refresh.
#include "keyboardcheck.h"
#include "kitfixture.h"

#include "drivers/velascreen.h"
#include "input/hwr/velahwrpanel.h"
#include "input/velakeyboard.h"
#include "input/velatextedit.h"
#include "input/velawordsdisplayer.h"
#include "widgets/velainfodialog.h"
#include "input/xt9/xt9pinyinengine.h"
#include "widgets/velasearch.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

Q_DECLARE_METATYPE(QVector<QString>)

class TestSearch : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void form();
    void fileNameChecks_data();
    void fileNameChecks();
    void emptyEntry_data();
    void emptyEntry();
    void cancelAndClosingKeys_data();
    void cancelAndClosingKeys();

    void pinyinKeys();
    void zhuyinSpace();
    void zhuyinInStep();
    void strokeKeys();
    void plainModeTypesEverything();
    void chosenWordAndPhrases();
    void handwritingRefreshNudges();
    void deletedWhileShownAfterHandwriting();

private:
    VelaKeyboard *keyboard() const { return dialog->findChild<VelaKeyboard *>(QStringLiteral("keyboardWidget")); }
    VelaTextEdit *text() const { return dialog->findChild<VelaTextEdit *>(QStringLiteral("text")); }
    VelaWordsDisplayer *words() const { return dialog->findChild<VelaWordsDisplayer *>(QStringLiteral("wordsContainer")); }
    void key(int code, const QString &label) { emit keyboard()->keyPressed(code, label); }
    // Presses OK with the dialog running; returns the prompt's text and parent.
    QString pressOk(QWidget **promptParent = nullptr, bool *stillOpen = nullptr);

    KitRoot kit;
    QTemporaryDir dbDir;
    QWidget *screen = nullptr;
    VelaSearch *dialog = nullptr;
};

void TestSearch::initTestCase()
{
    qRegisterMetaType<QVector<QString>>();
    // The phrase database: the engine uses the connection named "penlore"
    // when one exists.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("penlore"));
    db.setDatabaseName(dbDir.filePath(QStringLiteral("penlore.db")));
    QVERIFY(db.open());
    QSqlQuery q(db);
    QVERIFY(q.exec(QStringLiteral("CREATE TABLE cn_phrases (prefix TEXT, phrase TEXT, use_count INTEGER)")));
    for (int i = 0; i < 12; ++i) {
        q.prepare(QStringLiteral("INSERT INTO cn_phrases VALUES (:p, :f, :c)"));
        q.bindValue(QStringLiteral(":p"), QStringLiteral("\u56fd"));
        q.bindValue(QStringLiteral(":f"), QStringLiteral("p%1").arg(i));
        q.bindValue(QStringLiteral(":c"), i);
        QVERIFY(q.exec());
    }
}

void TestSearch::init()
{
    screen = new QWidget;
    screen->resize(600, 800);
    dialog = new VelaSearch(screen);
}

void TestSearch::cleanup()
{
    delete screen;
}

QString TestSearch::pressOk(QWidget **promptParent, bool *stillOpen)
{
    QString prompt;
    QPointer<QObject> promptCatcher = whenShown<VelaInfoDialog>([&prompt, promptParent](VelaInfoDialog *p) {
        prompt = p->text();
        if (promptParent)
            *promptParent = p->parentWidget();
        p->accept();
    });
    whenShown<VelaSearch>([stillOpen](VelaSearch *d) {
        QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("okButton")), Qt::LeftButton);
        if (stillOpen)
            *stillOpen = d->isVisible();
        if (d->isVisible())
            d->reject();
    });
    dialog->exec();
    qApp->processEvents();
    // No prompt came: its catcher must not wait for the next test's.
    delete promptCatcher.data();
    return prompt;
}

void TestSearch::form()
{
    QCOMPARE(dialog->windowFlags() & Qt::WindowType_Mask, Qt::SplashScreen);
    QCOMPARE(dialog->objectName(), QStringLiteral("VelaSearch"));
    QCOMPARE(dialog->maximumHeight(), 450);
    QCOMPARE(dialog->inputMode(), 2);
    QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("title"))->text(), QStringLiteral("Keyword"));
    // Plain keys at start: no candidate row; the input area gets what the
    // keyboard leaves of the maximum height, the keyboard the height at
    // which its keys show whole.
    QVERIFY(!words()->isVisibleTo(dialog));
    QVERIFY(!dialog->activeEngine());
    const int k = keyboard()->wholeKeysHeight();
    QCOMPARE(dialog->findChild<QWidget *>(QStringLiteral("textInputWidget"))->maximumHeight(), 450 - k);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    QString why;
    QVERIFY2(keysWhole(keyboard(), &why), qPrintable(why));
    QVERIFY(!keyboard()->isEnterHidden());
    dialog->setInputMode(VelaSearch::FileName);
    QVERIFY(keyboard()->isEnterHidden());
    dialog->setTitle(QStringLiteral("Rename:"));
    QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("title"))->text(), QStringLiteral("Rename:"));
    dialog->setText(QStringLiteral("report"));
    QCOMPARE(text()->toPlainText(), QStringLiteral("report"));
    QCOMPARE(text()->textCursor().position(), 6);
}

void TestSearch::fileNameChecks_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("prompt");   // empty: accepted
    QTest::addColumn<QString>("result");
    const QString forbidden = QStringLiteral("The filename cannot contain: \n \\ / : * ? \" < > | ");
    const QString dot = QStringLiteral("The \".\" cannot in first of filename !");
    const QString empty = QStringLiteral("No word to rename.");
    QTest::newRow("slash") << "a/b" << forbidden << "";
    QTest::newRow("backslash") << "a\\b" << forbidden << "";
    QTest::newRow("colon") << "c:" << forbidden << "";
    QTest::newRow("star") << "*" << forbidden << "";
    QTest::newRow("question mark") << "why?" << forbidden << "";
    QTest::newRow("quote") << "say \"hi\"" << forbidden << "";
    QTest::newRow("angle") << "<x>" << forbidden << "";
    QTest::newRow("bar") << "a|b" << forbidden << "";
    QTest::newRow("NUL") << QStringLiteral("a") + QChar(0) + QStringLiteral("b") << forbidden << "";
    QTest::newRow("leading dot") << ".hidden" << dot << "";
    QTest::newRow("dot") << "." << dot << "";
    QTest::newRow("dot dot") << ".." << dot << "";
    QTest::newRow("dot dot after blanks") << "  .. " << dot << "";
    QTest::newRow("empty") << "" << empty << "";
    QTest::newRow("blanks only") << "   " << empty << "";
    QTest::newRow("plain name") << "My notes" << "" << "My notes";
    QTest::newRow("blanks trimmed") << "  My notes  " << "" << "My notes";
    QTest::newRow("dot inside") << "a.b.c" << "" << "a.b.c";
}

void TestSearch::fileNameChecks()
{
    QFETCH(QString, name);
    QFETCH(QString, prompt);
    QFETCH(QString, result);
    dialog->setInputMode(VelaSearch::FileName);
    dialog->setText(name);
    QSignalSpy ok(dialog, &VelaSearch::okPressed);
    QWidget *promptParent = nullptr;
    bool stillOpen = false;
    QCOMPARE(pressOk(&promptParent, &stillOpen), prompt);
    if (prompt.isEmpty()) {
        QVERIFY(!stillOpen);
        QCOMPARE(ok.count(), 1);
        QCOMPARE(ok.at(0).at(0).toString(), result);
        QCOMPARE(text()->toPlainText(), QString());   // cleared
    } else {
        QVERIFY(stillOpen);
        QCOMPARE(ok.count(), 0);
        QCOMPARE(text()->toPlainText(), name);   // kept for correcting
        // The rule prompts sit on the dialog, the empty-name one on its screen.
        QCOMPARE(promptParent, prompt == QLatin1String("No word to rename.") ? screen : static_cast<QWidget *>(dialog));
    }
}

void TestSearch::emptyEntry_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("prompt");
    QTest::addColumn<bool>("emitted");
    QTest::newRow("keyword, empty") << 2 << "" << "No keyword to search." << false;
    QTest::newRow("keyword, text") << 2 << "dragon" << "" << true;
    QTest::newRow("keyword, blank kept") << 2 << " " << "" << true;
    QTest::newRow("plain text, empty") << 1 << "" << "" << true;
    QTest::newRow("other mode, empty") << 7 << "" << "No keyword to search." << false;
}

void TestSearch::emptyEntry()
{
    QFETCH(int, mode);
    QFETCH(QString, entry);
    QFETCH(QString, prompt);
    QFETCH(bool, emitted);
    dialog->setInputMode(mode);
    dialog->setText(entry);
    QSignalSpy ok(dialog, &VelaSearch::okPressed);
    QSignalSpy cancel(dialog, &VelaSearch::cancelPressed);
    QWidget *promptParent = nullptr;
    QCOMPARE(pressOk(&promptParent), prompt);
    QCOMPARE(ok.count(), emitted ? 1 : 0);
    if (emitted)
        QCOMPARE(ok.at(0).at(0).toString(), entry);
    else
        QCOMPARE(promptParent, screen);
    QCOMPARE(cancel.count(), 0);
}

void TestSearch::cancelAndClosingKeys_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("cancelSignal");
    QTest::newRow("cancel button") << "cancel" << true;
    QTest::newRow("back") << "back" << false;
    QTest::newRow("search key") << "search" << false;
    QTest::newRow("back on the handwriting panel") << "panel" << false;
}

void TestSearch::cancelAndClosingKeys()
{
    QFETCH(QString, how);
    QFETCH(bool, cancelSignal);
    dialog->setText(QStringLiteral("abc"));
    QSignalSpy ok(dialog, &VelaSearch::okPressed);
    QSignalSpy cancel(dialog, &VelaSearch::cancelPressed);
    bool openAfterOtherKeys = false;
    whenShown<VelaSearch>([how, &openAfterOtherKeys](VelaSearch *d) {
        // Escape and Enter do not close it.
        QTest::keyClick(d, Qt::Key_Escape);
        QTest::keyClick(d, Qt::Key_Enter);
        openAfterOtherKeys = d->isVisible();
        if (how == QLatin1String("cancel"))
            QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("cancelButton")), Qt::LeftButton);
        else if (how == QLatin1String("back"))
            QTest::keyClick(d, Qt::Key_Back);
        else if (how == QLatin1String("search"))
            QTest::keyClick(d, Qt::Key_Search);
        else
            QTest::keyClick(d->findChild<VelaKeyboard *>()->hwrPanel(), Qt::Key_Back);
    });
    QCOMPARE(dialog->exec(), int(QDialog::Rejected));
    QVERIFY(openAfterOtherKeys);
    QCOMPARE(ok.count(), 0);
    QCOMPARE(cancel.count(), cancelSignal ? 1 : 0);
    if (cancelSignal)
        QCOMPARE(text()->toPlainText(), QString());
}

void TestSearch::pinyinKeys()
{
    QSignalSpy predict(dialog, &VelaSearch::xT9Predict);
    defaultUpdateMode = 4;
    oneShotUpdateMode = -2;
    emit keyboard()->modeSwitched(1);
    // Automatic updates again, and one full-quality update next.
    QCOMPARE(defaultUpdateMode, -2);
    QCOMPARE(oneShotUpdateMode, 0);
    QVERIFY(dialog->activeEngine());
    QVERIFY(words()->isVisibleTo(dialog));
    QCOMPARE(text()->state(), int(VelaTextEdit::STATE_REPLACE));
    predict.clear();

    key(Qt::Key_B, QStringLiteral("b"));
    QCOMPARE(predict.count(), 1);
    QVERIFY(!predict.at(0).at(0).value<QVector<QString>>().isEmpty());   // candidates shown
    QCOMPARE(text()->mReplaceText, QStringLiteral("b"));
    QCOMPARE(text()->toPlainText(), QString());   // nothing committed yet

    // Not an engine key: typed, the engine reset, the candidates emptied.
    key(Qt::Key_1, QStringLiteral("1"));
    QCOMPARE(predict.count(), 2);
    QVERIFY(predict.at(1).at(0).value<QVector<QString>>().isEmpty());
    QCOMPARE(text()->toPlainText(), QStringLiteral("1"));
    QCOMPARE(text()->mReplaceText, QString());

    // Backspace with a composition asks the engine again.
    key(Qt::Key_C, QStringLiteral("c"));
    key(Qt::Key_Backspace, QString());
    QCOMPARE(text()->mReplaceText, QString());
    QCOMPARE(predict.last().at(0).value<QVector<QString>>(), QVector<QString>());

    // Back to plain keys: no engine, no candidate row.
    emit keyboard()->modeSwitched(0);
    QVERIFY(!dialog->activeEngine());
    QVERIFY(!words()->isVisibleTo(dialog));
}

void TestSearch::zhuyinSpace()
{
    QSignalSpy predict(dialog, &VelaSearch::xT9Predict);
    QSignalSpy symbol(dialog, &VelaSearch::sendSymbol);
    emit keyboard()->modeSwitched(3);
    predict.clear();
    // No composition: a space is an ordinary key.
    key(Qt::Key_Space, QStringLiteral(" "));
    QCOMPARE(symbol.count(), 1);
    QVERIFY(predict.last().at(0).value<QVector<QString>>().isEmpty());
    // With a composition it goes to the engine.
    key(0x01, QStringLiteral("\u310b"));
    key(0x01, QStringLiteral("\u3127"));
    QCOMPARE(text()->mReplaceText, QStringLiteral("\u310b\u3127"));
    key(Qt::Key_Space, QStringLiteral(" "));
    QCOMPARE(symbol.count(), 1);
    QCOMPARE(text()->mReplaceText, QStringLiteral("\u310b\u3127 "));
    QVERIFY(!predict.last().at(0).value<QVector<QString>>().isEmpty());
}

// The composition shown is the engine's spelling: the second tone takes the
// first one's place, and Backspace keeps them in step.
void TestSearch::zhuyinInStep()
{
    QSignalSpy predict(dialog, &VelaSearch::xT9Predict);
    emit keyboard()->modeSwitched(3);
    for (const char16_t c : {u'\u310b', u'\u3127', u'\u02c7', u'\u310f', u'\u3120', u'\u02cb'})
        key(0x01, QString(QChar(c)));
    QCOMPARE(text()->mReplaceText, QStringLiteral("\u310b\u3127\u02cb"));
    QCOMPARE(XT9PinyinEngine::spelling(), text()->mReplaceText);
    key(Qt::Key_Backspace, QString());
    QCOMPARE(text()->mReplaceText, QStringLiteral("\u310b\u3127"));
    QCOMPARE(XT9PinyinEngine::spelling(), text()->mReplaceText);
    QVERIFY(!predict.last().at(0).value<QVector<QString>>().isEmpty());
    key(Qt::Key_Backspace, QString());
    QCOMPARE(text()->mReplaceText, QStringLiteral("\u310b"));
    QCOMPARE(XT9PinyinEngine::spelling(), text()->mReplaceText);
    QVERIFY(!predict.last().at(0).value<QVector<QString>>().isEmpty());
}

void TestSearch::strokeKeys()
{
    QSignalSpy symbol(dialog, &VelaSearch::sendSymbol);
    emit keyboard()->modeSwitched(2);
    key(Qt::Key_Question, QStringLiteral("\uff1f"));
    QCOMPARE(symbol.count(), 0);
    QCOMPARE(text()->mReplaceText, QStringLiteral("\uff1f"));
    key(Qt::Key_Question, QStringLiteral("?"));
    QCOMPARE(symbol.count(), 1);
    QCOMPARE(text()->toPlainText(), QStringLiteral("?"));
}

void TestSearch::plainModeTypesEverything()
{
    QSignalSpy predict(dialog, &VelaSearch::xT9Predict);
    key(Qt::Key_H, QStringLiteral("h"));
    key(Qt::Key_I, QStringLiteral("i"));
    key(Qt::Key_Space, QStringLiteral(" "));
    key(Qt::Key_X, QStringLiteral("x"));
    key(Qt::Key_Backspace, QString());
    QCOMPARE(text()->toPlainText(), QStringLiteral("hi "));
    QCOMPARE(predict.count(), 0);

    // The on-screen keyboard's own key reaches the field the same way.
    keyboard()->resize(keyboard()->sizeHint());
    const QRect k = keyboard()->keyRect(Qt::Key_Q);
    QVERIFY(k.isValid());
    QTest::mousePress(keyboard(), Qt::LeftButton, Qt::NoModifier, k.center());
    QCOMPARE(text()->toPlainText(), QStringLiteral("hi q"));
}

void TestSearch::chosenWordAndPhrases()
{
    QSignalSpy phrases(dialog, &VelaSearch::sendPredict);
    emit keyboard()->modeSwitched(5);
    QCOMPARE(keyboard()->hwrPanel()->language(), 1);
    QVERIFY(words()->isVisibleTo(dialog));

    // Each handwriting result replaces the previous one.
    emit keyboard()->HWRPredict({QStringLiteral("\u4e2d"), QStringLiteral("\u7533")});
    QCOMPARE(text()->mReplaceText, QStringLiteral("\u4e2d"));
    emit keyboard()->HWRPredict({QStringLiteral("\u56fd")});
    QCOMPARE(text()->QTextEdit::toPlainText(), QStringLiteral("\u56fd"));

    // Choosing the word commits it and brings its follow-on phrases, the
    // ten most used.
    emit words()->wordSelected(QStringLiteral("\u56fd"));
    QCOMPARE(text()->toPlainText(), QStringLiteral("\u56fd"));
    QCOMPARE(phrases.count(), 1);
    const QVector<QString> list = phrases.at(0).at(0).value<QVector<QString>>();
    QCOMPARE(list.size(), 10);
    QCOMPARE(list.first(), QStringLiteral("p11"));
    QCOMPARE(list.last(), QStringLiteral("p2"));

    // The next handwriting result does not replace the chosen word.
    emit keyboard()->HWRPredict({QStringLiteral("\u4eba")});
    QCOMPARE(text()->QTextEdit::toPlainText(), QStringLiteral("\u56fd\u4eba"));
    QCOMPARE(text()->toPlainText(), QStringLiteral("\u56fd"));

    // A word without phrases empties the candidate row, no phrases sent.
    emit words()->wordSelected(QStringLiteral("\u4eba"));
    QCOMPARE(phrases.count(), 1);
    QCOMPARE(text()->toPlainText(), QStringLiteral("\u56fd\u4eba"));

    // An empty result types nothing.
    emit keyboard()->HWRPredict({});
    QCOMPARE(text()->toPlainText(), QStringLiteral("\u56fd\u4eba"));
}

// The repaint after a recognition moves the dialog and the panel a pixel
// aside and back: neither stays off its place, where it would uncover a
// column of the screen below.
void TestSearch::handwritingRefreshNudges()
{
    dialog->move(0, 350);
    VelaHWRPanel *panel = keyboard()->hwrPanel();
    panel->move(0, 500);
    for (int i = 0; i < 3; ++i) {
        emit keyboard()->sendHWRRefresh();
        QCOMPARE(dialog->pos(), QPoint(0, 350));
        QCOMPARE(panel->pos(), QPoint(0, 500));
    }
}

// The keyboard hidden with its parent reports a mode switch to a dialog
// that is going: it must not reach it.
void TestSearch::deletedWhileShownAfterHandwriting()
{
    screen->show();
    dialog->show();
    keyboard()->switchMode(4);
    QVERIFY(keyboard()->hwrPanel()->isVisible());
    delete dialog;
    dialog = nullptr;
}

QTEST_MAIN(TestSearch)
#include "tst_search.moc"
