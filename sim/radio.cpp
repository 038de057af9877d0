#include "radio.h"

#include <algorithm>
#include <utility>

namespace sim {

std::string pauseText(const Faults &faults)
{
    if (faults.pausePercent == 0)
        return "pause off";
    return strprintf("pause %d %g", faults.pausePercent, toMs(faults.pauseLongest));
}

Radio::Radio(const Tuning &start, Nanos answerDelay, bool pacing, const Log &logger)
    : tuning(start), line(pacing), log(logger)
{
    faults.answerDelay = answerDelay;
}

void Radio::receive(const std::uint8_t *bytes, std::size_t count, Nanos received)
{
    counters.receivedBytes += count;
    for (std::size_t i = 0; i < count; ++i)
        takeByte(bytes[i], received);
}

// The radio counts bytes in fives. Over the pseudo-terminal the request
// arrives the moment the client writes it; on a real cable its five bytes
// take 5 x 2.29 ms to cross, so the radio sees the fifth byte that much
// later. The answer clock starts there, so that a whole exchange takes as
// long as it does with the radio: (5 + 16) x 2.29 ms plus the delay.
void Radio::takeByte(std::uint8_t byte, Nanos received)
{
    m_frame[m_frameFill++] = byte;
    if (m_frameFill < kCommandLength)
        return;
    m_frameFill = 0;
    const std::string frameHex = hexBytes(m_frame.data(), m_frame.size());
    if (m_frame[kOpcodeIndex] == kOpReadFlags) {
        answerFlags(frameHex, received);
    } else if (m_frame[kOpcodeIndex] == kOpStatusUpdate) {
        answerStatus(frameHex, received);
    } else if (m_frame[kOpcodeIndex] == kOpSetFrequency || m_frame[kOpcodeIndex] == kOpSetMode) {
        tune(frameHex);
    } else {
        ++counters.ignoredCommands;
        log("rx %s: not a status request, ignored", frameHex.c_str());
    }
}

void Radio::answerStatus(const std::string &frameHex, Nanos received)
{
    ++counters.requests;
    if (faults.silent) {
        ++counters.droppedRequests;
        log("rx %s: status request, dropped (silent)", frameHex.c_str());
        return;
    }

    std::vector<std::uint8_t> answer;
    std::string what;
    int records = 0;
    if (faults.rawAnswer) {
        answer = std::move(*faults.rawAnswer);
        faults.rawAnswer.reset();
        what = "raw answer";
    } else {
        // The VFO data holds two records, VFO A's and VFO B's; the
        // operating data is VFO A's, the VFO this radio listens on.
        records = m_frame[kUpdateSelectorIndex] == kUpdateVfoData ? 2 : 1;
        const std::array<StatusRecord, 2> vfos{tuning.record(), transmitter.vfoB.record()};
        for (int i = 0; i < records; ++i) {
            const auto &record = vfos[std::size_t(i)];
            answer.insert(answer.end(), record.begin(), record.begin() + static_cast<long>(faults.partial));
        }
        answer.insert(answer.end(), faults.extra, kExtraFillByte);
        what = records == 2 ? "VFO A and B records" : "record";
    }
    ++counters.answers;
    const Nanos start = received + kRequestLineTime + faults.answerDelay;
    log("rx %s: status request; %s of %zu bytes due from +%.3f ms: %s", frameHex.c_str(), what.c_str(),
        answer.size(), toMs(std::max(start, line.freeAt()) - received),
        hexBytes(answer.data(), answer.size()).c_str());
    if (records == 0 || faults.pausePercent == 0) {
        line.queue(answer, start);
        return;
    }
    const auto recordEnd = [&](int i) { return answer.begin() + static_cast<long>((i + 1) * faults.partial); };
    for (int i = 0; i < records; ++i)
        sendRecord({answer.begin() + static_cast<long>(i * faults.partial), recordEnd(i)}, start);
    line.queue({recordEnd(records - 1), answer.end()}, start);
}

void Radio::sendRecord(const std::vector<std::uint8_t> &record, Nanos start)
{
    std::uniform_int_distribution<int> percent(1, 100);
    if (record.size() < 2 || percent(random) > faults.pausePercent) {
        line.queue(record, start);
        return;
    }
    std::uniform_int_distribution<std::size_t> at(1, record.size() - 1);
    std::uniform_int_distribution<Nanos::rep> length(0, faults.pauseLongest.count());
    const std::size_t before = at(random);
    const Nanos pause{length(random)};
    ++counters.pauses;
    line.queue({record.begin(), record.begin() + static_cast<long>(before)}, start);
    log("record paused after %zu of its bytes for %.3f ms", before, toMs(pause));
    line.queue({record.begin() + static_cast<long>(before), record.end()}, line.freeAt() + pause);
}

// The status flags: split and transmitting as told ("split", "tx"), the rest
// clear, which Hamlib reads as VFO A in use. Its driver does not look at the
// two ID bytes; they are sent as zeros.
void Radio::answerFlags(const std::string &frameHex, Nanos received)
{
    ++counters.flagReads;
    if (faults.silent) {
        log("rx %s: status flags request, dropped (silent)", frameHex.c_str());
        return;
    }
    const auto bytes = transmitter.flags();
    std::vector<std::uint8_t> flags(bytes.begin(), bytes.end());
    static_assert(std::tuple_size_v<decltype(bytes)> == kFlagsLength);
    const Nanos start = received + kRequestLineTime + faults.answerDelay;
    log("rx %s: status flags request; %zu bytes due from +%.3f ms: %s", frameHex.c_str(), flags.size(),
        toMs(std::max(start, line.freeAt()) - received), hexBytes(flags.data(), flags.size()).c_str());
    line.queue(flags, start);
}

} // namespace sim
