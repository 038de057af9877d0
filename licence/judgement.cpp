// Whether what the radio would send now lies inside a class's privileges,
// and the line that says so.
#include "privileges.h"

#include <QCoreApplication>
#include <QStringList>

#include <algorithm>
#include <limits>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("Tunemark", text);
}

// Between 80 m and 40 m lies 60 m, which countries open in channels or
// stretches of their own within about 5.25-5.45 MHz. The dial has no row for
// it: where the plan has rows there, the signal is judged on 60 m as on any
// band; where it has none, the warning gives no verdict rather than calling
// it outside the amateur bands.
constexpr HzRange kSixtyMetres{5250000, 5450000};
const QString kSixtyMetresName = QStringLiteral("60 m");

QString frequencyText(qint64 hz)
{
    // At least three decimals, as the band plans write them, more when needed.
    QString text = QString::number(mhzFromHz(hz), 'f', 6);
    while (text.endsWith(u'0') && text.indexOf(u'.') < text.size() - 4)
        text.chop(1);
    return text;
}

QString widthText(int hz)
{
    if (hz < 1000)
        return tr("%1 Hz").arg(hz);
    return tr("%1 kHz").arg(QString::number(hz / 1000.0, 'g', 4));
}

QString emissionText(Emission emission)
{
    switch (emission) {
    case Emission::Cw:
        return tr("CW");
    case Emission::Data:
        return tr("data");
    case Emission::Phone:
        return tr("phone");
    }
    return {};
}

QString capitalised(QString text)
{
    if (!text.isEmpty() && text.front().isLower())
        text.front() = text.front().toUpper();
    return text;
}

bool overlaps(HzRange a, HzRange b)
{
    return a.from < b.to && b.from < a.to;
}

std::vector<HzRange> merged(std::vector<HzRange> ranges)
{
    std::sort(ranges.begin(), ranges.end(), [](HzRange a, HzRange b) { return a.from < b.from; });
    std::vector<HzRange> out;
    for (const HzRange &r : ranges) {
        if (!out.empty() && r.from <= out.back().to)
            out.back().to = std::max(out.back().to, r.to);
        else
            out.push_back(r);
    }
    return out;
}

QString rangesText(const std::vector<HzRange> &ranges)
{
    QStringList parts;
    for (const HzRange &r : ranges)
        parts << QStringLiteral("%1-%2").arg(frequencyText(r.from), frequencyText(r.to));
    return parts.join(tr(" and "));
}

// A band of channels and short stretches (60 m) lists more places than a
// status line holds: past this many, a line names the nearest one only.
constexpr size_t kMaxListedRanges = 2;

// How one emission the mode may carry fares.
struct ContentVerdict
{
    enum class Kind {
        Fits,
        FitsWithin,  // fits if no wider than limitHz, or no stronger than power: the radio tells neither
        Outside,
    };
    Kind kind = Kind::Fits;
    Emission emission = Emission::Cw;
    int limitHz = 0;
    QString power;        // FitsWithin: the largest power of the row it fits, as the rules write it
    HzRange powerRange;   // and that row's range
    QString bandName;  // as the rules name the band where it may go
    QString reason;    // Outside: why, without "Outside ... privileges: "
    bool reachesPast = false;    // Outside: the dial frequency lies where it may go, the reach does not
    bool startsOutside = false;  // Outside: the dial frequency lies just outside, the reach reaches in
    bool bandClosed = false;     // Outside: the class has nothing at all on this band
    bool notOpen = false;        // Outside: the class may not send this emission anywhere on the band
    bool noneMay = false;        // Outside: and no class may
    QString where;     // Outside: where else on the band it may go ("phone from 14.225 MHz")
    QString ranges;    // Outside: where the class may send it on the band ("3.800-4.000"), when that is why
    bool nearest = false;  // ranges is the nearest of more places than a line lists
    bool ssbOnly = false;  // and there only as SSB phone
};

class Judge
{
public:
    Judge(const LicencePlan &plan, int classIndex, const DialBand &band, qint64 f, const QString &mode,
          const RadioSignal &signal)
        : m_plan(plan), m_class(classBit(classIndex)), m_className(plan.classes[size_t(classIndex)].name),
          m_band(band), m_f(f), m_mode(mode), m_signal(signal)
    {
    }

    PrivilegeVerdict verdict() const
    {
        std::vector<ContentVerdict> verdicts;
        for (const SignalContent &content : m_signal.contents)
            verdicts.push_back(judge(content));
        const auto is = [](ContentVerdict::Kind kind) {
            return [kind](const ContentVerdict &v) { return v.kind == kind; };
        };
        if (std::all_of(verdicts.begin(), verdicts.end(), is(ContentVerdict::Kind::Outside)))
            return {PrivilegeVerdict::Kind::Outside, tr("Outside %1 privileges: %2").arg(m_className, outsideText(verdicts))};
        if (std::all_of(verdicts.begin(), verdicts.end(), is(ContentVerdict::Kind::Fits)))
            return {};
        return {PrivilegeVerdict::Kind::Depends, dependsText(verdicts)};
    }

private:
    bool onBand(const PlanPrivilege &p) const { return overlaps(p.range, m_band.range); }
    bool mine(const PlanPrivilege &p) const { return (p.classes & m_class) && onBand(p); }
    bool grants(const PlanPrivilege &p, Emission e) const { return mine(p) && (p.emissions & emissionBit(e)); }
    static bool allows(const PlanPrivilege &p, const SignalContent &c)
    {
        if (c.emission == Emission::Phone && p.singleSidebandPhone && !c.singleSideband)
            return false;
        const int limit = p.maxBandwidth(c.emission);
        return limit == 0 || c.necessaryHz == 0 || c.necessaryHz <= limit;
    }
    HzRange clipped(HzRange r) const { return {std::max(r.from, m_band.range.from), std::min(r.to, m_band.range.to)}; }

    // The band's name as the rules give it where this emission may go over
    // all of range: CW on 3.500 MHz is on 80 m even though CW may go on up
    // into 75 m. A range the rules name nowhere, or in two names, takes the
    // dial row's.
    QString bandNameOver(Emission e, HzRange range) const
    {
        for (const PlanPrivilege &p : m_plan.privileges) {
            if (!p.band.isEmpty() && grants(p, e) && p.range.from <= range.from && range.to <= p.range.to)
                return p.band;
        }
        return m_band.name;
    }
    // The name at an edge, on the side where the emission may go.
    QString bandNameAtEdge(Emission e, qint64 edge, bool goesUp) const
    {
        return bandNameOver(e, goesUp ? HzRange{edge, edge + 1} : HzRange{edge - 1, edge});
    }

    // Why a row that grants the emission refuses this signal, when a width
    // is what binds: "FM needs 16 kHz; 28.000-29.000 MHz allows at most 7 kHz".
    QString widthRefusal(const PlanPrivilege &p, const SignalContent &c) const
    {
        const int limit = p.maxBandwidth(c.emission);
        if (limit == 0 || c.necessaryHz <= limit)
            return {};
        return tr("%1 needs %2; %3-%4 MHz allows at most %5")
            .arg(m_mode, widthText(c.necessaryHz), frequencyText(p.range.from), frequencyText(p.range.to),
                 widthText(limit));
    }

    // Of several stretches, the one nearest the dial frequency, and whether
    // it lies above it.
    std::pair<HzRange, bool> nearestOf(const std::vector<HzRange> &choices) const
    {
        const auto above = std::find_if(choices.begin(), choices.end(), [&](HzRange r) { return r.from > m_f; });
        if (above != choices.end() && (above == choices.begin() || above->from - m_f < m_f - std::prev(above)->to))
            return {*above, true};
        return {*std::prev(above), false};
    }

    // The signal reaches across the edge of a stretch where it may go: that
    // edge and how far the signal reaches, as "reaches" lines say it. above:
    // the edge crossed is the stretch's upper one. fromOutside: the dial
    // frequency lies outside the stretch, and the signal reaches into it.
    void reachesAcross(ContentVerdict &v, const SignalContent &c, HzRange usable, bool above,
                       bool fromOutside) const
    {
        const QString emission = emissionText(c.emission);
        const HzRange reach = m_signal.reach;
        const qint64 edge = above ? usable.to : usable.from;
        const qint64 reached = above ? reach.to : reach.from;
        v.bandName = bandNameAtEdge(c.emission, edge, !above);
        const QString edgeText = (above ? tr("%1 on %2 ends at %3 MHz") : tr("%1 on %2 begins at %3 MHz"))
                                     .arg(emission, v.bandName, frequencyText(edge));
        if (fromOutside) {
            // Both ends, since the dial frequency itself may be one of them
            // (USB's carrier): "USB on 14.224 MHz spans 14.224-14.227 MHz".
            v.reason = tr("%1 on %2 MHz spans %3-%4 MHz; %5")
                           .arg(m_mode, frequencyText(m_f), frequencyText(reach.from), frequencyText(reach.to), edgeText);
            v.where = above ? tr("%1 up to %2 MHz").arg(emission, frequencyText(edge))
                            : tr("%1 from %2 MHz").arg(emission, frequencyText(edge));
        } else {
            v.reason = tr("%1 on %2 MHz reaches %3 MHz; %4").arg(m_mode, frequencyText(m_f), frequencyText(reached), edgeText);
            // Never "phone from 28.300 MHz" while the readout shows 28.300 on LSB.
            v.where = (above ? tr("%1 ends at %2 MHz, and %3 here reaches %4 MHz")
                             : tr("%1 begins at %2 MHz, and %3 here reaches %4 MHz"))
                          .arg(emission, frequencyText(edge), m_mode, frequencyText(reached));
        }
        // Past the edge the emission may still go, only not this wide: the
        // width is what binds, not the edge (Germany's Class N sends SSB
        // from 28.000 MHz, FM only from 29.000).
        const HzRange beyond = above ? HzRange{usable.to, reach.to} : HzRange{reach.from, usable.from};
        for (const PlanPrivilege &p : m_plan.privileges) {
            if (grants(p, c.emission) && overlaps(p.range, beyond) && !allows(p, c)) {
                if (const QString width = widthRefusal(p, c); !width.isEmpty()) {
                    v.reason = width;
                    v.where = width;
                }
                break;
            }
        }
    }

    ContentVerdict judge(const SignalContent &c) const
    {
        ContentVerdict v;
        v.emission = c.emission;
        std::vector<HzRange> granted, usable;
        bool allSingleSideband = true;
        const PlanPrivilege *refusedHere = nullptr;  // grants it at the dial frequency, but not this signal
        for (const PlanPrivilege &p : m_plan.privileges) {
            if (!grants(p, c.emission))
                continue;
            granted.push_back(clipped(p.range));
            allSingleSideband = allSingleSideband && p.singleSidebandPhone;
            if (allows(p, c))
                usable.push_back(clipped(p.range));
            else if (p.range.contains(m_f) && !refusedHere)
                refusedHere = &p;
        }
        granted = merged(std::move(granted));
        usable = merged(std::move(usable));
        const HzRange reach = m_signal.reach;
        const auto inside = std::find_if(usable.begin(), usable.end(), [&](HzRange r) {
            return r.from <= reach.from && reach.to <= r.to;
        });
        if (inside != usable.end()) {
            v.bandName = bandNameOver(c.emission, reach);
            for (const PlanPrivilege &p : m_plan.privileges) {
                if (!grants(p, c.emission) || !overlaps(p.range, reach))
                    continue;
                // Data of a width the radio cannot tell: the narrowest limit
                // of the rows it lands on is what the operator must keep to.
                const int limit = p.maxBandwidth(c.emission);
                if (c.necessaryHz == 0 && limit > 0 && (v.limitHz == 0 || limit < v.limitHz))
                    v.limitHz = limit;
                if (!p.maxPower.isEmpty() && v.power.isEmpty()) {
                    v.power = p.maxPower;
                    v.powerRange = p.range;
                }
            }
            v.kind = v.limitHz > 0 || !v.power.isEmpty() ? ContentVerdict::Kind::FitsWithin
                                                         : ContentVerdict::Kind::Fits;
            return v;
        }

        v.kind = ContentVerdict::Kind::Outside;
        const QString emission = emissionText(c.emission);
        const QString ssbOnly = c.emission == Emission::Phone && allSingleSideband ? tr(", SSB only") : QString();
        const auto containing = std::find_if(usable.begin(), usable.end(), [&](HzRange r) { return r.contains(m_f); });
        const auto reachedInto = std::find_if(usable.begin(), usable.end(), [&](HzRange r) { return overlaps(r, reach); });
        if (containing != usable.end()) {
            // Sent where it may go, but its reach crosses an edge.
            v.reachesPast = true;
            reachesAcross(v, c, *containing, reach.to > containing->to, false);
        } else if (refusedHere) {
            v.bandName = bandNameOver(c.emission, {m_f, m_f});
            v.reason = widthRefusal(*refusedHere, c);
            if (v.reason.isEmpty()) {
                v.reason = tr("%1 on %2 is %3 MHz%4").arg(emission, v.bandName, rangesText(granted), ssbOnly);
                v.ranges = rangesText(granted);
                v.ssbOnly = !ssbOnly.isEmpty();
            }
            v.where = v.reason;
        } else if (reachedInto != usable.end()) {
            // Sent just outside a stretch where it may go, and reaching into it.
            v.startsOutside = true;
            reachesAcross(v, c, *reachedInto, reachedInto->from <= reach.from, true);
        } else if (!granted.empty()) {
            // The nearest stretch where this signal may go, for the neutral line.
            const std::vector<HzRange> &choices = usable.empty() ? granted : usable;
            const auto [near, isAbove] = nearestOf(choices);
            v.where = isAbove ? tr("%1 from %2 MHz").arg(emission, frequencyText(near.from))
                              : tr("%1 up to %2 MHz").arg(emission, frequencyText(near.to));
            if (granted.size() > kMaxListedRanges) {
                const HzRange shown = nearestOf(granted).first;
                v.bandName = bandNameOver(c.emission, shown);
                v.ranges = rangesText({shown});
                v.nearest = true;
                v.reason = tr("the nearest %1 on %2 is %3 MHz%4").arg(emission, v.bandName, v.ranges, ssbOnly);
            } else {
                v.bandName = bandNameAtEdge(c.emission, granted.front().from, true);
                v.ranges = rangesText(granted);
                v.reason = tr("%1 on %2 is %3 MHz%4").arg(emission, v.bandName, v.ranges, ssbOnly);
            }
            v.ssbOnly = !ssbOnly.isEmpty();
        } else {
            v.bandName = m_band.name;
            v.notOpen = true;
            v.bandClosed = std::none_of(m_plan.privileges.begin(), m_plan.privileges.end(),
                                        [&](const PlanPrivilege &p) { return mine(p); });
            // "Not open to General" says another class may; where none may, say that.
            v.noneMay = std::none_of(m_plan.privileges.begin(), m_plan.privileges.end(), [&](const PlanPrivilege &p) {
                return onBand(p) && (p.emissions & emissionBit(c.emission));
            });
            v.where = v.noneMay ? tr("no %1 on %2").arg(emission, m_band.name)
                                : tr("%1 on %2 is not open to %3").arg(emission, m_band.name, m_className);
            v.reason = v.bandClosed ? tr("%1 is not open to %2").arg(m_band.name, m_className) : v.where;
        }
        return v;
    }

    QString outsideText(const std::vector<ContentVerdict> &verdicts) const
    {
        // The dial frequency is where something may go, and the reach is not:
        // that edge is what the operator needs to hear of; next, a signal
        // that starts just outside where it may go and reaches in.
        for (const bool ContentVerdict::*edge : {&ContentVerdict::reachesPast, &ContentVerdict::startsOutside}) {
            for (const ContentVerdict &v : verdicts) {
                if (v.*edge)
                    return v.reason;
            }
        }
        if (verdicts.size() == 1 || verdicts.front().bandClosed)
            return verdicts.front().reason;
        // Several emissions, none of which may go here: where each may go,
        // kept short enough for the status line ("phone 3.800-4.000, data
        // 3.525-3.600 MHz"), and those the band does not open to the class.
        // Emissions that may go to the same place are named together:
        // "nearest phone and data 5.3305-5.3335 MHz".
        std::vector<std::pair<QStringList, const ContentVerdict *>> places;
        QStringList closed, noneMay, others;
        for (const ContentVerdict &v : verdicts) {
            if (!v.ranges.isEmpty()) {
                const QString what = v.ssbOnly ? tr("SSB phone") : emissionText(v.emission);
                const auto same = std::find_if(places.begin(), places.end(), [&](const auto &place) {
                    return place.second->ranges == v.ranges && place.second->nearest == v.nearest;
                });
                if (same != places.end())
                    same->first << what;
                else
                    places.push_back({{what}, &v});
            } else if (v.noneMay) {
                noneMay << emissionText(v.emission);
            } else if (v.notOpen) {
                closed << emissionText(v.emission);
            } else {
                others << v.reason;
            }
        }
        QStringList where;
        for (const auto &[what, v] : places)
            where << (v->nearest ? tr("nearest %1 %2") : tr("%1 %2")).arg(what.join(tr(" and ")), v->ranges);
        QStringList parts;
        if (!where.isEmpty())
            parts << tr("%1 MHz").arg(where.join(QStringLiteral(", ")));
        parts << others;
        if (!closed.isEmpty())
            parts << (closed.size() > 1 ? tr("%1 on %2 are not open to %3") : tr("%1 on %2 is not open to %3"))
                         .arg(closed.join(tr(" and ")), m_band.name, m_className);
        if (!noneMay.isEmpty())
            parts << tr("no %1 on %2").arg(noneMay.join(tr(" or ")), m_band.name);
        return parts.join(QStringLiteral("; "));
    }

    // The power limit of the stretch the signal fits, where the rules set
    // one (60 m's are set as power), or nothing.
    QString powerText(const std::vector<ContentVerdict> &verdicts) const
    {
        for (const ContentVerdict &v : verdicts) {
            if (!v.power.isEmpty())
                return tr("at most %1 on %2-%3 MHz")
                    .arg(v.power, frequencyText(v.powerRange.from), frequencyText(v.powerRange.to));
        }
        return {};
    }

    QString dependsText(const std::vector<ContentVerdict> &verdicts) const
    {
        QStringList fitting, others;
        int limitHz = 0;
        for (const ContentVerdict &v : verdicts) {
            if (v.kind == ContentVerdict::Kind::Outside) {
                others << v.where;
                continue;
            }
            fitting << emissionText(v.emission);
            if (v.limitHz > 0)
                limitHz = limitHz == 0 ? v.limitHz : std::min(limitHz, v.limitHz);
        }
        const QString power = powerText(verdicts);
        if (others.isEmpty()) {
            // All of it may go here, as long as what the radio cannot measure
            // keeps to the limit.
            QStringList lines;
            for (const ContentVerdict &v : verdicts) {
                if (v.limitHz > 0)
                    lines << tr("%1 on %2: at most %3 wide for %4")
                                 .arg(capitalised(emissionText(v.emission)), v.bandName, widthText(v.limitHz), m_className);
            }
            if (!power.isEmpty())
                lines << (lines.isEmpty() ? capitalised(power) : power);
            return lines.join(QStringLiteral("; "));
        }
        const QString limit = limitHz > 0 ? tr(", at most %1 wide").arg(widthText(limitHz)) : QString();
        QString text = tr("%1 on %2 MHz: %3 only for %4%5; %6")
                           .arg(m_mode, frequencyText(m_f), fitting.join(tr(" and ")), m_className, limit,
                                others.join(QStringLiteral("; ")));
        if (!power.isEmpty())
            text += QStringLiteral("; ") + power;
        return text;
    }

    const LicencePlan &m_plan;
    ClassSet m_class;
    QString m_className;
    DialBand m_band;
    qint64 m_f;
    QString m_mode;
    const RadioSignal &m_signal;
};

} // namespace

namespace {
PrivilegeVerdict judgeHere(const LicencePlan &plan, int classIndex, const std::vector<DialBand> &bands,
                           double frequencyMHz, const QString &mode, const std::optional<RadioSignal> &signal);
} // namespace

PrivilegeVerdict judgeSignal(const LicencePlan &plan, int classIndex,
                             const std::vector<DialBand> &bands, double frequencyMHz,
                             const QString &mode, const std::optional<RadioSignal> &signal,
                             const QString &sending)
{
    PrivilegeVerdict verdict = judgeHere(plan, classIndex, bands, frequencyMHz, mode, signal);
    if (sending.isEmpty() || verdict.text.isEmpty())
        return verdict;
    // Where the signal goes comes first: the readout shows where the radio
    // listens, and a reason about another frequency would contradict it.
    const QString outsidePrefix = tr("Outside %1 privileges: ").arg(classIndex >= 0 ? plan.classes[size_t(classIndex)].name : QString());
    if (verdict.kind == PrivilegeVerdict::Kind::Outside && verdict.text.startsWith(outsidePrefix))
        verdict.text = outsidePrefix + sending + QStringLiteral("; ") + verdict.text.mid(outsidePrefix.size());
    else if (verdict.kind == PrivilegeVerdict::Kind::Outside)
        verdict.text += QStringLiteral(": ") + sending;
    else
        verdict.text = capitalised(sending) + QStringLiteral("; ") + verdict.text;
    return verdict;
}

namespace {
PrivilegeVerdict judgeHere(const LicencePlan &plan, int classIndex, const std::vector<DialBand> &bands,
                           double frequencyMHz, const QString &mode, const std::optional<RadioSignal> &signal)
{
    using Kind = PrivilegeVerdict::Kind;
    const qint64 f = hzFromMHz(frequencyMHz);
    const QString frequency = frequencyText(f);
    const auto row = std::find_if(bands.begin(), bands.end(),
                                  [f](const DialBand &b) { return b.range.contains(f); });
    if (row == bands.end()) {
        qint64 dialFrom = std::numeric_limits<qint64>::max();
        qint64 dialTo = std::numeric_limits<qint64>::min();
        for (const DialBand &b : bands) {
            dialFrom = std::min(dialFrom, b.range.from);
            dialTo = std::max(dialTo, b.range.to);
        }
        const bool beyondTheDial = f < dialFrom || f > dialTo;
        if (kSixtyMetres.contains(f)) {
            const bool planHasSixty = std::any_of(plan.privileges.begin(), plan.privileges.end(),
                                                  [](const PlanPrivilege &p) { return overlaps(p.range, kSixtyMetres); });
            if (!planHasSixty)
                return {Kind::NotShown, tr("No licence privileges shown for %1 MHz: the %2 plan "
                                           "has no rows for 60 m").arg(frequency, plan.name)};
            if (!signal)
                return {Kind::NotShown, tr("No licence privileges shown for the mode %1: what it sends "
                                           "cannot be told").arg(mode)};
            // Between its channels 60 m is still the band: the line names
            // the nearest channel rather than calling it no amateur band.
            return Judge(plan, classIndex, {kSixtyMetres, kSixtyMetresName}, f, mode, *signal).verdict();
        }
        if (beyondTheDial)
            return {Kind::NotShown, tr("No licence privileges shown for %1 MHz: the dial shows "
                                       "160 m to 10 m").arg(frequency)};
        return {Kind::Outside, tr("Outside the amateur bands")};
    }
    // The whole band: the rows of its name that touch this one.
    DialBand band = *row;
    for (bool grew = true; grew;) {
        grew = false;
        for (const DialBand &b : bands) {
            if (b.name == band.name && b.range.to >= band.range.from && b.range.from <= band.range.to
                && (b.range.from < band.range.from || b.range.to > band.range.to)) {
                band.range = {std::min(band.range.from, b.range.from), std::max(band.range.to, b.range.to)};
                grew = true;
            }
        }
    }
    // A stretch of a dial row that no class of the plan may use (Region 1's
    // 80 m ends at 3.800 MHz) is not an amateur band there.
    const bool anyoneHere = std::any_of(plan.privileges.begin(), plan.privileges.end(),
                                        [f](const PlanPrivilege &p) { return p.range.contains(f); });
    if (!anyoneHere)
        return {Kind::Outside, tr("Outside the amateur bands")};
    if (!signal)
        return {Kind::NotShown, tr("No licence privileges shown for the mode %1: what it sends "
                                   "cannot be told").arg(mode)};
    return Judge(plan, classIndex, band, f, mode, *signal).verdict();
}
} // namespace
