#include "clusterclient.h"
#include "commandline.h"
#include "fonts.h"
#include "form1.h"
#include "serving.h"
#include "settings.h"
#include "systemseriallink.h"
#include "wsjtxlistener.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QScreen>
#include <QStringList>

#include <cstdio>
#include <functional>
#include <optional>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {
// A window program on Windows has no console of its own, so what it writes
// to standard output and error goes nowhere. Started from a console (cmd,
// PowerShell), it writes there instead, unless its output is redirected.
void writeToTheStartingConsole()
{
#ifdef Q_OS_WIN
    if (!AttachConsole(ATTACH_PARENT_PROCESS))
        return;
    if (GetFileType(GetStdHandle(STD_OUTPUT_HANDLE)) == FILE_TYPE_UNKNOWN)
        (void)std::freopen("CONOUT$", "w", stdout);
    if (GetFileType(GetStdHandle(STD_ERROR_HANDLE)) == FILE_TYPE_UNKNOWN)
        (void)std::freopen("CONOUT$", "w", stderr);
#endif
}

void nameTheProgram()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Tunemark"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("tunemark.org"));
    QCoreApplication::setApplicationName(QStringLiteral("Tunemark"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TUNEMARK_VERSION));
}

// --help, --version and a misused line must answer on a console with no
// display (over ssh, in a start-up script), where a window program's
// QApplication cannot start. So the line is read first without any window
// system; the program goes on to its window only when that reading says run.
std::optional<int> answerWithoutWindow(int argc, char *argv[])
{
    QCoreApplication console(argc, argv);
    nameTheProgram();
    const CommandLine line = readCommandLine(QCoreApplication::arguments());
    switch (line.action) {
    case CommandLine::Action::Help:
        std::fputs(qPrintable(line.usage), stdout);
        return 0;
    case CommandLine::Action::Version:
        std::printf("%s %s\n", qPrintable(QCoreApplication::applicationName()),
                    qPrintable(QCoreApplication::applicationVersion()));
        return 0;
    case CommandLine::Action::Misused:
        std::fprintf(stderr, "tunemark: %s\n\n%s", qPrintable(line.problem),
                     qPrintable(line.usage));
        return CommandLine::kMisusedExitCode;
    case CommandLine::Action::Run:
        break;
    }
    return std::nullopt;
}
// Serving and tuning as the command line says, else as remembered. What the
// line says is remembered, and so is what the operator chooses from the
// dial's menu; a choice that cannot be kept is used all the same and said
// (kept). A remembered address that no longer reads as one is said, and not served.
void startServing(Serving &serving, const CommandLine &line, Settings &settings,
                  const std::function<void(const QString &)> &kept)
{
    const bool off = line.serve && *line.serve == u"off";
    if (line.serve)
        kept(settings.rememberServing(off ? QString() : *line.serve));
    if (line.allowTuning)
        kept(settings.rememberTuning(true));
    serving.allowTuning(line.allowTuning || settings.tuning());
    const QString address = line.serve ? (off ? QString() : *line.serve) : settings.serving();
    if (!address.isEmpty()) {
        QString problem;
        if (const std::optional<ServeAddress> served = readServeAddress(address, &problem))
            serving.serve(*served);
        else
            kept(QObject::tr("The remembered serving address is set aside: %1").arg(problem));
    }
    QObject::connect(&serving, &Serving::servingChosen, &serving,
                     [&settings, kept](bool on, const QString &where) {
                         kept(settings.rememberServing(on ? where : QString()));
                     });
    QObject::connect(&serving, &Serving::tuningChosen, &serving, [&settings, kept](bool allowed) {
        kept(settings.rememberTuning(allowed));
    });
}

// Spots as the command line says, else as remembered, the same way: what the
// line gives is remembered (--cluster off forgets the node), and so is what
// the operator gives in the dial's dialog. A remembered node, call or number
// of minutes that no longer reads as one is said, and not used.
void startSpots(Form1 &form, const CommandLine &line, Settings &settings,
                const std::function<void(const QString &)> &kept)
{
    const bool off = line.cluster && *line.cluster == u"off";
    if (line.cluster)
        kept(settings.rememberCluster(off ? QString() : *line.cluster));
    if (line.call)
        kept(settings.rememberCall(*line.call));
    if (line.spotMinutes)
        kept(settings.rememberSpotMinutes(*line.spotMinutes));
    const auto setAside = [&](const QString &key, const QString &problem) {
        kept(QObject::tr("The remembered %1 is set aside: %2 Give another on the command line or in "
                         "\"Spots from a DX cluster...\" on the dial's menu (%3 in %4).")
                 .arg(key == Settings::kSpotMinutesKey ? QObject::tr("number of minutes a spot stays")
                      : key == Settings::kCallKey    ? QObject::tr("call")
                                                     : QObject::tr("DX-cluster node"),
                      problem, key, settings.place()));
    };
    if (line.spotMinutes) {
        form.setSpotMinutes(*line.spotMinutes);
    } else if (const int minutes = settings.spotMinutes(); minutes != 0) {
        if (minutes >= 1 && minutes <= 1440)
            form.setSpotMinutes(minutes);
        else
            setAside(Settings::kSpotMinutesKey, QObject::tr("%1 is not 1 to 1440.").arg(minutes));
    }
    QString call = line.call.value_or(settings.call());
    QString problem;
    if (!call.isEmpty() && !readCall(call, &problem)) {
        setAside(Settings::kCallKey, problem);
        call.clear();
    }
    const QString address = line.cluster ? (off ? QString() : *line.cluster) : settings.cluster();
    std::optional<ClusterAddress> node;
    if (!address.isEmpty()) {
        node = parseClusterAddress(address, &problem);
        if (!node)
            setAside(Settings::kClusterKey, problem);
    }
    form.setCluster(node, call);
    QObject::connect(&form, &Form1::clusterChosen, &form,
                     [&settings, kept](const QString &where, const QString &chosenCall) {
                         kept(settings.rememberCluster(where));
                         kept(settings.rememberCall(chosenCall));
                     });
}

// WSJT-X as the command line says, else as remembered, the same way: what the
// line gives is remembered (--wsjtx off forgets it), and so is what the
// operator gives in the dial's dialog. A remembered address that no longer
// reads as one, or a port that cannot be had, is said; the program goes on
// without WSJT-X.
void startWsjtx(Form1 &form, const CommandLine &line, Settings &settings,
                const std::function<void(const QString &)> &kept)
{
    const bool off = line.wsjtx && *line.wsjtx == u"off";
    if (line.wsjtx)
        kept(settings.rememberWsjtx(off ? QString() : *line.wsjtx));
    const QString address = line.wsjtx ? (off ? QString() : *line.wsjtx) : settings.wsjtx();
    if (!address.isEmpty()) {
        QString problem;
        if (const std::optional<WsjtxAddress> where = parseWsjtxAddress(address, &problem)) {
            if (!form.setWsjtx(where, &problem))
                kept(problem);
        } else {
            kept(QObject::tr("The remembered WSJT-X address is set aside: %1. Give another with --wsjtx or "
                             "in \"WSJT-X's messages...\" on the dial's menu (%2 in %3).")
                     .arg(problem, Settings::kWsjtxKey, settings.place()));
        }
    }
    QObject::connect(&form, &Form1::wsjtxChosen, &form,
                     [&settings, kept](const QString &where) { kept(settings.rememberWsjtx(where)); });
}
} // namespace

int main(int argc, char *argv[])
{
    writeToTheStartingConsole();
    if (const std::optional<int> exitCode = answerWithoutWindow(argc, argv))
        return *exitCode;

    QApplication app(argc, argv);
    nameTheProgram();
    // The name of the installed desktop entry, so that the desktop finds the
    // window's icon and groups it under the entry.
    QApplication::setDesktopFileName(QStringLiteral("org.tunemark.Tunemark"));
    // The dial's own fonts, before any window asks for one.
    registerDialFonts();

    // The same line again, now without the options Qt took for itself.
    const CommandLine line = readCommandLine(QApplication::arguments());

    // The settings are looked at first: a file that cannot be taken as
    // settings is left unread and unwritten, and the program starts as on
    // its first run.
    Settings settings;
    // What the operator should know of the settings: each said once on
    // standard error, and the latest in the window's status line.
    QStringList notices;
    const auto tell = [&notices](const QString &text) {
        std::fprintf(stderr, "tunemark: %s\n", qPrintable(text));
        notices << text;
    };
    if (!settings.notRead().isEmpty())
        tell(settings.notRead());

    // The licence plan file, on the command line or remembered, is read and
    // checked before anything else. One named on the command line that
    // cannot be used is refused with a message, and nothing is remembered
    // from this start; a remembered one is set aside, said, and kept in the
    // settings until --plan names another, so that mending the file is enough.
    const QString planFile = line.plan ? (*line.plan == u"none" ? QString() : *line.plan)
                                       : settings.planFile();
    std::optional<LicencePlan> filePlan;
    bool planSetAside = false;
    if (!planFile.isEmpty()) {
        try {
            filePlan = readPlanFile(planFile);
        } catch (const PlanError &error) {
            if (line.plan) {
                std::fprintf(stderr, "tunemark: %s\n", qPrintable(error.message()));
                QMessageBox::critical(nullptr, QObject::tr("Tunemark"), error.message());
                return 1;
            }
            planSetAside = true;
            tell(QObject::tr("The remembered licence plan is set aside: %1 cannot be used.\n\n"
                             "Tunemark starts with its built-in plans. The setting (%2 in %3) is kept "
                             "until --plan names another file, so that the plan is read again once the "
                             "file is back or mended.\n\n%4")
                     .arg(planFile, Settings::kPlanKey, settings.place(), error.message()));
        }
    }
    std::vector<LicencePlan> plans = plansWith(filePlan);
    if (line.licence && !findClass(plans, *line.licence)) {
        std::fprintf(stderr, "tunemark: '%s' is not a class of any licence plan%s.\n\n%s",
                     qPrintable(*line.licence), filePlan ? qPrintable(QStringLiteral(" (%1 was read)").arg(planFile)) : "",
                     qPrintable(line.usage));
        return CommandLine::kMisusedExitCode;
    }
    // A remembered class that no plan has is set aside the same way: None
    // for this run, the setting kept until the operator chooses again.
    const QString choice = line.licence.value_or(settings.licence());
    if (!line.licence && !findClass(plans, choice))
        tell(QObject::tr("The remembered licence class \"%1\" is set aside: no licence plan knows it.\n\n"
                         "Tunemark starts with None%2. The setting (%3 in %4) is kept until you choose a "
                         "class: choose yours from the dial's menu (the right mouse button on the dial), "
                         "or start Tunemark with --licence CLASS.")
                 .arg(choice, planSetAside ? QObject::tr(", since the plan file that may hold it was set aside") : QString(),
                      Settings::kLicenceKey, settings.place()));

    Form1 form(std::make_unique<SystemSerialLink>());
    form.setPlans(std::move(plans));
    // Cancelling the port dialog ends the program as the operator asked: no
    // port opened, nothing remembered, and no failure.
    if (!form.start(line.port))
        return form.startCancelled() ? 0 : 1;
    // What the command line gave is what is remembered from now on. A choice
    // that cannot be kept is used all the same, and said once.
    bool toldUnkept = false;
    const auto kept = [&](const QString &problem) {
        if (problem.isEmpty() || toldUnkept)
            return;
        toldUnkept = true;
        tell(problem);
    };
    if (line.plan)
        kept(settings.rememberPlanFile(planFile.isEmpty() ? QString() : QFileInfo(planFile).absoluteFilePath()));
    if (line.licence)
        kept(settings.rememberLicence(*line.licence));
    form.setLicenceClass(choice);
    // The status line has room for a notice's first paragraph, its gist.
    const auto gist = [](const QString &text) { return text.section(QStringLiteral("\n\n"), 0, 0); };
    if (!notices.isEmpty())
        form.setNotice(gist(notices.last()));
    QObject::connect(&form, &Form1::licenceClassChosen, &form, [&](const QString &chosen) {
        const QString problem = settings.rememberLicence(chosen);
        kept(problem);
        // A class chosen again makes what was set aside at start old news.
        form.setNotice(gist(problem));
    });
    startServing(form.serving(), line, settings, kept);
    startSpots(form, line, settings, kept);
    startWsjtx(form, line, settings, kept);
    form.setColourBlindColours(settings.colourBlind());
    QObject::connect(&form, &Form1::colourBlindChosen, &form, [&](bool on) {
        const QString problem = settings.rememberColourBlind(on);
        kept(problem);
        form.setNotice(gist(problem));
    });
    QObject::connect(&form, &Form1::fatalError, &app, &QCoreApplication::exit,
                     Qt::QueuedConnection);
    // The size the operator left the window at; the dial grows with it.
    const WindowSize window = settings.windowSize();
    if (window.size.isValid())
        form.resize(windowSizeWithin(window.size, form.minimumSize(), form.screen()->availableGeometry().size()));
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &form, [&] {
        kept(settings.rememberWindowSize(
            {form.isMaximized() ? form.normalGeometry().size() : form.size(), form.isMaximized()}));
    });
    if (window.maximised)
        form.showMaximized();
    else
        form.show();
    return app.exec();
}
