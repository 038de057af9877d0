#include "transmission.h"

#include "bandrows.h"

#include <array>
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

std::optional<double> wsjtxEmissionHz(const WsjtxStatus &status)
{
    // Occupied bandwidths from WSJT-X's user guide (doc/user_guide/en/
    // protocols.adoc: "Parameters of Slow Modes", the JT4/JT9/JT65 submodes'
    // table and the Q65 submodes' table), by submode A, B, C, ...
    struct Widths
    {
        const char *mode;
        std::array<double, 8> bySubmode;  // 0: not defined
    };
    static constexpr std::array<Widths, 6> kWidths{{
        {"FT8", {50.0}},
        {"FT4", {83.3}},
        {"WSPR", {5.9}},
        {"JT9", {15.6, 29.5, 57.3, 112.8, 224.0, 446.2, 890.6, 1779.5}},
        {"JT65", {177.6, 352.6, 702.5}},
        {"JT4", {17.5, 30.6, 56.9, 122.5, 240.6, 476.9, 949.4}},
    }};
    // Q65: 65 times the tone spacing, by T/R period (rows) and submode A-E.
    struct Q65Row
    {
        std::uint32_t periodS;
        std::array<double, 5> bySubmode;
    };
    static constexpr std::array<Q65Row, 5> kQ65{{
        {15, {433, 867, 1733, 0, 0}},
        {30, {217, 433, 867, 1733, 0}},
        {60, {108, 217, 433, 867, 1733}},
        {120, {49, 98, 195, 390, 780}},
        {300, {19, 38, 75, 150, 301}},
    }};
    const int sub = status.subMode.isEmpty() ? 0 : status.subMode.front().toUpper().unicode() - u'A';
    if (sub < 0 || sub > 7)
        return std::nullopt;
    if (status.mode == u"Q65") {
        if (!status.trPeriodS || sub > 4)
            return std::nullopt;
        for (const Q65Row &row : kQ65) {
            if (row.periodS == *status.trPeriodS && row.bySubmode[size_t(sub)] > 0)
                return row.bySubmode[size_t(sub)];
        }
        return std::nullopt;
    }
    for (const Widths &w : kWidths) {
        if (status.mode == QLatin1StringView(w.mode)) {
            // FT8, FT4 and WSPR have no submodes: whatever WSJT-X sends, the width is one.
            const double width = w.bySubmode[1] == 0 ? w.bySubmode[0] : w.bySubmode[size_t(sub)];
            return width > 0 ? std::optional<double>(width) : std::nullopt;
        }
    }
    return std::nullopt;
}

Transmission transmissionOf(const RadioStatus &status, const std::optional<WsjtxStatus> &wsjtx)
{
    Transmission t = transmissionOf(status);
    if (!wsjtx || t.source == Transmission::Source::Unknown)
        return t;
    const std::optional<double> width = wsjtxEmissionHz(*wsjtx);
    const std::optional<ModeShape> shape = modeShape(t.mode);
    if (!width || !shape || shape->side == Sideband::Centre)
        return t;
    // The radio's carrier where it transmits (split or clarifier included),
    // and the audio on the sideband's side of it.
    const qint64 carrierHz = hzFromMHz(t.frequencyMHz);
    const qint64 widthHz = qint64(std::ceil(*width));
    const bool upper = shape->side == Sideband::Upper;
    const qint64 lowHz = upper ? carrierHz + wsjtx->txDfHz : carrierHz - wsjtx->txDfHz - widthHz;
    t.source = Transmission::Source::Wsjtx;
    t.txDfHz = wsjtx->txDfHz;
    t.mode = wsjtx->mode;
    t.frequencyMHz = mhzFromHz(upper ? lowHz : lowHz + widthHz);
    t.transmitting = t.transmitting || wsjtx->transmitting;
    RadioSignal signal;
    signal.reach = {lowHz, lowHz + widthHz};
    signal.contents = {SignalContent{Emission::Data, int(widthHz), false}};
    t.signal = signal;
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
    case Transmission::Source::Wsjtx:
        return QStringLiteral("transmitting %1 at %2 (WSJT-X, Tx %3 Hz)")
            .arg(t.mode, megahertzText(t.frequencyMHz), QString::number(t.txDfHz));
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
