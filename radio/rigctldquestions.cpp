#include "rigctldquestions.h"

#include <algorithm>

namespace {
using Clock = RigctldQuestions::Clock;
using Question = RigctldQuestions::Question;

// The questions of a poll (Question, in that order) and how
// often each is asked: when due (`every` since it was last asked) if it fits
// in what is left of the tick's line time, and once it is `latest` overdue
// whatever the tick holds. The ticks come 100 ms apart, never exactly: a
// question is due half a tick early, so that "every 300 ms" is every third
// tick and not every fourth.
struct Plan
{
    const char *command;
    std::chrono::milliseconds every;
    std::chrono::milliseconds latest;
    bool whileSplit;  // asked only while split is on
};
using namespace std::chrono_literals;
constexpr std::array<Plan, 8> kPlans{{
    {"f", 0ms, 0ms, false},          // every poll
    {"m", 0ms, 1000ms, false},       // every poll it fits in
    {"s", 300ms, 600ms, false},      // split: seen within some 600 ms, as rigctld's cache of it lasts 500 ms
    {"t", 300ms, 1000ms, false},     // PTT
    {"z", 1000ms, 2000ms, false},    // XIT: moves the transmit frequency
    {"i", 1000ms, 2000ms, true},     // the transmit frequency
    {"x", 2000ms, 4000ms, true},     // the transmit mode
    {"j", 2000ms, 4000ms, false},    // RIT: moves only the receiver
}};
constexpr auto kDueSlack = 50ms;
// The line time a tick may plan for: what a poll waits.
constexpr std::chrono::milliseconds kLineBudget{100};
// A question never answered yet may take the whole of it.
constexpr std::chrono::milliseconds kUnheard = kLineBudget;
// An answer this soon after the one before was not read from the radio: it
// came from rigctld's cache (the FT-1000D's quickest read, its status flags,
// takes 28 ms; a loopback or LAN round trip well under this).
constexpr std::chrono::milliseconds kFromCache{15};
// How long rigctld 4.5.4 answers f, m, s and t from its cache after reading
// the radio for them (its default; measured: with f asked every tick, the
// radio is read for it every sixth), and the margin kept from its end.
constexpr std::chrono::milliseconds kRigctldCache{500};
constexpr std::chrono::milliseconds kCacheMargin{15};
} // namespace

const char *RigctldQuestions::command(Question question)
{
    static_assert(kPlans.size() == kQuestions);
    return kPlans[question].command;
}

void RigctldQuestions::forget()
{
    m_lineTimes.fill({});
    m_lacking.fill(false);
    m_answerClock.reset();
    m_longestRead.reset();
}

bool RigctldQuestions::isDue(Question question, TimePoint now, bool splitOn) const
{
    const Plan &plan = kPlans[question];
    if (m_lacking[question] || (plan.whileSplit && !splitOn))
        return false;
    const std::optional<TimePoint> &asked = m_lineTimes[question].askedAt;
    return !asked || now - *asked >= plan.every - kDueSlack;
}

Clock::duration RigctldQuestions::expectedLineTime(Question question, TimePoint at) const
{
    const LineTime &t = m_lineTimes[question];
    if (t.fromCache && t.readAt && at + kCacheMargin < *t.readAt + kRigctldCache)
        return Clock::duration::zero();
    if (t.readTime > Clock::duration::zero())
        return t.readTime;
    // Never seen read: as long as the longest read so far (nothing, for a
    // daemon that answers everything at once), or a whole tick.
    return m_longestRead.value_or(kUnheard);
}

void RigctldQuestions::answered(Question question, TimePoint takenAt)
{
    LineTime &t = m_lineTimes[question];
    if (!m_answerClock) {
        // Unwatched: rigctld may have read the radio for it, when is not known.
        t.readAt.reset();
        return;
    }
    // rigctld answers one question after the other: the time since the
    // answer before is what it took for this one.
    const Clock::duration took = takenAt - *m_answerClock;
    m_answerClock = takenAt;
    if (took < kFromCache) {
        t.fromCache = true;
    } else {
        t.readAt = takenAt;
        t.readTime = took;
    }
    m_longestRead = std::max(m_longestRead.value_or(Clock::duration::zero()),
                             took < kFromCache ? Clock::duration::zero() : took);
}

std::vector<RigctldQuestions::Asked> RigctldQuestions::plan(TimePoint now, const Known &known)
{
    std::vector<Asked> asked;
    const bool splitOn = known.split == true;
    // What rigctld is expected to spend on the line for the questions taken
    // so far: each is answered in turn, so a question's place in the tick is
    // when rigctld looks into its cache for it. With the FT-1000D (-m 1003),
    // reading the radio takes 90 ms for f, m, i, j and z (the VFO data),
    // 28 ms for s and t (the status flags), 118 ms for x (both): rigctld reads
    // it for f, m, s and t once its cache of them has run out, for the others
    // every time. Planned this way, the radio is read for f in a tick of its
    // own, for m in another, and what one tick asks fits in it.
    Clock::duration planned{};
    const auto take = [&](Question question, Need need) {
        const Clock::duration line = expectedLineTime(question, now + planned);
        LineTime &t = m_lineTimes[question];
        const bool late = t.askedAt && now - *t.askedAt >= kPlans[question].latest;
        if (need != Need::Needed && !late && planned + line > kLineBudget)
            return;
        planned += line;
        t.askedAt = now;
        asked.push_back({question, need});
    };
    // The mode, split and PTT, once known, are waited for only until the
    // bound: when rigctld reads the mode afresh it comes 90 ms after the
    // frequency, and the one read a tick before is as new as rigctld's cache
    // makes any of its answers.
    const auto unlessKnown = [](bool isKnown) { return isKnown ? Need::Wanted : Need::Needed; };
    take(AskFrequency, Need::Needed);
    if (isDue(AskMode, now, splitOn))
        take(AskMode, unlessKnown(known.mode));
    if (isDue(AskSplit, now, splitOn))
        take(AskSplit, unlessKnown(known.split.has_value()));
    if (isDue(AskPtt, now, splitOn))
        take(AskPtt, Need::Wanted);
    // The rest, longest due first; where the radio transmits waits for the
    // XIT once on a connection.
    std::vector<Question> rest;
    for (const Question question : {AskXit, AskSplitFrequency, AskSplitMode, AskRit}) {
        if (isDue(question, now, splitOn))
            rest.push_back(question);
    }
    const auto overdue = [&](Question question) {
        const std::optional<TimePoint> &at = m_lineTimes[question].askedAt;
        return at ? now - *at - kPlans[question].every : Clock::duration::max();
    };
    std::stable_sort(rest.begin(), rest.end(),
                     [&](Question a, Question b) { return overdue(a) > overdue(b); });
    for (const Question question : rest)
        take(question, question == AskXit && !known.xit ? Need::Needed : Need::None);
    return asked;
}
