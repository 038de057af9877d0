// The port dialog: what it reads from the text, its keys and its look.
#include "dialog.h"
#include "portentry.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

// Each private slot is run as a test in the order declared, and each slot ending in _data fills
// the rows that the slot of the same name without the suffix reads with QFETCH.
class TestDialog : public QObject
{
    Q_OBJECT

private slots:
    void readsThePortNumber_data();
    void readsThePortNumber();
    void readsDeviceNames_data();
    void readsDeviceNames();

    void looksAsDesigned();
    void focusStartsInTheEntryAndTabReachesEveryControl();
    void okReadsTheText_data();
    void okReadsTheText();
    void typedPathIsTakenAsItIs();
    void escapeAndCancelCancel_data();
    void escapeAndCancelCancel();
    void closeBoxLeavesPortOne();
    void listKeysKeepTheText_data();
    void listKeysKeepTheText();
    void entryIsNamedNotByItsText();
};

// The rows pin how readPortEntry turns text into a number. Blanks anywhere are skipped, so "1 2"
// gives 12. Reading stops at the first character that cannot continue a number, so "4x" gives 4,
// "1e" gives 1 and "1.2.3" gives 1. Halves round to even, so 2.5 gives 2 and 3.5 gives 4.
void TestDialog::readsThePortNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("number");

    // The kind goes into an int column, so the enum class is cast here and again where it is
    // compared.
    const int number = int(PortEntry::Kind::Number);
    const int overflow = int(PortEntry::Kind::Overflow);
    QTest::newRow("3") << "3" << number << 3;
    QTest::newRow("blank then 2") << " 2" << number << 2;
    QTest::newRow("blanks inside") << "1 2" << number << 12;
    QTest::newRow("tab and linefeed") << "\t\n7" << number << 7;
    QTest::newRow("4x") << "4x" << number << 4;
    QTest::newRow("2.5 rounds to even") << "2.5" << number << 2;
    QTest::newRow("3.5 rounds to even") << "3.5" << number << 4;
    QTest::newRow("2.51") << "2.51" << number << 3;
    QTest::newRow("1e1") << "1e1" << number << 10;
    QTest::newRow("1e") << "1e" << number << 1;
    QTest::newRow("1.2.3") << "1.2.3" << number << 1;
    QTest::newRow("+5") << "+5" << number << 5;
    QTest::newRow("0") << "0" << number << 0;
    QTest::newRow("-1") << "-1" << number << -1;
    // Text with no digits in it reads as the number 0, not as a failure of any kind.
    QTest::newRow("empty") << "" << number << 0;
    QTest::newRow("blanks only") << "   " << number << 0;
    QTest::newRow("one (a word)") << "one" << number << 0;
    QTest::newRow("sign only") << "-" << number << 0;
    // The accepted range is 32767 down to -32768, the range of a 16-bit signed integer. Rounding
    // happens before the range check, so 32767.5 rounds to 32768 and overflows.
    QTest::newRow("32767") << "32767" << number << 32767;
    QTest::newRow("-32768") << "-32768" << number << -32768;
    QTest::newRow("32767.5 overflows") << "32767.5" << overflow << 0;
    QTest::newRow("32768") << "32768" << overflow << 0;
    QTest::newRow("-32769") << "-32769" << overflow << 0;
    QTest::newRow("1e400") << "1e400" << overflow << 0;
    // A value too small for a double underflows to 0 and stays a Number, while 1e400 is too large
    // and is reported as Overflow.
    QTest::newRow("1e-400 (too small: 0)") << "1e-400" << number << 0;
    QTest::newRow("-1e-400 (too small: 0)") << "-1e-400" << number << 0;
    // COMn is port n on every system, as the dialog's hint reads it.
    QTest::newRow("COM3") << "COM3" << number << 3;
    // The COM prefix is matched in any case, and the blanks around it are dropped.
    QTest::newRow("com12") << " com12 " << number << 12;
    QTest::newRow("COM0") << "COM0" << number << 0;
    // The number after COM keeps the same range limit as a bare number does.
    QTest::newRow("COM70000") << "COM70000" << overflow << 0;
}

void TestDialog::readsThePortNumber()
{
    QFETCH(QString, text);
    QFETCH(int, kind);
    QFETCH(int, number);

    const PortEntry entry = readPortEntry(text);
    QCOMPARE(int(entry.kind), kind);
    // The number column is checked only for Number rows, because an Overflow entry carries no
    // number worth comparing.
    if (entry.kind == PortEntry::Kind::Number)
        QCOMPARE(entry.number, number);
}

void TestDialog::readsDeviceNames_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("device");

    // A device name is kept exactly as typed, apart from the blanks around it, and it need not
    // start with /dev.
    QTest::newRow("/dev/ttyUSB0") << "/dev/ttyUSB0" << "/dev/ttyUSB0";
    QTest::newRow("pseudo-terminal") << " /dev/pts/5 " << "/dev/pts/5";
    QTest::newRow("ttyUSB1") << "ttyUSB1" << "ttyUSB1";
}

void TestDialog::readsDeviceNames()
{
    QFETCH(QString, text);
    QFETCH(QString, device);

    const PortEntry entry = readPortEntry(text);
    QCOMPARE(int(entry.kind), int(PortEntry::Kind::Device));
    QCOMPARE(entry.device, device);
}

void TestDialog::looksAsDesigned()
{
    Dialog dialog;
    // The dialog is shown and exposed before its geometry and font metrics are read, so the sizes
    // checked are the ones it really has on screen.
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    QCOMPARE(dialog.windowTitle(), QStringLiteral("Select Com Port"));
    QVERIFY(!(dialog.windowFlags() & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(dialog.windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(dialog.windowFlags() & Qt::WindowCloseButtonHint);
    // Equal minimum and maximum sizes mean the dialog cannot be resized.
    QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
    QCOMPARE(dialog.pos(), QPoint(184, 250));  // 2760, 3750 twips

    const auto *label = dialog.findChild<QLabel *>(QStringLiteral("Label1"));
    const auto *entry = dialog.findChild<QComboBox *>(QStringLiteral("cboPort"));
    const auto *text = dialog.findChild<QLineEdit *>(QStringLiteral("Text1"));
    const auto *ok = dialog.findChild<QPushButton *>(QStringLiteral("OKButton"));
    const auto *cancel = dialog.findChild<QPushButton *>(QStringLiteral("CancelButton"));
    QVERIFY(label && entry && text && ok && cancel);
    // The line edit checked here is the combo box's own editor, not a separate field.
    QCOMPARE(text->parent(), entry);
    QVERIFY(entry->isEditable());
    // The label says what the entry takes, and leads to it.
    QVERIFY2(label->text().contains(QStringLiteral("HOST:PORT")), qPrintable(label->text()));
    QVERIFY2(label->text().contains(QStringLiteral("device")), qPrintable(label->text()));
    QCOMPARE(label->buddy(), entry);
    QCOMPARE(text->text(), QStringLiteral("1"));
    QCOMPARE(ok->text(), QStringLiteral("OK"));
    QCOMPARE(cancel->text(), QStringLiteral("Cancel"));
    // OK is the default button, which is why Return pressed in the line edit accepts the dialog
    // (okReadsTheText).
    QVERIFY(ok->isDefault());

    // A stable name shows to its 40th character and beyond.
    const QString name = QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
    // The width available for text is the line edit's contents rectangle, and it is measured in
    // the line edit's own font.
    const int room = text->contentsRect().width();
    QVERIFY2(text->fontMetrics().horizontalAdvance(name.left(40)) <= room,
             qPrintable(QStringLiteral("%1 px for 40 characters").arg(room)));
    QVERIFY(!entry->accessibleName().isEmpty());
    QVERIFY(!entry->accessibleDescription().isEmpty());
}

void TestDialog::focusStartsInTheEntryAndTabReachesEveryControl()
{
    Dialog dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    auto *entry = dialog.findChild<QComboBox *>(QStringLiteral("cboPort"));
    auto *text = dialog.findChild<QLineEdit *>(QStringLiteral("Text1"));
    auto *ok = dialog.findChild<QPushButton *>(QStringLiteral("OKButton"));
    auto *cancel = dialog.findChild<QPushButton *>(QStringLiteral("CancelButton"));
    // The entry's text box has the keyboard.
    QCOMPARE(QApplication::focusWidget(), entry);
    // The focus is reported on the box while its line edit also counts as focused, so typed keys
    // reach the text.
    QVERIFY(text->hasFocus());
    // The text is selected, so that what is typed replaces it.
    QCOMPARE(text->selectedText(), QStringLiteral("1"));
    // Starting from the entry, each Tab moves one step: OK, then Cancel, then back to the entry.
    // The label is never reached, and three presses close the cycle.
    for (QWidget *next : {static_cast<QWidget *>(ok), static_cast<QWidget *>(cancel), static_cast<QWidget *>(entry)}) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), next);
    }
}

void TestDialog::okReadsTheText_data()
{
    QTest::addColumn<int>("key");  // how "OK" is pressed; 0 for a click
    QTest::addColumn<QString>("where");  // the widget with the focus
    QTest::newRow("click") << 0 << "OKButton";
    // Return and the keypad's Enter are both tried, because they arrive as different keys.
    QTest::newRow("Enter on OK") << int(Qt::Key_Return) << "OKButton";
    QTest::newRow("keypad Enter on OK") << int(Qt::Key_Enter) << "OKButton";
    QTest::newRow("Space on OK") << int(Qt::Key_Space) << "OKButton";
    QTest::newRow("Enter in the entry") << int(Qt::Key_Return) << "Text1";
    QTest::newRow("keypad Enter in the entry") << int(Qt::Key_Enter) << "Text1";
}

void TestDialog::okReadsTheText()
{
    QFETCH(int, key);
    QFETCH(QString, where);
    Dialog dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    auto *text = dialog.findChild<QLineEdit *>(QStringLiteral("Text1"));
    // The target is looked up by object name, so the "where" column must match a child's name
    // exactly.
    auto *target = dialog.findChild<QWidget *>(where);
    // Typed, as the operator would, over the selected "1".
    QTest::keyClicks(text, QStringLiteral(" 3.5"));
    // The focus is moved first so that the key event reaches the widget that the row names.
    target->setFocus();
    if (key == 0)
        QTest::mouseClick(target, Qt::LeftButton);
    else
        QTest::keyClick(target, Qt::Key(key));
    // QTRY_VERIFY polls until the dialog has hidden, rather than assuming it closes inside the
    // same event.
    QTRY_VERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.portEntry().number, 4);
}

void TestDialog::typedPathIsTakenAsItIs()
{
    Dialog dialog;
    // A single choice is offered; its second and third fields are left empty.
    dialog.setPortChoices({{QStringLiteral("/dev/ttyUSB0"), {}, {}, QStringLiteral("/dev/serial/by-id/usb-Radio-if00")}});
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    auto *text = dialog.findChild<QLineEdit *>(QStringLiteral("Text1"));
    QCOMPARE(text->text(), QStringLiteral("1"));  // offering a port does not choose it
    QTest::keyClicks(text, QStringLiteral("/dev/pts/7"));
    QTest::keyClick(text, Qt::Key_Return);
    QTRY_VERIFY(!dialog.isVisible());
    QCOMPARE(dialog.portEntry().kind, PortEntry::Kind::Device);
    QCOMPARE(dialog.portEntry().device, QStringLiteral("/dev/pts/7"));
    // Enter did not add what was typed to the ports offered.
    QCOMPARE(dialog.findChild<QComboBox *>(QStringLiteral("cboPort"))->count(), 1);
}

void TestDialog::escapeAndCancelCancel_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Escape in the entry") << "Text1";
    QTest::newRow("Escape on OK") << "OKButton";
    // Cancel is clicked with the mouse, while the other rows send Escape to the widget they name.
    QTest::newRow("Cancel clicked") << "CancelButton";
}

void TestDialog::escapeAndCancelCancel()
{
    QFETCH(QString, how);
    Dialog dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    // Typing "7" replaces the selected "1", so a result of 1 afterwards shows that the typed text
    // was ignored.
    QTest::keyClicks(dialog.findChild<QLineEdit *>(QStringLiteral("Text1")), QStringLiteral("7"));
    if (how == u"CancelButton") {
        QTest::mouseClick(dialog.findChild<QPushButton *>(how), Qt::LeftButton);
    } else {
        auto *target = dialog.findChild<QWidget *>(how);
        target->setFocus();
        QTest::keyClick(target, Qt::Key_Escape);
    }
    QTRY_VERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    // Nothing that was typed is taken.
    QCOMPARE(dialog.portEntry().number, 1);
}

// The close box takes nothing that was typed and leaves the port at 1.
void TestDialog::closeBoxLeavesPortOne()
{
    Dialog dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QTest::keyClicks(dialog.findChild<QLineEdit *>(QStringLiteral("Text1")), QStringLiteral("/dev/ttyUSB0"));
    dialog.close();
    QTRY_VERIFY(!dialog.isVisible());
    // Closing through the close box reports Accepted, unlike Escape and Cancel, which report
    // Rejected.
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    // The typed device path would have read as Device, so the kind staying Number confirms that it
    // was not read.
    QCOMPARE(dialog.portEntry().kind, PortEntry::Kind::Number);
    QCOMPARE(dialog.portEntry().number, 1);
}

// Keys as the window system delivers them, to whichever widget has the
// focus: the list opens and what was typed stays, so that Enter cannot open
// a port the operator never chose.
void TestDialog::listKeysKeepTheText_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("opens");
    // Down, Alt+Down and F4 each open the list. Up and Page Down leave it closed, yet they still
    // must not pick an item.
    QTest::newRow("Down") << int(Qt::Key_Down) << int(Qt::NoModifier) << true;
    QTest::newRow("Alt+Down") << int(Qt::Key_Down) << int(Qt::AltModifier) << true;
    QTest::newRow("F4") << int(Qt::Key_F4) << int(Qt::NoModifier) << true;
    QTest::newRow("Up") << int(Qt::Key_Up) << int(Qt::NoModifier) << false;
    QTest::newRow("Page Down") << int(Qt::Key_PageDown) << int(Qt::NoModifier) << false;
}

void TestDialog::listKeysKeepTheText()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, opens);
    Dialog dialog;
    dialog.setPortChoices({PortChoice{QStringLiteral("/dev/ttyS0"), {}, {}, {}},
                           PortChoice{QStringLiteral("/dev/ttyS1"), {}, {}, {}}});
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    auto *text = dialog.findChild<QLineEdit *>(QStringLiteral("Text1"));
    auto *combo = dialog.findChild<QComboBox *>(QStringLiteral("cboPort"));
    // setText is used here rather than typing, so none of the text is selected when the key
    // arrives.
    text->setText(QStringLiteral("/dev/pts/7"));
    // The key goes to the window handle, not to a widget, so Qt routes it to the focused widget as
    // a real key press would be.
    QTest::keyClick(dialog.windowHandle(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(text->text(), QStringLiteral("/dev/pts/7"));
    // An index of -1 means no offered item was selected, neither by the key nor by matching the
    // typed text.
    QCOMPARE(combo->currentIndex(), -1);
    if (opens)
        QTRY_VERIFY(combo->view()->isVisible());
    else
        QVERIFY(!combo->view()->isVisible());
}

// A screen reader names the entry by what it asks for, whatever is typed in
// it: the box and its text, which is what holds the focus.
void TestDialog::entryIsNamedNotByItsText()
{
    Dialog dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    auto *text = dialog.findChild<QLineEdit *>(QStringLiteral("Text1"));
    auto *combo = dialog.findChild<QComboBox *>(QStringLiteral("cboPort"));
    text->setText(QStringLiteral("/dev/pts/7"));
    // The box and its line edit are both checked, because a screen reader may land on either one.
    for (QObject *entry : {static_cast<QObject *>(combo), static_cast<QObject *>(text)}) {
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(entry);
        QVERIFY2(face, qPrintable(entry->objectName()));
        QCOMPARE(face->text(QAccessible::Name), QStringLiteral("Com port or rigctld address"));
    }
    // Still a box whose text is its value and whose list a screen reader can open.
    QAccessibleInterface *box = QAccessible::queryAccessibleInterface(combo);
    QCOMPARE(box->role(), QAccessible::ComboBox);
    QCOMPARE(box->text(QAccessible::Value), QStringLiteral("/dev/pts/7"));
    // The line edit's interface must be the box's child at index 1.
    QCOMPARE(box->indexOfChild(QAccessible::queryAccessibleInterface(text)), 1);
    QVERIFY(box->actionInterface());
    // Showing the list through the accessibility action must open the same popup that the keys
    // open, without changing the text.
    box->actionInterface()->doAction(QAccessibleActionInterface::showMenuAction());
    QTRY_VERIFY(combo->view()->isVisible());
    QVERIFY(box->state().expanded);
    QCOMPARE(text->text(), QStringLiteral("/dev/pts/7"));
}

// QTEST_MAIN supplies main, which creates the application object and runs every test slot in
// order.
QTEST_MAIN(TestDialog)
#include "tst_dialog.moc"
