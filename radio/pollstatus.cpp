#include "pollstatus.h"

#include <algorithm>

PollOutcome pollStatusCounted(SerialLink &link)
{
    link.write(kStatusRequest);

    const auto start = link.now();
    const auto bound = start + kQuerySlot * kQueryBound;

    int counter = 0;
    for (;;) {
        ++counter;
        if (link.bytesWaiting() >= kReplyLength || counter > kQueryBound)
            break;
        link.waitForBytes(bound);
        const auto slotsPassed = (link.now() - start) / kQuerySlot;
        counter = static_cast<int>(std::clamp<std::int64_t>(slotsPassed, counter, kQueryBound));
    }

    // Note the bound: a count that reaches 16 at query 20,000 itself is too late.
    if (counter >= kQueryBound)
        return {std::nullopt, counter};
    return {decodeStatus(link.takeAll()), counter};
}
