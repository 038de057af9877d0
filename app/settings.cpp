#include "settings.h"

#include <QSettings>

namespace {
const QString kLicenceKey = QStringLiteral("licence/class");
const QString kPlanKey = QStringLiteral("licence/plan");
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

QString rememberedPlanFile()
{
    return QSettings().value(kPlanKey).toString();
}

void rememberPlanFile(const QString &path)
{
    QSettings settings;
    if (path.isEmpty())
        settings.remove(kPlanKey);
    else
        settings.setValue(kPlanKey, path);
    settings.sync();
}
