#pragma once

// The simulated radio without its port: what it is tuned to, how it has been
// told to misbehave, how it frames what it receives and what it answers. It
// reads no clock and touches no descriptor: it is given the time each byte
// arrived and puts its answers on a PacedLine, which the simulator empties
// into the pseudo-terminal.

#include "pacedline.h"
#include "record.h"
#include "text.h"
#include "tour.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace sim {

constexpr Nanos kDefaultAnswerDelay = 5ms;
// Fill byte for "extra": easy to spot in a hex dump, and not a valid band code.
constexpr std::uint8_t kExtraFillByte = 0xEE;
// Fixed seed: the garbage of "burst" and "flood" is the same from run to run.
constexpr std::uint32_t kBurstSeed = 0x1000D;

// How the radio misbehaves on request.
struct Faults
{
    bool silent = false;
    Nanos answerDelay = kDefaultAnswerDelay;
    std::size_t partial = kRecordLength; // bytes of each record sent
    std::size_t extra = 0;               // fill bytes after the records
    // Sent instead of the records to the next request that is answered.
    std::optional<std::vector<std::uint8_t>> rawAnswer;
    // A pause inside records, as a USB serial adapter that hands bytes on in
    // chunks or a far end that loses the processor makes one: this share of
    // the records (in percent; 0: none) stops after a random 1 to 15 of its
    // bytes, for a random time up to pauseLongest, and then goes on. The line
    // carries nothing else meanwhile: what is sent later waits behind it.
    int pausePercent = 0;
    Nanos pauseLongest{0};
};

// What "status" counts.
struct Counters
{
    unsigned long long requests = 0;
    unsigned long long flagReads = 0;
    unsigned long long answers = 0;
    unsigned long long droppedRequests = 0;
    unsigned long long ignoredCommands = 0;
    unsigned long long tunings = 0;  // frequency and mode commands carried out
    unsigned long long pauses = 0;  // records paused inside
    std::size_t receivedBytes = 0;
    std::size_t sentBytes = 0;
};

// "pause 30 500" or "pause off", as the pause command and status say it.
std::string pauseText(const Faults &faults);

class Radio
{
public:
    Radio(const Tuning &start, Nanos answerDelay, bool pacing, const Log &logger);

    // Bytes from the client, all arrived at the time received.
    void receive(const std::uint8_t *bytes, std::size_t count, Nanos received);
    // Bytes of an incomplete command waiting for the rest (0-4).
    std::size_t frameFill() const { return m_frameFill; }

    Tuning tuning;
    Transmitter transmitter;
    Faults faults;
    PacedLine line;
    Tour tour;
    Counters counters;
    std::mt19937 random{kBurstSeed};
    Log log;
    bool quit = false;
    // The port's side of "status": "clients=1 speed=4800 line=8N2 ...".
    std::function<std::string()> describePort;

private:
    void takeByte(std::uint8_t byte, Nanos received);
    void answerStatus(const std::string &frameHex, Nanos received);
    void answerFlags(const std::string &frameHex, Nanos received);
    // The tuning commands, opcodes 0x0A and 0x0C (tuning.cpp): no answer.
    void tune(const std::string &frameHex);
    // Puts one record on the line from start, paused inside if the fault picks it.
    void sendRecord(const std::vector<std::uint8_t> &record, Nanos start);

    std::array<std::uint8_t, kCommandLength> m_frame{};
    std::size_t m_frameFill = 0;
};

} // namespace sim
