#include "description.h"

#include "bandrows.h"
#include "pointer.h"
#include "privileges.h"

#include <QStringList>

namespace {
// "A", "A and B", "A, B and C".
QString inWords(const QStringList &items)
{
    if (items.size() < 2)
        return items.join(QString());
    return items.mid(0, items.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") + items.last();
}

QString emissionsInWords(EmissionSet emissions)
{
    QStringList names;
    if (emissions & emissionBit(Emission::Cw))
        names << QStringLiteral("CW");
    if (emissions & emissionBit(Emission::Data))
        names << QStringLiteral("data");
    if (emissions & emissionBit(Emission::Phone))
        names << QStringLiteral("phone");
    return inWords(names);
}
// "Amateur Extra, Advanced and General may send CW and data; Technician and
// Novice may send CW": the stretch's emissions belong to the stretch as a
// whole, so classes are grouped by what each of them may send there, never
// one set of rights said of classes that do not share it.
QString whoMaySendWhat(const LicencePlan &plan, const PlanStretch &stretch)
{
    // The stretches are cut at every row's ends, so a row covers the whole
    // stretch or none of it.
    std::vector<EmissionSet> perClass(plan.classes.size(), 0);
    for (const PlanPrivilege &p : plan.privileges) {
        if (p.range.from > stretch.range.from || p.range.to < stretch.range.to)
            continue;
        for (size_t c = 0; c < perClass.size(); ++c) {
            if (p.classes & classBit(int(c)))
                perClass[c] |= p.emissions;
        }
    }
    // Groups in the plan's order of classes, each at its first class.
    QStringList groups;
    std::vector<bool> said(perClass.size(), false);
    for (size_t c = 0; c < perClass.size(); ++c) {
        if (said[c] || !(stretch.classes & classBit(int(c))) || perClass[c] == 0)
            continue;
        QStringList names;
        for (size_t d = c; d < perClass.size(); ++d) {
            if (!said[d] && (stretch.classes & classBit(int(d))) && perClass[d] == perClass[c]) {
                names << plan.classes[d].name;
                said[d] = true;
            }
        }
        groups << QStringLiteral("%1 may send %2").arg(inWords(names), emissionsInWords(perClass[c]));
    }
    return groups.join(QStringLiteral("; "));
}
} // namespace

QString describeDial(const Dial &dial, const LicencePlan &plan, const std::optional<RadioStatus> &status,
                     int classIndex, const QString &verdict, const QString &spots)
{
    if (!status)
        return QStringLiteral("No frequency from the radio yet.");
    QStringList sentences;
    const PointerPlace place = pointerPlace(*status);
    const QString frequency = QStringLiteral("%1 MHz").arg(status->frequencyMHz, 0, 'f', 3);
    if (!place.row) {
        sentences << frequency + QStringLiteral(", outside the bands of the dial.");
    } else {
        const BandRow &row = kBandRows[size_t(*place.row)];
        sentences << QStringLiteral("%1, %2 m.").arg(frequency, QLatin1StringView(row.caption));
        const qint64 hz = hzFromMHz(status->frequencyMHz);
        const std::vector<PlanStretch> stretches =
            planStretches(plan, {hzFromMHz(row.startMHz), hzFromMHz(row.endMHz)});
        const auto at = std::find_if(stretches.begin(), stretches.end(),
                                     [hz](const PlanStretch &s) { return s.range.contains(hz); });
        if (at == stretches.end()) {
            sentences << QStringLiteral("No class may send here.");
        } else {
            sentences << QStringLiteral("Segment: %1.").arg(whoMaySendWhat(plan, *at));
        }
    }
    for (const NoteHandle &note : dial.handles.notes) {
        if (dial.face.element(note.element).visible)
            sentences << QStringLiteral("Band plan: %1.").arg(dial.face.element(note.element).text);
    }
    if (classIndex >= 0) {
        const QString name = plan.classes[size_t(classIndex)].name;
        sentences << (verdict.isEmpty() ? QStringLiteral("%1: inside its privileges.").arg(name)
                                        : QStringLiteral("%1: %2").arg(name, verdict));
    }
    if (!spots.isEmpty())
        sentences << spots;
    return sentences.join(u' ');
}
