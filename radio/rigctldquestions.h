#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <optional>
#include <vector>

// Which of rigctld's questions a poll asks, and what it waits for: each tick
// asks "f", and the others when they are due, as far as they fit in the
// tick's 100 ms of the radio's line. How long each keeps the line busy is
// learned on the connection, from the time between rigctld's answers (it
// answers one question after the other) and from when it last read the radio
// for those it keeps in its cache. A question left out too long is asked
// anyway (kPlans in the .cpp says how often each is asked).
class RigctldQuestions
{
public:
    using Clock = std::chrono::steady_clock;
    using TimePoint = Clock::time_point;

    // The questions of a poll, in the order they are asked when due
    // together, the last four longest due first.
    enum Question : std::size_t {
        AskFrequency, AskMode, AskSplit, AskPtt, AskXit, AskSplitFrequency, AskSplitMode, AskRit, kQuestions
    };
    // What the poll's reading waits for.
    enum class Need {
        None,
        // Until the bound: the mode, split and PTT once known on this
        // connection, so that a reading comes whole when the daemon answers
        // in time, and with what was read a tick before when it does not.
        Wanted,
        // Without it there is no reading: the frequency, and what is not
        // known yet on this connection (the mode, split, XIT).
        Needed,
    };
    struct Asked
    {
        Question question;
        Need need;
    };
    // What has been read on this connection, which decides what is asked and waited for.
    struct Known
    {
        bool mode = false;
        std::optional<bool> split;
        bool xit = false;
    };

    // The command that asks it: "f", "m", "s", ...
    static const char *command(Question question);

    // This tick's questions, in the order they are to be sent, each with
    // what the reading waits for of it; they count as asked at `now`.
    std::vector<Asked> plan(TimePoint now, const Known &known);
    // The questions went out at `at`: the time to each answer can be told.
    void sent(TimePoint at) { m_answerClock = at; }
    // What comes next comes unwatched (between two polls, or after a
    // setting): how long it took is not known.
    void unwatch() { m_answerClock.reset(); }
    // The answer to the question came at `takenAt`.
    void answered(Question question, TimePoint takenAt);
    // The daemon's radio lacks it: never asked again on this connection.
    void lacks(Question question) { m_lacking[question] = true; }
    // A new connection: nothing is known of it.
    void forget();

private:
    bool isDue(Question question, TimePoint now, bool splitOn) const;
    // How long rigctld will keep the line busy for the question if it
    // handles it at `at`, from what its answers have shown so far.
    Clock::duration expectedLineTime(Question question, TimePoint at) const;

    // What the answers to one question have shown of rigctld on this connection.
    struct LineTime
    {
        std::optional<TimePoint> askedAt;
        // The last answer for which rigctld read the radio, and how long that took.
        std::optional<TimePoint> readAt;
        Clock::duration readTime{};
        // Some answer came from rigctld's cache.
        bool fromCache = false;
    };
    std::array<LineTime, kQuestions> m_lineTimes{};
    std::array<bool, kQuestions> m_lacking{};
    // When the answer before the next one came (or the questions were sent),
    // while that next one's own time can be told: not for answers that came
    // between two polls, unwatched.
    std::optional<TimePoint> m_answerClock;
    // The longest time rigctld took for an answer on this connection, once one was timed.
    std::optional<Clock::duration> m_longestRead;
};
