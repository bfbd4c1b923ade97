// The go-to-page dialog: page numbers within the count only, OK, Cancel,
// Back and the memory card; and its keypad.
#include "kitfixture.h"

#include "input/velanumkeypad.h"
#include "widgets/velagotopage.h"

#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

// Digits are entered the way a user does, by presses on the dialog's own keypad, and pass through
// the field's check before they show up in text(). Tests of OK, Cancel, Back and the card run the
// dialog modally and act from a handler set up before exec(); the handler must see to it that the
// dialog closes, or exec() does not return. Pages are typed from 1 while pageIndex() counts from
// 0.
class TestGoToPage : public QObject
{
    Q_OBJECT

private slots:
    void form();
    void typing_data();
    void typing();
    void validator_data();
    void validator();
    void okAccepts_data();
    void okAccepts();
    void cancelBackAndCard_data();
    void cancelBackAndCard();
    void keypadKeys();

private:
    static void type(VelaGoToPage &d, const QString &digits);
    KitRoot kit;
};

// Finds each keycap by its object name, "key" plus the digit, with a name of its own for the dot.
// A press without a release is enough, as the keypad acts on the press.
void TestGoToPage::type(VelaGoToPage &d, const QString &digits)
{
    auto *keypad = d.findChild<VelaNumKeypad *>(QStringLiteral("numberWidget"));
    for (const QChar c : digits) {
        auto *cap = keypad->findChild<VelaKeycap *>(c == QLatin1Char('.') ? QStringLiteral("keyDot")
                                                                           : QStringLiteral("key") + c);
        QTest::mousePress(cap, Qt::LeftButton);
    }
}

void TestGoToPage::form()
{
    QWidget screen;
    VelaGoToPage d(&screen);
    QCOMPARE(d.windowFlags() & Qt::WindowType_Mask, Qt::SplashScreen);
    QCOMPARE(d.size(), QSize(600, 156));
    QCOMPARE(d.maxPage(), 1);
    auto *keypad = d.findChild<VelaNumKeypad *>(QStringLiteral("numberWidget"));
    QVERIFY(keypad);
    // The dialog isn't shown yet, so this asks whether the key would appear along with it.
    QVERIFY(!keypad->findChild<VelaKeycap *>(QStringLiteral("keyDot"))->isVisibleTo(&d));
    QVERIFY(keypad->findChild<VelaKeycap *>(QStringLiteral("key7"))->isVisibleTo(&d));

    // OK and Cancel stand inside the frame, clear of its top line.
    d.show();
    // The layout has to be settled before the buttons' places are measured.
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    auto *frame = d.findChild<QFrame *>(QStringLiteral("frame"));
    QVERIFY(frame);
    for (const char *name : {"okButton", "cancelButton"}) {
        auto *button = d.findChild<QPushButton *>(QLatin1String(name));
        // The button may sit in a nested widget, so its corner is converted to the frame's
        // coordinates before it is held against the limits.
        const QRect r(button->mapTo(frame, QPoint(0, 0)), button->size());
        QVERIFY2(r.top() >= 6 && r.bottom() < frame->height() - 4, qPrintable(QStringLiteral("%1 at %2, %3 of %4")
                                                                             .arg(QLatin1String(name))
                                                                             .arg(r.top())
                                                                             .arg(r.bottom())
                                                                             .arg(frame->height())));
    }
}

void TestGoToPage::typing_data()
{
    QTest::addColumn<int>("max");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("field");
    // The field is checked at each key: "1" is within 12 and stays, "13" is not, so the 3 is
    // dropped and "1" remains.
    QTest::newRow("13 refused of 12") << 12 << "13" << "1";
    QTest::newRow("12 of 12") << 12 << "12" << "12";
    QTest::newRow("99 refused of 50") << 50 << "99" << "9";
    QTest::newRow("zero kept as incomplete") << 12 << "0" << "0";
    // "1" and "12" pass, "121" is above 120, so the last digit is dropped.
    QTest::newRow("three digits of 120") << 120 << "121" << "12";
    // A maximum of -1 means that the test never calls setMaxPage(). The field then takes any of
    // these digits, although maxPage() is 1.
    QTest::newRow("no maximum set") << -1 << "9876" << "9876";
}

void TestGoToPage::typing()
{
    QFETCH(int, max);
    QFETCH(QString, keys);
    QFETCH(QString, field);
    VelaGoToPage d(nullptr);
    if (max > 0)
        d.setMaxPage(max);
    type(d, keys);
    QCOMPARE(d.text(), field);
}

void TestGoToPage::validator_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("state");
    // Intermediate lets the text stand in the field while it is not yet a page number; Invalid
    // refuses the key that led to it.
    QTest::newRow("empty") << "" << int(QValidator::Intermediate);
    QTest::newRow("zero") << "0" << int(QValidator::Intermediate);
    QTest::newRow("one") << "1" << int(QValidator::Acceptable);
    QTest::newRow("top") << "12" << int(QValidator::Acceptable);
    // Adding digits can't bring 13 back to 12 or less, so it is refused at once.
    QTest::newRow("above, same digits") << "13" << int(QValidator::Invalid);
    QTest::newRow("above, more digits") << "100" << int(QValidator::Invalid);
    QTest::newRow("negative") << "-1" << int(QValidator::Invalid);
    QTest::newRow("minus alone") << "-" << int(QValidator::Invalid);
    QTest::newRow("letters") << "1a" << int(QValidator::Invalid);
    QTest::newRow("blank") << " 1" << int(QValidator::Invalid);
    // Twenty digits fit neither an int nor a 64-bit number. The failed conversion must not pass
    // for 0, which would be Intermediate.
    QTest::newRow("huge") << "99999999999999999999" << int(QValidator::Invalid);
}

void TestGoToPage::validator()
{
    QFETCH(QString, text);
    QFETCH(int, state);
    VelaPageValidator v(1, 12);
    int pos = 0;
    QCOMPARE(int(v.validate(text, pos)), state);
}

void TestGoToPage::okAccepts_data()
{
    QTest::addColumn<int>("max");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<int>("index");   // -1: stays open
    // The index is the page less one: page 12 gives 11 and page 1 gives 0.
    QTest::newRow("12 of 12") << 12 << "12" << 11;
    QTest::newRow("first page") << 12 << "1" << 0;
    QTest::newRow("empty") << 12 << "" << -1;
    QTest::newRow("zero") << 12 << "0" << -1;
    QTest::newRow("no maximum, 1") << -1 << "1" << 0;
    // Typing 5 is allowed without a maximum, but OK still holds it against the default count of 1
    // and keeps the dialog open.
    QTest::newRow("no maximum, 5") << -1 << "5" << -1;
}

void TestGoToPage::okAccepts()
{
    QFETCH(int, max);
    QFETCH(QString, keys);
    QFETCH(int, index);
    VelaGoToPage d(nullptr);
    if (max > 0)
        d.setMaxPage(max);
    bool openAfterOk = false;
    QString fieldAfterOk;
    whenShown<VelaGoToPage>([&](VelaGoToPage *p) {
        type(*p, keys);
        QTest::mouseClick(p->findChild<QPushButton *>(QStringLiteral("okButton")), Qt::LeftButton);
        // Read right after the click, inside the modal run, since the dialog is closed in any case
        // once exec() has returned.
        openAfterOk = p->isVisible();
        fieldAfterOk = p->text();
        // A refused OK leaves the dialog up, so it is closed here to let exec() return.
        if (openAfterOk)
            p->reject();
    });
    const int result = d.exec();
    if (index < 0) {
        QVERIFY(openAfterOk);
        // A refused OK must leave what was typed in the field.
        QCOMPARE(fieldAfterOk, keys);
        QCOMPARE(result, int(QDialog::Rejected));
    } else {
        QVERIFY(!openAfterOk);
        QCOMPARE(result, int(QDialog::Accepted));
        // An accepted OK empties the field, yet the index can still be read after the run.
        QCOMPARE(d.pageIndex(), index);
        QCOMPARE(fieldAfterOk, QString());
    }
}

void TestGoToPage::cancelBackAndCard_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("cancel") << "cancel";
    QTest::newRow("back") << "back";
    QTest::newRow("card inserted") << "card-in";
    QTest::newRow("card removed") << "card-out";
}

void TestGoToPage::cancelBackAndCard()
{
    QFETCH(QString, how);
    VelaGoToPage d(nullptr);
    d.setMaxPage(30);
    // In the card rows the test sends the device's own signal; an inserted and a removed card must
    // both close the dialog as Rejected.
    whenShown<VelaGoToPage>([how](VelaGoToPage *p) {
        type(*p, QStringLiteral("2"));
        if (how == QLatin1String("cancel"))
            QTest::mouseClick(p->findChild<QPushButton *>(QStringLiteral("cancelButton")), Qt::LeftButton);
        else if (how == QLatin1String("back"))
            QTest::keyClick(p, Qt::Key_Back);
        else
            emit Vela::device()->mmcChanged(how == QLatin1String("card-in"));
    });
    QCOMPARE(d.exec(), int(QDialog::Rejected));
    // For Back just the result is checked, not what remains in the field.
    if (how != QLatin1String("back"))
        QCOMPARE(d.text(), QString());

    // Escape and Enter are not the dialog's.
    bool openAfterKeys = false;
    // The same dialog is run a second time. Neither key may close it, so the handler rejects it
    // itself.
    whenShown<VelaGoToPage>([&openAfterKeys](VelaGoToPage *p) {
        QTest::keyClick(p, Qt::Key_Escape);
        QTest::keyClick(p, Qt::Key_Return);
        openAfterKeys = p->isVisible();
        p->reject();
    });
    d.exec();
    QVERIFY(openAfterKeys);
}

void TestGoToPage::keypadKeys()
{
    VelaNumKeypad keypad;
    QCOMPARE(keypad.size(), QSize(600, 70));
    QSignalSpy keys(&keypad, &VelaNumKeypad::keyPressed);
    QTest::mousePress(keypad.findChild<VelaKeycap *>(QStringLiteral("key7")), Qt::LeftButton);
    // Pressed with the right button on purpose: the keypad reports it like a left press, so three
    // presses give three signals.
    QTest::mousePress(keypad.findChild<VelaKeycap *>(QStringLiteral("keyDot")), Qt::RightButton);
    QTest::mousePress(keypad.findChild<VelaKeycap *>(QStringLiteral("key0")), Qt::LeftButton);
    QCOMPARE(keys.count(), 3);
    // The first argument is the character code, 55 for "7", 46 for "." and 48 for "0"; the second
    // is the text itself.
    QCOMPARE(keys.at(0).at(0).toInt(), 55);
    QCOMPARE(keys.at(0).at(1).toString(), QStringLiteral("7"));
    QCOMPARE(keys.at(1).at(0).toInt(), 46);
    QCOMPARE(keys.at(1).at(1).toString(), QStringLiteral("."));
    QCOMPARE(keys.at(2).at(0).toInt(), 48);
}

QTEST_MAIN(TestGoToPage)
#include "tst_gotopage.moc"
