#pragma once

// The simulated FT-1000D for the end-to-end tests and the benchmarks:
// ft1000d-sim on a pseudo-terminal, told what to do through its standard
// input.

#include <QProcess>
#include <QString>
#include <QStringList>

class SimRadio
{
public:
    // Starts the simulator named by FT1000D_SIM (CTest sets it), else the one
    // built beside the tests, and waits for the pseudo-terminal it listens on.
    explicit SimRadio(const QStringList &arguments = {});
    ~SimRadio() { kill(); }

    SimRadio(const SimRadio &) = delete;
    SimRadio &operator=(const SimRadio &) = delete;

    // Whether it runs; if not, problem() says why.
    bool ok() const { return m_problem.isEmpty(); }
    const QString &problem() const { return m_problem; }
    // The pseudo-terminal the program opens as the radio's port.
    const QString &path() const { return m_path; }

    // Sends one command and waits for its acknowledgement: the radio has taken
    // it before the next request arrives. False when it did not say "ok".
    bool command(const QString &line);

    // Sends one command and returns its answer line ("ok status ..."), or an
    // empty line when none came within 5 s.
    QString ask(const QString &line);

    // Ends the radio the hard way: its pseudo-terminal hangs up, as a pulled cable does.
    void kill();

private:
    QString readLine(int timeoutMs = 5000);

    QProcess m_process;
    QString m_path;
    QString m_problem;
};
