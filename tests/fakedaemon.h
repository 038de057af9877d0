#pragma once

// Something listening where rigctld should be that answers badly: late, a
// byte at a time, with garbage, with a line that never ends or with lines that
// never stop; or right, with answers a test sets (setAnswer) to play a radio
// in split, with XIT, or without split or a clarifier. It runs on a thread of
// its own, since the program under test waits for its answers on the window
// thread.

#include <QtGlobal>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

class FakeDaemon
{
public:
    enum class Kind {
        Answering,     // the answers of the table below, each after its own delay
        Refusing,      // "RPRT -5" to every question: the radio behind it is silent
        Late,          // right answers, each after a delay
        Trickling,     // right answers, a byte at a time
        Garbage,       // a line that is no frequency
        EndlessLine,   // bytes without an end of line, as long as we read
        EndlessLines,  // frequency lines, as long as we read, asked or not
        Mute,          // takes the connection and never says a word
        // rigctld 4.5.4's own ways, on its first connection; later ones answer right:
        ClosesAtOnce,       // closes a fresh connection under the client at once
        DropsWhenSilent,    // "RPRT -5" to the first question, then closes, as when its radio is off
    };

    explicit FakeDaemon(Kind kind, std::chrono::milliseconds delay = std::chrono::milliseconds{400})
        : m_kind(kind), m_delay(delay)
    {
        m_listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (bind(m_listener, reinterpret_cast<sockaddr *>(&address), length) != 0
            || listen(m_listener, 1) != 0
            || getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            return;
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { run(); });
    }

    ~FakeDaemon()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_listener >= 0)
            ::close(m_listener);
    }

    FakeDaemon(const FakeDaemon &) = delete;
    FakeDaemon &operator=(const FakeDaemon &) = delete;

    quint16 port() const { return m_port; }
    // Frequency questions received so far.
    int frequencyQuestions() const { return m_frequencyQuestions; }
    // Questions received so far whose first word is `command` ("s", "i", ...).
    int questions(const std::string &command) const
    {
        const std::lock_guard lock(m_mutex);
        const auto found = m_questions.find(command);
        return found == m_questions.end() ? 0 : found->second;
    }
    // What the daemon answers to a question from now on (whole lines, each
    // ending in a line end; "RPRT -11\n" to refuse it), after `delay`. Its
    // first word names the question; the rest (currVFO) is not looked at.
    void setAnswer(const std::string &command, const std::string &text,
                   std::chrono::milliseconds delay = std::chrono::milliseconds{0})
    {
        const std::lock_guard lock(m_mutex);
        m_answers[command] = {text, delay};
    }
    // Connections taken so far.
    int connections() const { return m_connections; }

private:
    using Clock = std::chrono::steady_clock;
    static constexpr int kStepMs = 20;

    bool waitFor(int fd, short events)
    {
        while (!m_stop) {
            pollfd p{fd, events, 0};
            const int n = ::poll(&p, 1, kStepMs);
            if (n > 0)
                return true;
        }
        return false;
    }

    bool pause(std::chrono::milliseconds span)
    {
        const auto until = Clock::now() + span;
        while (!m_stop && Clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds{kStepMs / 4});
        return !m_stop;
    }

    bool say(int fd, const std::string &text)
    {
        std::size_t done = 0;
        while (done < text.size()) {
            if (!waitFor(fd, POLLOUT))
                return false;
            const ssize_t n = ::send(fd, text.data() + done, text.size() - done,
                                     MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0)
                return false;
            done += std::size_t(n);
        }
        return true;
    }

    bool answer(int fd, const std::string &text)
    {
        switch (m_kind) {
        case Kind::Late:
            return pause(m_delay) && say(fd, text);
        case Kind::Trickling:
            for (const char c : text) {
                if (!pause(std::chrono::milliseconds{30}) || !say(fd, std::string(1, c)))
                    return false;
            }
            return true;
        default:
            return say(fd, text);
        }
    }

    void run()
    {
        // One connection at a time, for as long as the test runs.
        while (waitFor(m_listener, POLLIN)) {
            const int fd = accept(m_listener, nullptr, nullptr);
            if (fd < 0)
                return;
            const bool first = m_connections++ == 0;
            if (!(first && m_kind == Kind::ClosesAtOnce))
                serve(fd, first);
            ::close(fd);
        }
    }

    void serve(int fd, bool first)
    {
        std::string pending;
        char buffer[256];
        while (!m_stop) {
            if (m_kind == Kind::EndlessLine && m_frequencyQuestions > 0) {
                if (!say(fd, std::string(4096, 'A')))
                    return;
                continue;
            }
            if (m_kind == Kind::EndlessLines && m_frequencyQuestions > 0) {
                if (!say(fd, "14074000\n"))
                    return;
                continue;
            }
            if (!waitFor(fd, POLLIN))
                return;
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                return;
            pending.append(buffer, std::size_t(n));
            for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
                const std::string line = pending.substr(0, end);
                pending.erase(0, end + 1);
                if (!respond(fd, line, first))
                    return;
            }
        }
    }

    // False ends the connection.
    bool respond(int fd, const std::string &line, bool first)
    {
        if (m_kind == Kind::Mute)
            return true;
        if (line == "\\chk_vfo")
            return say(fd, "0\n");
        const std::string command = line.substr(0, line.find(' '));
        const bool frequency = command == "f";
        if (frequency)
            ++m_frequencyQuestions;
        Answer reply;
        {
            const std::lock_guard lock(m_mutex);
            ++m_questions[command];
            const auto found = m_answers.find(command);
            if (found != m_answers.end())
                reply = found->second;
        }
        if (m_kind == Kind::DropsWhenSilent && first) {
            if (!frequency)
                return true;  // the mode question waits, unanswered
            say(fd, "RPRT -5\n");
            pause(std::chrono::milliseconds{300});
            return false;  // and then the daemon hangs up
        }
        if (m_kind == Kind::EndlessLine || m_kind == Kind::EndlessLines)
            return true;
        if (m_kind == Kind::Refusing)
            return say(fd, "RPRT -5\n");
        if (m_kind == Kind::Garbage)
            return say(fd, frequency ? "HTTP/1.1 400 Bad Request\n" : "\n");
        if (m_kind == Kind::Answering)
            return pause(reply.delay) && say(fd, reply.text);
        return answer(fd, reply.text);
    }

    struct Answer
    {
        std::string text = "RPRT -11\n";  // a question the table does not know
        std::chrono::milliseconds delay{0};
    };

    Kind m_kind;
    std::chrono::milliseconds m_delay;
    int m_listener = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_frequencyQuestions{0};
    std::atomic<int> m_connections{0};
    mutable std::mutex m_mutex;
    // An FT-1000D on 14.074 MHz CW, split off, clarifier off, receiving, as
    // rigctld 4.5.4 -m 1003 answers for it.
    std::map<std::string, Answer> m_answers{
        {"f", {"14074000\n"}}, {"m", {"CW\n500\n"}}, {"s", {"0\nVFOA\n"}}, {"t", {"0\n"}},
        {"j", {"0\n"}},        {"z", {"0\n"}},        {"i", {"0\n"}},        {"x", {"\n0\n"}},
    };
    std::map<std::string, int> m_questions;
    std::thread m_thread;
};
