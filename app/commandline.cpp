#include "commandline.h"

#include "clusterclient.h"

#include "plan.h"
#include "rigserver.h"
#include "wsjtxlistener.h"

#include <QCommandLineParser>
#include <QRegularExpression>
#include <QCoreApplication>

CommandLine readCommandLine(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QCoreApplication::translate(
        "Tunemark",
        "Shows the frequency of a Yaesu FT-1000D on an HF band dial, read from the radio's "
        "serial port or from Hamlib's rigctld."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption port(
        QStringLiteral("port"),
        QCoreApplication::translate(
            "Tunemark",
            "Follow the radio on <name> and skip the port dialog: a port number (1 is COM1, "
            "/dev/ttyS0 on Linux), a serial device (/dev/ttyUSB0, COM3), or the HOST:PORT of "
            "a rigctld (localhost:4532, [::1]:4532)."),
        QStringLiteral("name"));
    parser.addOption(port);
    QStringList classIds;
    for (const LicencePlan &plan : builtInPlans()) {
        for (const PlanClass &c : plan.classes)
            classIds << (plan.country == u"us" ? c.id : plan.country + u':' + c.id);
    }
    const QString classChoice = classIds.join(QStringLiteral(", ")) + QStringLiteral(" or none");
    const QCommandLineOption licence(
        {QStringLiteral("licence"), QStringLiteral("license")},
        QCoreApplication::translate("Tunemark",
                                    "Your licence class: %1 (COUNTRY:CLASS for a plan read with "
                                    "--plan). The dial then shows faint where you may not transmit, "
                                    "and warns when the radio's signal would leave your privileges. "
                                    "Remembered for the next start.")
            .arg(classChoice),
        QStringLiteral("class"));
    const QCommandLineOption planFile(
        QStringLiteral("plan"),
        QCoreApplication::translate("Tunemark",
                                    "Read one more licence plan from <file> (JSON): its country and "
                                    "classes join the choice, in place of a built-in plan of the same "
                                    "country. Remembered; --plan none forgets it."),
        QStringLiteral("file"));
    parser.addOption(planFile);
    parser.addOption(licence);
    const QCommandLineOption serve(
        QStringLiteral("serve"),
        QCoreApplication::translate("Tunemark",
                                    "Share the radio with other programs (WSJT-X, fldigi, loggers, "
                                    "rigctl) as rigctld does, on [<address>:]<port>: this machine only "
                                    "unless an address is given (4532 is rigctld's own port). "
                                    "Remembered; --serve off stops it."),
        QStringLiteral("[address:]port"));
    parser.addOption(serve);
    const QCommandLineOption allowTuning(
        QStringLiteral("allow-tuning"),
        QCoreApplication::translate("Tunemark",
                                    "Let other programs, and a frequency typed in the readout, tune "
                                    "the radio (frequency and mode; never the transmitter). Remembered."));
    parser.addOption(allowTuning);
    const QCommandLineOption cluster(
        QStringLiteral("cluster"),
        QCoreApplication::translate("Tunemark",
                                    "Show spots from a DX-cluster node or skimmer feed on the dial "
                                    "(DX Spider, AR-Cluster, CC Cluster; often port 7300, 7373 or 23). "
                                    "Remembered; --cluster off forgets it."),
        QStringLiteral("host:port"));
    parser.addOption(cluster);
    const QCommandLineOption call(
        QStringLiteral("call"),
        QCoreApplication::translate("Tunemark", "Your call, which the node is logged in with. Remembered."),
        QStringLiteral("callsign"));
    parser.addOption(call);
    const QCommandLineOption spotMinutes(
        QStringLiteral("spot-minutes"),
        QCoreApplication::translate("Tunemark",
                                    "Minutes a spot stays on the dial, fading (default 10). Remembered."),
        QStringLiteral("n"));
    parser.addOption(spotMinutes);
    const QCommandLineOption wsjtx(
        QStringLiteral("wsjtx"),
        QCoreApplication::translate("Tunemark",
                                    "Listen for WSJT-X's UDP messages on [<address>:]<port> (its "
                                    "Reporting settings' UDP Server: 127.0.0.1:2237, or a multicast group "
                                    "such as 239.255.0.1:2237 that other programs can share): its "
                                    "transmitted signal is judged and its decodes are shown. Remembered; "
                                    "--wsjtx off stops it."),
        QStringLiteral("[address:]port"));
    parser.addOption(wsjtx);

    // Qt's own options, as QGuiApplication and QApplication document them. The
    // window's QApplication takes them out before the program reads its line,
    // but the first reading, made before any window system is up so that
    // --help and a misused line answer on a console with no display, still
    // sees them. They are accepted there and left to Qt.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    for (const char *name : {"platform", "platformpluginpath", "platformtheme", "plugin",
                             "qmljsdebugger", "qwindowgeometry", "qwindowicon", "qwindowtitle",
                             "session", "display", "geometry", "style", "stylesheet"}) {
        QCommandLineOption qtOption(QString::fromLatin1(name), QString(), QStringLiteral("value"));
        qtOption.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(qtOption);
    }
    for (const char *name : {"reverse", "widgetcount", "nograb", "dograb", "sync"}) {
        QCommandLineOption qtFlag(QString::fromLatin1(name));
        qtFlag.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(qtFlag);
    }

    CommandLine line;
    line.usage = parser.helpText();
    if (!parser.parse(arguments)) {
        line.action = CommandLine::Action::Misused;
        line.problem = parser.errorText();
        return line;
    }
    if (!parser.positionalArguments().isEmpty()) {
        line.action = CommandLine::Action::Misused;
        line.problem = QCoreApplication::translate("Tunemark", "Unexpected argument '%1'.")
                           .arg(parser.positionalArguments().constFirst());
        return line;
    }
    // --help-all comes with the help option; Qt's own options are those of every Qt program.
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all")))
        line.action = CommandLine::Action::Help;
    else if (parser.isSet(version))
        line.action = CommandLine::Action::Version;
    if (parser.isSet(port))
        line.port = parser.value(port);
    if (parser.isSet(planFile))
        line.plan = parser.value(planFile);
    line.allowTuning = parser.isSet(allowTuning);
    if (parser.isSet(serve)) {
        const QString value = parser.value(serve).trimmed();
        QString problem;
        if (value.compare(u"off", Qt::CaseInsensitive) == 0) {
            line.serve = QStringLiteral("off");
        } else if (readServeAddress(value, &problem)) {
            line.serve = value;
        } else {
            line.action = CommandLine::Action::Misused;
            line.problem = problem;
            return line;
        }
    }
    if (parser.isSet(cluster)) {
        const QString value = parser.value(cluster).trimmed();
        QString problem;
        if (value.compare(u"off", Qt::CaseInsensitive) == 0) {
            line.cluster = QStringLiteral("off");
        } else if (parseClusterAddress(value, &problem)) {
            line.cluster = value;
        } else {
            line.action = CommandLine::Action::Misused;
            line.problem = problem;
            return line;
        }
    }
    if (parser.isSet(call)) {
        const std::optional<QString> value = readCall(parser.value(call));
        if (!value) {
            line.action = CommandLine::Action::Misused;
            line.problem = QCoreApplication::translate("Tunemark",
                                                       "'%1' is not a call: --call takes your callsign, "
                                                       "letters, digits and /, such as K1ABC or DL1ABC/P.")
                               .arg(parser.value(call));
            return line;
        }
        line.call = *value;
    }
    if (parser.isSet(spotMinutes)) {
        bool number = false;
        const int minutes = parser.value(spotMinutes).toInt(&number);
        if (!number || minutes < 1 || minutes > 1440) {
            line.action = CommandLine::Action::Misused;
            line.problem = QCoreApplication::translate("Tunemark",
                                                       "'%1' is not a number of minutes: --spot-minutes "
                                                       "takes 1 to 1440.")
                               .arg(parser.value(spotMinutes));
            return line;
        }
        line.spotMinutes = minutes;
    }
    if (parser.isSet(wsjtx)) {
        const QString value = parser.value(wsjtx).trimmed();
        QString problem;
        if (value.compare(u"off", Qt::CaseInsensitive) == 0) {
            line.wsjtx = QStringLiteral("off");
        } else if (const std::optional<WsjtxAddress> address = parseWsjtxAddress(value, &problem)) {
            line.wsjtx = address->text();
        } else {
            line.action = CommandLine::Action::Misused;
            line.problem = QCoreApplication::translate("Tunemark", "--wsjtx: %1.").arg(problem);
            return line;
        }
    }
    if (parser.isSet(licence)) {
        const QString value = parser.value(licence).trimmed().toLower();
        static const QRegularExpression form(QStringLiteral("^(none|([a-z]{2,3}:)?[a-z0-9][a-z0-9_-]*)$"));
        // With a plan file the class may be one of its classes: that waits for the file.
        const bool known = line.plan && line.plan != u"none" ? form.match(value).hasMatch()
                                                             : findClass(builtInPlans(), value).has_value();
        if (known) {
            line.licence = value == u"none" || value.contains(u':') ? value : QStringLiteral("us:") + value;
        } else {
            line.action = CommandLine::Action::Misused;
            line.problem = QCoreApplication::translate("Tunemark",
                                                       "'%1' is not a licence class: --licence takes %2.")
                               .arg(parser.value(licence), classChoice);
        }
    }
    return line;
}
