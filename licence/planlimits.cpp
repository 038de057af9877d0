/*
 * Reads a privilege row's optional bandwidth, power and single-sideband limits into a
 * PlanPrivilege whose emissions are already set, since each limit is checked against them. Each
 * fault goes to the caller's fail callback with the JSON path of the offending value. That
 * callback throws, so the first fault ends the read and the later limits stay unread.
 */
#include "planlimits.h"

#include <QCoreApplication>
#include <QJsonValue>
#include <QRegularExpression>

#include <cmath>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("Tunemark", text);
}

// 1 GHz: wider than any amateur band, and a whole number of Hz fits an int.
constexpr double kMaxBandwidthHz = 1e9;

// Exact lower-case match only: "CW" or "Phone" is not an emission here.
std::optional<Emission> emissionNamed(const QString &name)
{
    if (name == u"cw")
        return Emission::Cw;
    if (name == u"data")
        return Emission::Data;
    if (name == u"phone")
        return Emission::Phone;
    return std::nullopt;
}

bool isWidth(const QJsonValue &value)
{
    const double hz = value.toDouble();
    return value.isDouble() && hz >= 1 && hz <= kMaxBandwidthHz && hz == std::floor(hz);
}

} // namespace

void readPrivilegeLimits(const QJsonObject &row, const QString &path, PlanPrivilege &privilege,
                         const PlanFault &fail)
{
    const QString widthPath = path + QStringLiteral("/maxBandwidthHz");
    const QString howToWrite = tr("\"maxBandwidthHz\" must be a whole number of Hz above 0 and at most "
                                  "%1 (1 GHz), such as 2700, or one for each emission that has one, such as "
                                  "{\"data\": 2800}").arg(qint64(kMaxBandwidthHz));
    const QJsonValue width = row.value(u"maxBandwidthHz");
    // An object sets widths one emission at a time. Any emission it does not name keeps 0, which
    // means no limit.
    if (width.isObject()) {
        const QJsonObject each = width.toObject();
        // An empty object would set nothing, so it is refused rather than read as no limit. The
        // return only ends the function in form, since fail throws.
        if (each.isEmpty())
            return fail(widthPath, howToWrite);
        for (auto it = each.begin(); it != each.end(); ++it) {
            const QString at = widthPath + u'/' + it.key();
            const std::optional<Emission> emission = emissionNamed(it.key());
            if (!emission)
                return fail(at, tr("\"%1\" is not an emission: use cw, data or phone").arg(it.key()));
            // A width for an emission the row does not allow could never apply, so it counts as a
            // slip in the file.
            if (!(privilege.emissions & emissionBit(*emission)))
                return fail(at, tr("\"maxBandwidthHz\" names %1, which this row does not allow").arg(it.key()));
            if (!isWidth(it.value()))
                return fail(at, howToWrite);
            privilege.maxBandwidthHz[size_t(emissionIndex(*emission))] = it.value().toInt();
        }
    } else if (!width.isUndefined()) {
        if (!isWidth(width))
            return fail(widthPath, howToWrite);
        // A single number goes to every emission the row allows. A cw and phone row with 2700 gets
        // 2700 at indices 0 and 2, and data keeps 0.
        for (const Emission e : {Emission::Cw, Emission::Data, Emission::Phone}) {
            if (privilege.emissions & emissionBit(e))
                privilege.maxBandwidthHz[size_t(emissionIndex(e))] = width.toInt();
        }
    }

    const QJsonValue power = row.value(u"maxPower");
    if (!power.isUndefined()) {
        // A number and a unit, and how the rules measure it: what the line
        // shows the operator, so it is checked as a power, not taken as any text.
        static const QRegularExpression written(QStringLiteral("^[0-9]+(\\.[0-9]+)? (mW|W|kW)( (PEP|ERP|EIRP|mean))?$"));
        if (!power.isString() || !written.match(power.toString()).hasMatch())
            return fail(path + QStringLiteral("/maxPower"),
                        tr("\"maxPower\" must be a power with its unit and, where the rules say, how it is "
                           "measured, such as \"100 W ERP\" or \"750 W PEP\""));
        privilege.maxPower = power.toString();
    }

    const QJsonValue ssbOnly = row.value(u"ssbOnly");
    // Without ssbOnly, the row keeps the default of false.
    if (ssbOnly.isUndefined())
        return;
    const QString ssbPath = path + QStringLiteral("/ssbOnly");
    if (!ssbOnly.isBool())
        return fail(ssbPath, tr("\"ssbOnly\" must be true or false"));
    // false is accepted on any row. Only true needs phone, since it narrows how phone may be sent.
    if (ssbOnly.toBool() && !(privilege.emissions & emissionBit(Emission::Phone)))
        return fail(ssbPath, tr("\"ssbOnly\" is for a row that allows phone"));
    privilege.singleSidebandPhone = ssbOnly.toBool();
}
