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

// A row of the dial, as the warning names its band. Rows of one name that
// touch are one band (10 m is drawn on two rows, 28-29 and 29-29.7 MHz).
struct DialBand
{
    HzRange range;
    QString name;  // "80 m"
};

struct PrivilegeVerdict
{
    enum class Kind {
        Inside,    // all the mode may carry fits the class's privileges: nothing to say
        Depends,   // it fits for some of what the mode may carry (a sideband
                   // carries phone or data), or only if the signal is no
                   // wider than a limit the radio cannot check: text says
                   // what the operator may send there, in a neutral voice
        Outside,   // nothing the mode may carry fits: "Outside General privileges: ..."
        NotShown,  // text: why no verdict is given (a band the dial does not show)
    };
    Kind kind = Kind::Inside;
    QString text;
};

// Whether the signal lies inside the class's privileges, for every emission
// its mode may carry: its whole reach inside a stretch where the class may
// send that emission (47 CFR 97.307(b): emissions stay inside the segment the
// operator may use; edges belong to the segment), its necessary bandwidth
// within the largest the row allows, phone single sideband where the row
// wants it. Judged on the band, not the dial row. bands are the dial's rows:
// between them every class is outside, except round 60 m; below and above
// them nothing is judged. mode is what the radio reported, for the text.
// sending, when the signal goes elsewhere than where the radio listens,
// names where ("transmitting on 14.160 MHz USB (split)"), and every text but
// Inside's says it first: "Outside General privileges: transmitting on ...;
// phone on 20 m ...".
PrivilegeVerdict judgeSignal(const LicencePlan &plan, int classIndex,
                             const std::vector<DialBand> &bands, double frequencyMHz,
                             const QString &mode, const std::optional<RadioSignal> &signal,
                             const QString &sending = {});
