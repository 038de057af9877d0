#pragma once

#include "plan.h"

#include <QJsonObject>
#include <QString>

#include <functional>

// Where a fault in a plan lies ("privileges/3/maxBandwidthHz") and what is
// wrong. Throws PlanError; never returns.
using PlanFault = std::function<void(const QString &path, const QString &what)>;

// Reads a privilege row's optional limits into privilege, whose emissions are
// already read:
// - "maxBandwidthHz": the largest necessary bandwidth the rules allow there,
//   a whole number of Hz for all the row's emissions (2700), or one for each
//   emission that has one ({"data": 2800});
// - "ssbOnly": true when phone may go out only on one sideband (J3E, R3E);
// - "maxPower": the largest power the rules allow there, as they write it
//   ("100 W ERP"), for the line to name.
// A row without them has no limits. path is the row's ("privileges/3").
void readPrivilegeLimits(const QJsonObject &row, const QString &path, PlanPrivilege &privilege,
                         const PlanFault &fail);
