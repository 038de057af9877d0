#include "form1.h"
#include "qtseriallink.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tunemark"));
    QApplication::setDesktopFileName(QStringLiteral("tunemark"));

    Form1 form(std::make_unique<QtSerialLink>());
    if (!form.start())
        return 1;
    QObject::connect(&form, &Form1::fatalError, &app, &QCoreApplication::exit,
                     Qt::QueuedConnection);
    form.show();
    return app.exec();
}
