// The command line: what each form asks the program to do.
#include "commandline.h"

#include <QtTest>

using Action = CommandLine::Action;
// Registers Action with Qt's meta-type system, which addColumn<Action> and QFETCH need before the
// enum can be a data column.
Q_DECLARE_METATYPE(CommandLine::Action)

class TestCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void reads_data();
    void reads();
    void usageNamesThePortOptionOnly();
    void readsTheLicenceClass_data();
    void readsTheLicenceClass();
    void readsServing_data();
    void readsServing();
    void readsWsjtx_data();
    void readsWsjtx();
};

// Each row is one command line and what it should ask for. The problem column is weighed only for
// Misused rows, so the other rows leave it empty.
void TestCommandLine::reads_data()
{
    QTest::addColumn<QStringList>("arguments");  // after the program's name
    QTest::addColumn<Action>("action");
    QTest::addColumn<QString>("port");           // empty: no --port
    QTest::addColumn<QString>("problem");        // part of the message, for Misused

    // With no arguments at all the program simply runs, with no port chosen.
    QTest::newRow("nothing") << QStringList{} << Action::Run << "" << "";
    QTest::newRow("--port 3") << QStringList{"--port", "3"} << Action::Run << "3" << "";
    QTest::newRow("--port=device") << QStringList{"--port=/dev/ttyUSB0"} << Action::Run
                                   << "/dev/ttyUSB0" << "";
    QTest::newRow("--port address") << QStringList{"--port", "[::1]:4532"} << Action::Run
                                    << "[::1]:4532" << "";
    QTest::newRow("--help") << QStringList{"--help"} << Action::Help << "" << "";
    QTest::newRow("-h") << QStringList{"-h"} << Action::Help << "" << "";
    QTest::newRow("--help-all") << QStringList{"--help-all"} << Action::Help << "" << "";
    QTest::newRow("--version") << QStringList{"--version"} << Action::Version << "" << "";
    QTest::newRow("-v") << QStringList{"-v"} << Action::Version << "" << "";
    // For a misused line the message must name the word at fault: the unknown option, the option
    // missing its value, or the stray word.
    QTest::newRow("unknown option") << QStringList{"--bogus"} << Action::Misused << ""
                                    << "bogus";
    QTest::newRow("--port without a name") << QStringList{"--port"} << Action::Misused << ""
                                           << "port";
    QTest::newRow("a stray word") << QStringList{"COM3"} << Action::Misused << "" << "COM3";
    // Qt's own options reach the first reading, made before the window system is up.
    QTest::newRow("Qt's -platform with --port")
        << QStringList{"-platform", "offscreen", "--port", "2"} << Action::Run << "2" << "";
    QTest::newRow("Qt's -style and -reverse with --version")
        << QStringList{"-style", "fusion", "-reverse", "--version"} << Action::Version << ""
        << "";
}

void TestCommandLine::reads()
{
    QFETCH(QStringList, arguments);
    QFETCH(Action, action);
    QFETCH(QString, port);
    QFETCH(QString, problem);

    // The program's name goes first, as on a real command line, so the row's arguments are read as
    // what follows it.
    const CommandLine line = readCommandLine(QStringList{"tunemark"} + arguments);
    QCOMPARE(line.action, action);
    // An unset port reads as the empty string, which is how the table writes "no --port".
    QCOMPARE(line.port.value_or(QString()), port);
    if (action == Action::Misused)
        QVERIFY2(line.problem.contains(problem), qPrintable(line.problem));
}

void TestCommandLine::usageNamesThePortOptionOnly()
{
    // The usage text is taken from a --help reading. Any form would do, since only its text is
    // checked.
    const QString usage = readCommandLine({"tunemark", "--help"}).usage;
    QVERIFY2(usage.contains("--port <name>"), qPrintable(usage));
    QVERIFY2(usage.contains("--version"), qPrintable(usage));
    // Qt's options are accepted, not advertised as the program's own.
    QVERIFY2(!usage.contains("platform"), qPrintable(usage));
}

void TestCommandLine::readsTheLicenceClass_data()
{
    QTest::addColumn<QStringList>("arguments");  // after the program's name
    QTest::addColumn<QString>("licence");        // what is kept; empty: misused
    QTest::newRow("none given") << QStringList{"--port", "1"} << "";
    // A bare class name is kept with "us:" in front and in lower case. Both spellings of the
    // option are read, so "--licence=Technician" keeps "us:technician".
    QTest::newRow("--licence general") << QStringList{"--licence", "general"} << "us:general";
    QTest::newRow("--license extra") << QStringList{"--license", "extra"} << "us:extra";
    QTest::newRow("--licence=Technician") << QStringList{"--licence=Technician"} << "us:technician";
    QTest::newRow("--licence us:novice") << QStringList{"--licence", "us:novice"} << "us:novice";
    QTest::newRow("--licence advanced") << QStringList{"--licence", "advanced"} << "us:advanced";
    // "none" is kept as given, not as an empty licence, so it stays apart from no --licence at
    // all.
    QTest::newRow("--licence none") << QStringList{"--licence", "none"} << "none";
    // Unknown names, and a "us:" with nothing after it, are refused rather than passed on.
    QTest::newRow("--licence plus") << QStringList{"--licence", "plus"} << "";
    QTest::newRow("--licence tech") << QStringList{"--licence", "tech"} << "";
    QTest::newRow("--licence us:") << QStringList{"--licence", "us:"} << "";
    QTest::newRow("--licence without a class") << QStringList{"--licence"} << "";
}

void TestCommandLine::readsTheLicenceClass()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, licence);

    const CommandLine line = readCommandLine(QStringList{"tunemark"} + arguments);
    // An empty licence column means two things, told apart by --port. The "none given" row is the
    // only one carrying --port, and it must run with no licence. Every other empty row, such as
    // "--licence plus", must be refused with a message that mentions the licence.
    if (licence.isEmpty() && arguments.contains(QStringLiteral("--port"))) {
        QCOMPARE(line.action, Action::Run);
        QVERIFY(!line.licence);
    } else if (licence.isEmpty()) {
        QCOMPARE(line.action, Action::Misused);
        QVERIFY2(line.problem.contains(QStringLiteral("licence")), qPrintable(line.problem));
    } else {
        QCOMPARE(line.action, Action::Run);
        QCOMPARE(line.licence.value_or(QString()), licence);
    }
}

void TestCommandLine::readsServing_data()
{
    QTest::addColumn<QStringList>("arguments");
    // "misused" is a marker, not a value: the row must be refused. An empty column means --serve
    // was not given.
    QTest::addColumn<QString>("serve");     // empty: not given; "misused": refused
    QTest::addColumn<bool>("allowTuning");
    QTest::newRow("neither") << QStringList{"--port", "1"} << "" << false;
    // A bare port is kept as written, with no address added, unlike --wsjtx.
    QTest::newRow("--serve 4532") << QStringList{"--serve", "4532"} << "4532" << false;
    QTest::newRow("--serve 0.0.0.0:4533") << QStringList{"--serve", "0.0.0.0:4533"} << "0.0.0.0:4533" << false;
    QTest::newRow("--serve [::1]:4532") << QStringList{"--serve=[::1]:4532"} << "[::1]:4532" << false;
    QTest::newRow("--serve off") << QStringList{"--serve", "off"} << "off" << false;
    QTest::newRow("--allow-tuning") << QStringList{"--allow-tuning"} << "" << true;
    QTest::newRow("both") << QStringList{"--serve", "4532", "--allow-tuning"} << "4532" << true;
    // 70000 is past the largest port, and a host name is refused where only an address with a port
    // may stand.
    QTest::newRow("--serve 70000") << QStringList{"--serve", "70000"} << "misused" << false;
    QTest::newRow("--serve shack:4532") << QStringList{"--serve", "shack:4532"} << "misused" << false;
    QTest::newRow("--serve without a port") << QStringList{"--serve"} << "misused" << false;
}

void TestCommandLine::readsServing()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, serve);
    QFETCH(bool, allowTuning);
    const CommandLine line = readCommandLine(QStringList{"tunemark"} + arguments);
    // Refused rows stop here. Their serve and tuning columns are not compared.
    if (serve == u"misused") {
        QCOMPARE(line.action, Action::Misused);
        QVERIFY2(line.problem.contains(QStringLiteral("serve")), qPrintable(line.problem));
        return;
    }
    QCOMPARE(line.action, Action::Run);
    QCOMPARE(line.serve.value_or(QString()), serve);
    // --allow-tuning is read on its own: it may come with --serve or without it.
    QCOMPARE(line.allowTuning, allowTuning);
    // Every accepted reading's usage also advertises --serve in this form.
    QVERIFY(line.usage.contains(QStringLiteral("--serve <[address:]port>")));
}

void TestCommandLine::readsWsjtx_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("wsjtx");    // as kept; empty: not given
    QTest::addColumn<QString>("problem");  // part of the message; empty: read
    QTest::newRow("not given") << QStringList{"--port", "1"} << "" << "";
    QTest::newRow("--wsjtx 2237: WSJT-X's own default") << QStringList{"--wsjtx", "2237"} << "127.0.0.1:2237" << "";
    QTest::newRow("--wsjtx 127.0.0.1:2238") << QStringList{"--wsjtx", "127.0.0.1:2238"} << "127.0.0.1:2238" << "";
    QTest::newRow("--wsjtx=239.255.0.1:2237") << QStringList{"--wsjtx=239.255.0.1:2237"} << "239.255.0.1:2237" << "";
    QTest::newRow("--wsjtx OFF") << QStringList{"--wsjtx", "OFF"} << "off" << "";
    // Ports 0 and 70000 are both refused with the same message.
    QTest::newRow("--wsjtx 70000") << QStringList{"--wsjtx", "70000"} << "" << "names no UDP port";
    QTest::newRow("--wsjtx 0") << QStringList{"--wsjtx", "0"} << "" << "names no UDP port";
    // A host name is refused, because the message asks for an IPv4 address.
    QTest::newRow("--wsjtx shack:2237") << QStringList{"--wsjtx", "shack:2237"} << "" << "is no IPv4 address";
    QTest::newRow("--wsjtx without a port") << QStringList{"--wsjtx"} << "" << "wsjtx";
}

void TestCommandLine::readsWsjtx()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, wsjtx);
    QFETCH(QString, problem);
    const CommandLine line = readCommandLine(QStringList{"tunemark"} + arguments);
    // The problem column, not the wsjtx column, picks the branch, since refused rows leave wsjtx
    // empty too.
    if (!problem.isEmpty()) {
        QCOMPARE(line.action, Action::Misused);
        QVERIFY2(line.problem.contains(problem), qPrintable(line.problem));
        return;
    }
    QCOMPARE(line.action, Action::Run);
    QCOMPARE(line.wsjtx.value_or(QString()), wsjtx);
    // Every accepted reading's usage advertises --wsjtx as well.
    QVERIFY(line.usage.contains(QStringLiteral("--wsjtx <[address:]port>")));
}

// Runs the slots with a QCoreApplication and no GUI, since reading the command line needs no
// window system.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
