#include "settings.h"

#include <QSettings>

namespace {
const QString kLicenceKey = QStringLiteral("licence/class");
}

QString rememberedLicence()
{
    return QSettings().value(kLicenceKey, QStringLiteral("none")).toString();
}

void rememberLicence(const QString &choice)
{
    QSettings settings;
    settings.setValue(kLicenceKey, choice);
    settings.sync();
}
