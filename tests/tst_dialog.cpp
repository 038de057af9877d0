// The port dialog: what it reads from the text, its keys and its look.
#include "dialog.h"
#include "portentry.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

class TestDialog : public QObject
{
    Q_OBJECT

private slots:
    void readsThePortNumber_data();
    void readsThePortNumber();
    void readsDeviceNames_data();
    void readsDeviceNames();

    void looksAsDesigned();
    void focusStartsOnOkThenText();
    void okReadsTheText_data();
    void okReadsTheText();
    void enterInTheTextAndEscDoNothing_data();
    void enterInTheTextAndEscDoNothing();
    void closeBoxLeavesPortOne();
};

void TestDialog::readsThePortNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("number");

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
    QTest::newRow("empty") << "" << number << 0;
    QTest::newRow("blanks only") << "   " << number << 0;
    QTest::newRow("one (a word)") << "one" << number << 0;
    QTest::newRow("sign only") << "-" << number << 0;
    QTest::newRow("32767") << "32767" << number << 32767;
    QTest::newRow("-32768") << "-32768" << number << -32768;
    QTest::newRow("32767.5 overflows") << "32767.5" << overflow << 0;
    QTest::newRow("32768") << "32768" << overflow << 0;
    QTest::newRow("-32769") << "-32769" << overflow << 0;
    QTest::newRow("1e400") << "1e400" << overflow << 0;
    QTest::newRow("1e-400 (too small: 0)") << "1e-400" << number << 0;
    QTest::newRow("-1e-400 (too small: 0)") << "-1e-400" << number << 0;
    // COMn is port n on every system, as the dialog's hint reads it.
    QTest::newRow("COM3") << "COM3" << number << 3;
    QTest::newRow("com12") << " com12 " << number << 12;
    QTest::newRow("COM0") << "COM0" << number << 0;
    QTest::newRow("COM70000") << "COM70000" << overflow << 0;
}

void TestDialog::readsThePortNumber()
{
    QFETCH(QString, text);
    QFETCH(int, kind);
    QFETCH(int, number);

    const PortEntry entry = readPortEntry(text);
    QCOMPARE(int(entry.kind), kind);
    if (entry.kind == PortEntry::Kind::Number)
        QCOMPARE(entry.number, number);
}

void TestDialog::readsDeviceNames_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("device");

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
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    QCOMPARE(dialog.windowTitle(), QStringLiteral("Select Com Port"));
    QCOMPARE(dialog.size(), QSize(324, 89));  // 4860 x 1335 twips
    QVERIFY(!(dialog.windowFlags() & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(dialog.windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(dialog.windowFlags() & Qt::WindowCloseButtonHint);
    QCOMPARE(dialog.minimumSize(), dialog.maximumSize());

    const auto *label = dialog.findChild<QLabel *>(QStringLiteral("Label1"));
    const auto *text = dialog.findChild<QLineEdit *>(QStringLiteral("Text1"));
    const auto *ok = dialog.findChild<QPushButton *>(QStringLiteral("OKButton"));
    QVERIFY(label && text && ok);
    QCOMPARE(label->text(), QStringLiteral("Enter com port:"));
    QCOMPARE(label->geometry(), QRect(48, 32, 81, 17));
    QCOMPARE(text->text(), QStringLiteral("1"));
    QCOMPARE(text->geometry(), QRect(152, 32, 25, 19));
    QCOMPARE(ok->text(), QStringLiteral("OK"));
    QCOMPARE(ok->geometry(), QRect(232, 32, 81, 25));
}

void TestDialog::focusStartsOnOkThenText()
{
    Dialog dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    auto *text = dialog.findChild<QLineEdit *>(QStringLiteral("Text1"));
    auto *ok = dialog.findChild<QPushButton *>(QStringLiteral("OKButton"));
    QCOMPARE(QApplication::focusWidget(), ok);
    QTest::keyClick(ok, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), text);
    QTest::keyClick(text, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), ok);
}

void TestDialog::okReadsTheText_data()
{
    QTest::addColumn<int>("key");  // how "OK" is pressed; 0 for a click
    QTest::newRow("click") << 0;
    QTest::newRow("Enter on OK") << int(Qt::Key_Return);
    QTest::newRow("keypad Enter on OK") << int(Qt::Key_Enter);
    QTest::newRow("Space on OK") << int(Qt::Key_Space);
}

void TestDialog::okReadsTheText()
{
    QFETCH(int, key);
    Dialog dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    auto *text = dialog.findChild<QLineEdit *>(QStringLiteral("Text1"));
    auto *ok = dialog.findChild<QPushButton *>(QStringLiteral("OKButton"));
    text->setText(QStringLiteral(" 3.5"));
    ok->setFocus();
    if (key == 0)
        QTest::mouseClick(ok, Qt::LeftButton);
    else
        QTest::keyClick(ok, Qt::Key(key));
    QTRY_VERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.portEntry().number, 4);
}

void TestDialog::enterInTheTextAndEscDoNothing_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<int>("key");
    QTest::newRow("Enter in text") << "Text1" << int(Qt::Key_Return);
    QTest::newRow("keypad Enter in text") << "Text1" << int(Qt::Key_Enter);
    QTest::newRow("Esc in text") << "Text1" << int(Qt::Key_Escape);
    QTest::newRow("Esc on OK") << "OKButton" << int(Qt::Key_Escape);
}

void TestDialog::enterInTheTextAndEscDoNothing()
{
    QFETCH(QString, where);
    QFETCH(int, key);
    Dialog dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    auto *target = dialog.findChild<QWidget *>(where);
    target->setFocus();
    QTest::keyClick(target, Qt::Key(key));
    QTest::qWait(20);
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.portEntry().number, 1);
}

void TestDialog::closeBoxLeavesPortOne()
{
    Dialog dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.findChild<QLineEdit *>(QStringLiteral("Text1"))->setText(QStringLiteral("7"));
    dialog.close();
    QVERIFY(!dialog.isVisible());
    QCOMPARE(int(dialog.portEntry().kind), int(PortEntry::Kind::Number));
    QCOMPARE(dialog.portEntry().number, 1);
}

QTEST_MAIN(TestDialog)
#include "tst_dialog.moc"
