/*
 * Turns spots into what the dial shows and does with them: the mode each spot is taken in, the
 * radio mode and frequency that tune it, its verdict under the licence plan, and the words for
 * tooltips and a band's summary. answeredMode() underlies the rest: radioModeFor(), judgeSpot()
 * and tuningForSpot() all take the mode it answers. spotWordsJudged() words one spot with a
 * verdict given to it, so spotTagInputs() judges each spot once for both the tag's look and its
 * tooltip, while spotWords() judges for itself.
 */
#include "spotsview.h"

#include "bandrows.h"
#include "dial.h"

#include <QLocale>

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace {
constexpr double kSidebandTurnKHz = 10000;  // LSB below, USB above
}

// A spot without a mode is guessed from the plan at its own frequency: phone somewhere allowed
// there means a sideband, and anything else means CW. The frequency in Hz is truncated, so
// 14025.0007 kHz is looked up at 14025000 Hz.
SpotMode answeredMode(const Spot &spot, const LicencePlan &plan)
{
    if (spot.mode != SpotMode::Unknown)
        return spot.mode;
    const qint64 hz = qint64(spot.kHz * 1000.0);
    for (const PlanStretch &stretch : planStretches(plan, {hz, hz}))
        if (stretch.emissions & emissionBit(Emission::Phone))
            return SpotMode::Ssb;
    return SpotMode::Cw;
}

QString radioModeFor(const Spot &spot, const LicencePlan &plan)
{
    // Unknown cannot come back from answeredMode(), but it is listed with CW so the switch names
    // every SpotMode. Ssb picks its sideband by frequency: 7074 kHz gives LSB, and 14074 gives USB
    // because 10000 itself counts as USB.
    switch (answeredMode(spot, plan)) {
    case SpotMode::Unknown:
    case SpotMode::Cw: return QStringLiteral("CW");
    case SpotMode::Ssb: return spot.kHz < kSidebandTurnKHz ? QStringLiteral("LSB") : QStringLiteral("USB");
    case SpotMode::Lsb: return QStringLiteral("LSB");
    case SpotMode::Usb: return QStringLiteral("USB");
    case SpotMode::Data: return QStringLiteral("USB");
    case SpotMode::Rtty: return QStringLiteral("RTTY");
    case SpotMode::Am: return QStringLiteral("AM");
    case SpotMode::Fm: return QStringLiteral("FM");
    }
    return QStringLiteral("CW");
}

PrivilegeVerdict judgeSpot(const LicencePlan &plan, int classIndex, const Spot &spot)
{
    // Without a class there is nothing to judge against, and the empty verdict is not Outside.
    if (classIndex < 0)
        return {};
    RadioStatus status;
    // The verdict is for where the station transmits, which is its split frequency when it has
    // one, not where it is heard.
    status.frequencyMHz = spot.transmitKHz() / 1000.0;
    // Data is judged as data: on a plain sideband it could be phone as well.
    status.mode = answeredMode(spot, plan) == SpotMode::Data ? QStringLiteral("PKTUSB") : radioModeFor(spot, plan);
    status.modeClass = status.mode == QLatin1String("CW") ? kModeCw : kModeNotCw;
    return judgePrivileges(plan, classIndex, status);
}

TuneRequest tuningForSpot(const Spot &spot, const LicencePlan &plan)
{
    TuneRequest request;
    // Unlike answeredMode(), the frequency is rounded here, so 14025.0007 kHz tunes to 14025001
    // Hz.
    request.frequencyHz = qRound64(spot.kHz * 1000.0);
    request.mode = radioModeFor(spot, plan);
    return request;
}

namespace {
QString spotWordsJudged(const Spot &spot, const LicencePlan &plan, int classIndex, qint64 nowMs,
                        const PrivilegeVerdict &verdict);
}

QString spotWords(const Spot &spot, const LicencePlan &plan, int classIndex, qint64 nowMs)
{
    return spotWordsJudged(spot, plan, classIndex, nowMs,
                           classIndex >= 0 ? judgeSpot(plan, classIndex, spot) : PrivilegeVerdict{});
}

namespace {
QString spotWordsJudged(const Spot &spot, const LicencePlan &plan, int classIndex, qint64 nowMs,
                        const PrivilegeVerdict &verdict)
{
    // The C locale keeps the decimal point a dot, whatever the system's language.
    const QLocale c = QLocale::c();
    // Whole minutes, rounded down: a spot 150000 ms old reads "2 min". A spot stamped later than
    // now, by a clock ahead, reads 0 rather than a negative age.
    const qint64 minutes = std::max<qint64>(0, (nowMs - spot.newestMs) / 60000);
    QString words = QStringLiteral("%1 %2 %3, %4 min")
                        .arg(spot.call, c.toString(spot.kHz, 'f', 1),
                             spotModeName(answeredMode(spot, plan)), QString::number(minutes));
    if (spot.splitKHz)
        words += QStringLiteral(", calls on %1").arg(c.toString(*spot.splitKHz, 'f', 1));
    if (classIndex >= 0 && verdict.kind == PrivilegeVerdict::Kind::Outside)
        words += QStringLiteral(", outside %1 privileges").arg(plan.classes[size_t(classIndex)].name);
    return words;
}
} // namespace

std::vector<SpotTagInput> spotTagInputs(const std::vector<const Spot *> &spots, const LicencePlan &plan,
                                        int classIndex, qint64 nowMs, qint64 keptForMs)
{
    std::vector<SpotTagInput> inputs;
    for (size_t i = 0; i < spots.size(); ++i) {
        const Spot &spot = *spots[i];
        if (spotRow(spot.kHz) < 0)
            continue;  // kept, not drawn
        const PrivilegeVerdict verdict = judgeSpot(plan, classIndex, spot);
        const bool outside = verdict.kind == PrivilegeVerdict::Kind::Outside;
        // Judged once: the words and the tag's look say the same.
        QString tooltip = spotWordsJudged(spot, plan, classIndex, nowMs, verdict)
                          + QStringLiteral("\nSpotted by %1").arg(spot.spotters.join(QStringLiteral(", ")));
        if (!spot.comment.isEmpty())
            tooltip += QStringLiteral("\n\"%1\"").arg(spot.comment);
        if (!verdict.text.isEmpty())
            tooltip += u'\n' + verdict.text;
        // The part of the keeping time already gone, from 0 to 1: a spot 15 minutes old and kept
        // for 30 gives 0.5. A keeping time of zero or less gives 0.
        const double age = keptForMs > 0 ? std::clamp(double(nowMs - spot.newestMs) / double(keptForMs), 0.0, 1.0) : 0;
        inputs.push_back({int(i), spot.call, spot.kHz, age, outside, tooltip});
    }
    return inputs;
}

QString spotsOnBandWords(const std::vector<const Spot *> &spots, const LicencePlan &plan, int classIndex,
                         std::optional<int> pointerRow, double radioKHz, qint64 nowMs)
{
    if (!pointerRow || *pointerRow < 0 || size_t(*pointerRow) >= kBandRows.size())
        return {};
    // The band, not the row: 10 m is one band on two rows.
    const QLatin1StringView band(kBandRows[size_t(*pointerRow)].caption);
    std::vector<const Spot *> onBand;
    for (const Spot *spot : spots) {
        const int row = spotRow(spot->kHz);
        if (row >= 0 && QLatin1StringView(kBandRows[size_t(row)].caption) == band)
            onBand.push_back(spot);
    }
    if (onBand.empty())
        return {};
    // Nearest to the radio first. At equal distances the lower frequency wins, and then the call,
    // so the order does not depend on the order of the input. With the radio on 14020, a spot on
    // 14010 comes before one on 14030.
    const auto nearer = [radioKHz](const Spot *a, const Spot *b) {
        const double da = std::abs(a->kHz - radioKHz);
        const double db = std::abs(b->kHz - radioKHz);
        return da < db || (da == db && (a->kHz < b->kHz || (a->kHz == b->kHz && a->call < b->call)));
    };
    const size_t spoken = std::min(onBand.size(), size_t(kSpokenSpots));
    // Only the first kSpokenSpots are sorted and spoken, and fewer when the band holds fewer
    // spots.
    std::partial_sort(onBand.begin(), onBand.begin() + qsizetype(spoken), onBand.end(), nearer);
    QStringList words;
    for (size_t i = 0; i < spoken; ++i)
        words << spotWords(*onBand[i], plan, classIndex, nowMs);
    return QStringLiteral("Spots on %1 m: %2.").arg(band, words.join(QStringLiteral("; ")));
}
