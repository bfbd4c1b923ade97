/*
 * Checks the settings entry pop-up: which keypads a mode shows, how keys reach the entry field,
 * that its buttons leave the focus alone, and how a label shares the line with the entry. Each
 * test puts the pop-up on a plain parent page, which deletes it at the end. Visibility, focus and
 * widths are read after the page is shown, since they depend on a visible, laid-out window.
 */
#include "input/hwr/velahwrpanel.h"
#include "input/velakeyboard.h"
#include "input/velanumkeypad.h"
#include "settings/qsettingkeyboard.h"
#include "settingsfixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

class TestSettingKeyboard : public QObject
{
    Q_OBJECT

private slots:
    void modes_data();
    void modes();
    void keysReachTheEntry();
    void buttonsKeepTheFocus();
    void labelLeavesRoom_data();
    void labelLeavesRoom();

private:
    KitRoot kit;
};

void TestSettingKeyboard::modes_data()
{
    // The modes of a row are applied in order to one pop-up, so a row can also show what a later
    // mode leaves alone: {2, 1} ends with the keyboard shown, yet keeps the password echo of mode
    // 2.
    QTest::addColumn<QList<int>>("modes");
    QTest::addColumn<bool>("keyboardShown");
    QTest::addColumn<int>("echo");
    QTest::newRow("new pop-up") << QList<int>{} << false << int(QLineEdit::Normal);
    QTest::newRow("0 numeric") << QList<int>{0} << false << int(QLineEdit::Normal);
    QTest::newRow("1 full keyboard") << QList<int>{1} << true << int(QLineEdit::Normal);
    QTest::newRow("2 password") << QList<int>{2} << false << int(QLineEdit::PasswordEchoOnEdit);
    QTest::newRow("2 then 1 keeps the echo") << QList<int>{2, 1} << true << int(QLineEdit::PasswordEchoOnEdit);
    QTest::newRow("1 then 0 hides the keyboard") << QList<int>{1, 0} << false << int(QLineEdit::Normal);
    // Mode 1 shows the keyboard; 7 matches no mode and must leave it shown and the echo normal.
    QTest::newRow("unknown mode changes nothing") << QList<int>{1, 7} << true << int(QLineEdit::Normal);
}

void TestSettingKeyboard::modes()
{
    QFETCH(QList<int>, modes);
    QFETCH(bool, keyboardShown);
    QFETCH(int, echo);
    QWidget page;
    page.resize(600, 800);
    auto *entry = new QSettingKeyBoard(&page);
    page.show();
    for (int m : modes)
        entry->setMode(m);
    QCOMPARE(entry->keyboard()->isVisible(), keyboardShown);
    // The number keypad stays visible whatever the modes were, so it has no column.
    QVERIFY(entry->numberKeypad()->isVisible());
    // The echo mode is compared as an int because the table stores it that way.
    QCOMPARE(int(entry->entry()->echoMode()), echo);
}

// Keys from either keypad are typed into the entry field, whichever widget
// has the focus; the text stays after Cancel.
void TestSettingKeyboard::keysReachTheEntry()
{
    QWidget page;
    auto *other = new QLineEdit(&page);
    auto *entry = new QSettingKeyBoard(&page);
    page.show();
    entry->setMode(1);
    entry->setText(QStringLiteral("ab"));
    // Puts the focus elsewhere on purpose: the keys must go to the entry even so, and this field
    // must stay empty.
    other->setFocus();
    // Starting from "ab", the keys give "abc", "abc7" and "abc7."; Backspace takes the period away
    // again and Return adds nothing, which leaves "abc7".
    emit entry->keyboard()->keyPressed(Qt::Key_C, QStringLiteral("c"));
    emit entry->numberKeypad()->keyPressed(Qt::Key_7, QStringLiteral("7"));
    emit entry->numberKeypad()->keyPressed(Qt::Key_Period, QStringLiteral("."));
    emit entry->keyboard()->keyPressed(Qt::Key_Backspace, QString());
    emit entry->keyboard()->keyPressed(Qt::Key_Return, QStringLiteral("\r"));
    QCOMPARE(entry->text(), QStringLiteral("abc7"));
    QVERIFY(other->text().isEmpty());

    QSignalSpy cancel(entry, &QSettingKeyBoard::clickCancel);
    entry->findChild<QPushButton *>(QStringLiteral("cancel"))->click();
    QCOMPARE(cancel.count(), 1);
    QCOMPARE(entry->text(), QStringLiteral("abc7"));
}

void TestSettingKeyboard::buttonsKeepTheFocus()
{
    QWidget page;
    auto *entry = new QSettingKeyBoard(&page);
    page.show();
    // A widget has the keyboard focus only in an active window, so the focus checks below would
    // fail without this wait.
    QVERIFY(QTest::qWaitForWindowActive(&page));
    entry->setMode(0);
    QTRY_VERIFY(entry->entry()->hasFocus());
    QSignalSpy ok(entry, &QSettingKeyBoard::clickOk);
    for (const char *name : {"ok", "cancel"}) {
        auto *b = entry->findChild<QPushButton *>(QLatin1String(name));
        QCOMPARE(b->focusPolicy(), Qt::NoFocus);
        // A simulated mouse press goes through Qt's focus handling, which click() would skip, so
        // it can show that the entry keeps the focus.
        QTest::mouseClick(b, Qt::LeftButton);
        QVERIFY(entry->entry()->hasFocus());
    }
    // Both buttons were pressed, but only "ok" may emit clickOk.
    QCOMPARE(ok.count(), 1);
}

void TestSettingKeyboard::labelLeavesRoom_data()
{
    QTest::addColumn<QStringList>("labels"); // set one after the other
    QTest::addColumn<int>("minEntry");       // the entry is at least this wide
    QTest::addColumn<int>("maxEntry");
    // With no label set, the width must be exactly 191; the other rows allow a range, as text
    // widths depend on the font.
    QTest::newRow("the form's own") << QStringList{} << 191 << 191;
    QTest::newRow("url") << QStringList{"url:"} << 300 << 400;
    QTest::newRow("password") << QStringList{"Password"} << 200 << 400;
    QTest::newRow("too long for the box") << QStringList{"A label much longer than its box"} << 191 << 216;
    // Only the last label counts: the entry must grow back after a long one and shrink after a
    // short one.
    QTest::newRow("long, then short") << QStringList{"A label much longer than its box", "url:"} << 300 << 400;
    QTest::newRow("short, then long") << QStringList{"url:", "A label much longer than its box"} << 191 << 216;
}

// A short label leaves its room to the entry; the label's text is shown
// whole when the box holds it, and the entry never reaches the buttons.
void TestSettingKeyboard::labelLeavesRoom()
{
    QFETCH(QStringList, labels);
    QFETCH(int, minEntry);
    QFETCH(int, maxEntry);
    QWidget page;
    page.resize(600, 800);
    auto *entry = new QSettingKeyBoard(&page);
    entry->setMode(1);
    for (const QString &l : labels)
        entry->setLabel(l);
    page.show();
    auto *label = entry->findChild<QLabel *>(QStringLiteral("name"));
    auto *ok = entry->findChild<QPushButton *>(QStringLiteral("ok"));
    QLineEdit *line = entry->entry();
    QVERIFY(label && ok);
    // On failure the message gives the measured width, which the condition alone would not show.
    QVERIFY2(line->width() >= minEntry && line->width() <= maxEntry, qPrintable(QString::number(line->width())));
    // right() is the last pixel inside the widget, so a strict comparison rules out any overlap: a
    // label at x 10 with width 50 ends at 59, and the entry may start at 60.
    QVERIFY(line->x() > label->geometry().right());
    QVERIFY(line->geometry().right() < ok->x());
    // The form's own label is left out, and so is a label 181 or wider, whose text may be cut. A
    // narrower one must hold its text whole.
    if (!labels.isEmpty() && label->width() < 181)
        QVERIFY(label->fontMetrics().horizontalAdvance(label->text()) <= label->width());
}

QTEST_MAIN(TestSettingKeyboard)
#include "tst_settingkeyboard.moc"
