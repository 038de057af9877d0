#pragma once

#include "plan.h"
#include "radiosignal.h"

#include <QString>

#include <vector>

// A stretch of frequencies over which the same classes may send the same
// emissions: what the dial draws as one segment.
struct PlanStretch
{
    HzRange range;
    ClassSet classes = 0;      // never empty: stretches no class may use are left out
    EmissionSet emissions = 0; // what any of those classes may send there
};

// The stretches between from and to, in frequency order, neighbours that
// agree in classes and emissions merged into one.
std::vector<PlanStretch> planStretches(const LicencePlan &plan, HzRange within);

// Where one class may send one emission within a range, touching ranges merged.
std::vector<HzRange> classRanges(const LicencePlan &plan, int classIndex, Emission emission,
                                 HzRange within);

// A band of the dial, as the warning names it.
struct DialBand
{
    HzRange range;
    QString name;  // "80 m"
};

struct PrivilegeVerdict
{
    enum class Kind {
        Inside,    // all of the signal lies where the class may send it: nothing to say
        Outside,   // text: "Outside General privileges: ..."
        NotShown,  // text: why no verdict is given (a band the dial does not show)
    };
    Kind kind = Kind::Inside;
    QString text;
};

// Whether the whole of the signal lies inside the class's privileges for its
// emission (47 CFR 97.307(b): emissions stay inside the segment the operator
// may use). bands are the dial's rows: between them every class is outside,
// except round 60 m; below and above them nothing is judged. mode is what the
// radio reported, for the text when no signal can be made of it.
PrivilegeVerdict judgeSignal(const LicencePlan &plan, int classIndex,
                             const std::vector<DialBand> &bands, double frequencyMHz,
                             const QString &mode, const std::optional<RadioSignal> &signal);
