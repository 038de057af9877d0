#include "commandline.h"

#include "plan.h"

#include <QCommandLineParser>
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
    const LicencePlan &us = usPlan();
    QStringList classIds;
    for (const PlanClass &c : us.classes)
        classIds << c.id;
    const QString classChoice = classIds.join(QStringLiteral(", ")) + QStringLiteral(" or none");
    const QCommandLineOption licence(
        {QStringLiteral("licence"), QStringLiteral("license")},
        QCoreApplication::translate("Tunemark",
                                    "Your US licence class: %1. The dial then shows faint where "
                                    "you may not transmit, and warns when the radio's signal would "
                                    "leave your privileges. Remembered for the next start.")
            .arg(classChoice),
        QStringLiteral("class"));
    parser.addOption(licence);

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
    if (parser.isSet(licence)) {
        const QString value = parser.value(licence).trimmed().toLower();
        // A bare class is the US one; "us:general" says the same in full.
        const QString id = value.startsWith(QStringLiteral("us:")) ? value.mid(3) : value;
        if (id == u"none") {
            line.licence = id;
        } else if (us.classIndex(id) >= 0) {
            line.licence = QStringLiteral("us:") + id;
        } else {
            line.action = CommandLine::Action::Misused;
            line.problem = QCoreApplication::translate("Tunemark",
                                                       "'%1' is not a licence class: --licence takes %2.")
                               .arg(parser.value(licence), classChoice);
        }
    }
    return line;
}
