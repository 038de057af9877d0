#include "radiosignal.h"

#include <QString>

#include <array>

namespace {

// Widths when the source tells none (the FT-1000D's status has no passband):
// - SSB phone and data on a sideband: 3 kHz, the 300-3000 Hz audio of a
//   communications-quality sideband, all of it on one side of the carrier;
// - AM: 6 kHz, both sidebands of that audio (the designator 6K00A3E);
// - FM: 16 kHz, amateur narrow-band FM voice (16K0F3E);
// - CW and RTTY: 500 Hz around the dial frequency, more than a keyed carrier
//   or a 170 Hz-shift RTTY signal needs, so that a signal judged inside is.
constexpr int kSideband = 3000;
constexpr int kAm = 6000;
constexpr int kFm = 16000;
constexpr int kNarrow = 500;

struct NamedShape
{
    const char *name;
    ModeShape shape;
};

using enum Emission;
using enum Sideband;

// The FT-1000D's modes and Hamlib's names as rigctld sends them. FAX, SPEC,
// the digital voice modes and names Hamlib may add later are not here: what
// they send cannot be told from the name, so no privilege is judged for them.
// clang-format off
constexpr auto kShapes = std::to_array<NamedShape>({
    {"LSB",     {Phone, Lower,  kSideband}},
    {"USB",     {Phone, Upper,  kSideband}},
    {"ECSSLSB", {Phone, Lower,  kSideband}},
    {"ECSSUSB", {Phone, Upper,  kSideband}},
    {"SAL",     {Phone, Lower,  kSideband}},
    {"SAH",     {Phone, Upper,  kSideband}},
    {"AM",      {Phone, Centre, kAm}},
    {"AMS",     {Phone, Centre, kAm}},
    {"SAM",     {Phone, Centre, kAm}},
    {"DSB",     {Phone, Centre, kAm}},
    {"FM",      {Phone, Centre, kFm}},
    {"FMN",     {Phone, Centre, kFm}},
    {"CW",      {Cw,    Centre, kNarrow}},
    {"CWR",     {Cw,    Centre, kNarrow}},
    {"RTTY",    {Data,  Centre, kNarrow}},
    {"RTTYR",   {Data,  Centre, kNarrow}},
    {"PKTLSB",  {Data,  Lower,  kSideband}},
    {"PKTUSB",  {Data,  Upper,  kSideband}},
    {"PKTAM",   {Data,  Centre, kAm}},
    {"PKTFM",   {Data,  Centre, kFm}},
    {"PKTFMN",  {Data,  Centre, kFm}},
    {"FM-D",    {Data,  Centre, kFm}},
    {"AM-D",    {Data,  Centre, kAm}},
    {"LSB-D",   {Data,  Lower,  kSideband}},
    {"USB-D",   {Data,  Upper,  kSideband}},
    {"CW-R",    {Cw,    Centre, kNarrow}},
    {"CWN",     {Cw,    Centre, kNarrow}},
    {"RTTY-R",  {Data,  Centre, kNarrow}},
    {"PSK",     {Data,  Centre, kNarrow}},
    {"PSKR",    {Data,  Centre, kNarrow}},
    {"AMN",     {Phone, Centre, kAm}},
    // The FT-1000D's packet mode: on the lower sideband unless it is set for
    // FM, which its status tells only in byte 8 (Hamlib's driver reads PKT
    // without that flag as PKTLSB). Judged as the lower sideband.
    {"PKT",     {Data,  Lower,  kSideband}},
});
// clang-format on

} // namespace

std::optional<ModeShape> modeShape(QStringView mode)
{
    for (const NamedShape &named : kShapes) {
        if (mode.compare(QLatin1StringView(named.name), Qt::CaseInsensitive) == 0)
            return named.shape;
    }
    return std::nullopt;
}

std::optional<RadioSignal> radioSignal(double frequencyMHz, QStringView mode,
                                       std::optional<int> passbandHz)
{
    const std::optional<ModeShape> shape = modeShape(mode);
    if (!shape)
        return std::nullopt;
    const qint64 width = passbandHz && *passbandHz > 0 ? *passbandHz : shape->widthHz;
    const qint64 f = hzFromMHz(frequencyMHz);
    RadioSignal signal;
    signal.emission = shape->emission;
    switch (shape->side) {
    case Sideband::Lower:
        signal.occupied = {f - width, f};
        break;
    case Sideband::Upper:
        signal.occupied = {f, f + width};
        break;
    case Sideband::Centre:
        signal.occupied = {f - width / 2, f + width - width / 2};
        break;
    }
    return signal;
}
