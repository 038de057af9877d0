#include "transmission.h"

#include "bandrows.h"

#include <cmath>

Transmission transmissionOf(const RadioStatus &status)
{
    Transmission t;
    t.frequencyMHz = status.frequencyMHz;
    t.mode = status.mode;
    if (const std::optional<Transmitter> &radio = status.transmitter) {
        t.transmitting = radio->transmitting;
        if (radio->split) {
            t.source = radio->frequencyMHz ? Transmission::Source::Split : Transmission::Source::Unknown;
        } else if (radio->transmitClarifier && radio->clarifierHz != 0) {
            t.source = Transmission::Source::Clarifier;
            t.clarifierHz = radio->clarifierHz;
        }
        if (radio->frequencyMHz && t.source != Transmission::Source::Listening) {
            t.frequencyMHz = *radio->frequencyMHz;
            if (!radio->mode.isEmpty())
                t.mode = radio->mode;
        }
    }
    // The FT-1000D's records tell no passband; a rigctld's passband is its
    // receiver's, which a transmitted signal on the same VFO shares.
    t.signal = radioSignal(t.frequencyMHz, t.mode, t.source == Transmission::Source::Split ? std::nullopt
                                                                                           : status.passbandHz);
    return t;
}

QString megahertzText(double frequencyMHz)
{
    QString text = QString::number(std::round(frequencyMHz * 1e5) / 1e5, 'f', 5);
    while (text.endsWith(u'0') && text.indexOf(u'.') < text.size() - 4)
        text.chop(1);
    return text + QStringLiteral(" MHz");
}

QString transmissionText(const Transmission &t)
{
    switch (t.source) {
    case Transmission::Source::Listening:
    case Transmission::Source::Unknown:
        return {};
    case Transmission::Source::Split:
        return QStringLiteral("transmitting on %1 %2 (split)").arg(megahertzText(t.frequencyMHz), t.mode);
    case Transmission::Source::Clarifier:
        return QStringLiteral("transmitting on %1 %2 (clarifier %3%4 kHz)")
            .arg(megahertzText(t.frequencyMHz), t.mode, t.clarifierHz > 0 ? QStringLiteral("+") : QString(),
                 QString::number(t.clarifierHz / 1000.0, 'f', 2));
    }
    return {};
}

const std::vector<DialBand> &dialBands()
{
    static const std::vector<DialBand> bands = [] {
        std::vector<DialBand> list;
        for (const BandRow &r : kBandRows)
            list.push_back({{hzFromMHz(r.startMHz), hzFromMHz(r.endMHz)},
                            QStringLiteral("%1 m").arg(QLatin1StringView(r.caption))});
        return list;
    }();
    return bands;
}

PrivilegeVerdict judgeTransmission(const LicencePlan &plan, int classIndex, const Transmission &t)
{
    if (t.source == Transmission::Source::Unknown)
        return {PrivilegeVerdict::Kind::NotShown,
                QStringLiteral("No licence privileges shown: split is on, and where the radio transmits "
                               "has not been read yet")};
    return judgeSignal(plan, classIndex, dialBands(), t.frequencyMHz, t.mode, t.signal, transmissionText(t));
}
