#include "commandline.h"
#include "form1.h"
#include "qtseriallink.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tunemark"));
    QApplication::setApplicationVersion(QStringLiteral(TUNEMARK_VERSION));
    // The name of the installed desktop entry, so that the desktop finds the
    // window's icon and groups it under the entry.
    QApplication::setDesktopFileName(QStringLiteral("org.tunemark.Tunemark"));

    const CommandLine line = readCommandLine(QApplication::arguments());
    switch (line.action) {
    case CommandLine::Action::Help:
        std::fputs(qPrintable(line.usage), stdout);
        return 0;
    case CommandLine::Action::Version:
        std::printf("%s %s\n", qPrintable(QApplication::applicationName()),
                    qPrintable(QApplication::applicationVersion()));
        return 0;
    case CommandLine::Action::Misused:
        std::fprintf(stderr, "tunemark: %s\n\n%s", qPrintable(line.problem),
                     qPrintable(line.usage));
        return CommandLine::kMisusedExitCode;
    case CommandLine::Action::Run:
        break;
    }

    Form1 form(std::make_unique<QtSerialLink>());
    if (!form.start(line.port))
        return 1;
    QObject::connect(&form, &Form1::fatalError, &app, &QCoreApplication::exit,
                     Qt::QueuedConnection);
    form.show();
    return app.exec();
}
