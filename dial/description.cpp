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
            QStringList classes;
            for (int i = 0; i < int(plan.classes.size()); ++i) {
                if (at->classes & classBit(i))
                    classes << plan.classes[size_t(i)].name;
            }
            sentences << QStringLiteral("Segment: %1 may send %2.").arg(inWords(classes), emissionsInWords(at->emissions));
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
