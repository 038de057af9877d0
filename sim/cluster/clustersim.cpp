// cluster-sim: a DX-cluster node on a TCP port, for trying out and testing
// Tunemark's spots without the Internet. It greets, prompts for the call
// without a line end, takes it, and then sends spots in the layouts of the
// node families and skimmers: typed ones, a file's, or a generator's. Told
// on stdin, it misbehaves as real nodes and networks do: it cuts lines across
// writes, adds BELs, sends noise and overlong lines, and drops the line.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QPointer>
#include <QRandomGenerator>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextStream>
#include <QTimer>

#include <array>
#include <chrono>
#include <cstdio>
#include <functional>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// Each answer goes to stdout as one line and is flushed at once, because stdout read through a
// pipe is otherwise held in the C library's buffer until it fills.
void say(const QString &text)
{
    std::fputs(qPrintable(text + u'\n'), stdout);
    std::fflush(stdout);
}

// A station the generator spots, and where it may be heard: the bands'
// CW, data and phone stretches as operators use them (IARU Region 2 band
// plan's usage, near enough for a picture of activity).
struct GeneratedBand
{
    // Stretches in kHz. A phone stretch of 0 to 0, as on the 10 MHz row, marks a band without
    // phone, which generate() then spots as data.
    double cwFromKHz, cwToKHz;
    double dataKHz;     // the FT8 watering hole
    double phoneFromKHz, phoneToKHz;
};
// clang-format off
constexpr std::array<GeneratedBand, 9> kGeneratedBands{{
    { 1800,  1840,  1840,  1843,  2000},
    { 3500,  3600,  3573,  3700,  4000},
    { 7000,  7060,  7074,  7125,  7300},
    {10100, 10130, 10136,     0,     0},
    {14000, 14070, 14074, 14150, 14350},
    {18068, 18095, 18100, 18110, 18168},
    {21000, 21070, 21074, 21200, 21450},
    {24890, 24915, 24915, 24930, 24990},
    {28000, 28070, 28074, 28300, 29700},
}};
// clang-format on

class Node : public QObject
{
public:
    // Named in the greeting and in the line that confirms a login.
    QString nodeName = QStringLiteral("SIM-1");
    // Written right after the greeting with no line end, so the client sees it on the same line;
    // set from --prompt.
    QByteArray prompt = "login: ";
    // While set, every call is answered as invalid and its client is disconnected, so no one logs
    // in.
    bool refuse = false;
    // While set, a call gets a password prompt instead of a login. The client is not marked in, so
    // each further line it sends gets the same prompt.
    bool askPassword = false;
    int cut = 0;         // write lines in pieces of this many bytes; 0: whole
    bool bells = false;  // a BEL before each spot, as some nodes ring for them

    // Listens on loopback only. The connection and generator hookups are made only after listening
    // succeeds, so a failed port leaves the node idle.
    bool listen(quint16 port)
    {
        if (!m_server.listen(QHostAddress::LocalHost, port))
            return false;
        connect(&m_server, &QTcpServer::newConnection, this, &Node::accept);
        connect(&m_generator, &QTimer::timeout, this, &Node::generate);
        return true;
    }
    // The port actually bound, which differs from the one asked for when that was 0.
    quint16 port() const { return m_server.serverPort(); }

    // Reaches only clients whose dynamic property "in" was set by a completed login. Null entries
    // are sockets already deleted after a disconnect.
    void send(const QByteArray &bytes)
    {
        for (const QPointer<QTcpSocket> &client : m_clients) {
            if (!client || !client->property("in").toBool())
                continue;
            if (cut <= 0) {
                client->write(bytes);
            } else {
                // Each piece its own write, flushed, so the reader sees them apart.
                for (qsizetype at = 0; at < bytes.size(); at += cut) {
                    // With cut 4, a 10-byte line goes out as bytes 0-3, 4-7 and 8-9, because mid()
                    // shortens the last piece.
                    client->write(bytes.mid(at, cut));
                    client->flush();
                }
            }
        }
    }

    // Builds one DX Spider style line stamped with the UTC hour and minute. It counts the spot
    // even when no client is logged in to receive it.
    void spot(const QString &spotter, double kHz, const QString &call, const QString &comment)
    {
        const QTime now = QDateTime::currentDateTimeUtc().time();
        const QString time = now.toString(u"HHmm'Z'");
        // DX Spider's layout: spotter and colon in 7, the frequency in 11;
        // a skimmer feed keeps its longer spotters whole ("SK0SIM-#:").
        const bool skimmer = spotter.endsWith(QLatin1String("-#"));
        // For N0SIM at 14025 kHz: the spotter field becomes "N0SIM: " (cut to 7 if longer), and
        // the frequency is right-aligned in 11 as "    14025.0". The call is cut to 12 and the
        // comment padded to 30 but never cut. A skimmer's spotter is padded to 10 and never cut.
        const QString line = QStringLiteral("DX de %1%2  %3 %4 %5\r\n")
                                 .arg((spotter + u':').leftJustified(skimmer ? 10 : 7, u' ', !skimmer))
                                 .arg(kHz, 11, 'f', 1)
                                 .arg(call.leftJustified(12, u' ', true), comment.leftJustified(30), time);
        // An optional BEL goes in the same send, ahead of the spot line.
        send((bells ? QByteArray("\a") : QByteArray()) + line.toUtf8());
        ++m_spotsSent;
    }

    // Spreads the spots over the minute through the timer period. 120 gives a 500 ms timer with
    // one spot each. Above 60000 the period stays at 1 ms and each timeout sends perMinute /
    // 60000, so 120000 sends 2 every millisecond. Zero or less stops the generator.
    void setRate(int perMinute)
    {
        if (perMinute <= 0) {
            m_generator.stop();
            return;
        }
        m_generator.start(std::chrono::milliseconds(std::max<qint64>(1, 60000 / perMinute)));
        m_perTimeout = perMinute > 60000 ? perMinute / 60000 : 1;
    }

    // abort() closes each socket at once, discarding anything still unsent. The list is then
    // emptied, so later sends reach no one until new clients log in.
    void dropAll()
    {
        for (const QPointer<QTcpSocket> &client : m_clients)
            if (client)
                client->abort();
        m_clients.clear();
    }
    // Counts only logged-in clients, not those still at the prompt. main() compares this count to
    // notice new logins.
    int clients() const
    {
        return int(std::count_if(m_clients.begin(), m_clients.end(),
                                 [](const QPointer<QTcpSocket> &c) { return c && c->property("in").toBool(); }));
    }
    int spotsSent() const { return m_spotsSent; }

private:
    // Drains every pending connection. Each one gets the greeting and the prompt at once, and is
    // deleted later when it disconnects, which nulls its QPointer entry.
    void accept()
    {
        while (QTcpSocket *client = m_server.nextPendingConnection()) {
            m_clients.append(client);
            connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
            client->write(QStringLiteral("Hello, this is %1, a simulated node\r\n").arg(nodeName).toUtf8());
            client->write(prompt);
            connect(client, &QTcpSocket::readyRead, this, [this, client] { readFrom(client); });
        }
    }

    // Takes whole lines only, so a call typed without its line end waits in the socket until the
    // end arrives. The first line is taken as the call; lines after login are read and dropped.
    void readFrom(QTcpSocket *client)
    {
        while (client->canReadLine()) {
            // A bounded read, trimmed and uppercased, so "k1abc\r\n" logs in as K1ABC.
            const QString call = QString::fromLatin1(client->readLine(256)).trimmed().toUpper();
            if (client->property("in").toBool())
                continue;  // commands to the node are not served
            if (refuse) {
                client->write(QStringLiteral("%1 is an invalid callsign\r\n").arg(call).toLatin1());
                client->disconnectFromHost();
                return;
            }
            if (askPassword) {
                client->write("password: ");
                return;
            }
            // Marking the client in is what lets send() and clients() see it. The stdout line
            // tells a driving script who logged in.
            client->setProperty("in", true);
            say(QStringLiteral("in %1").arg(call));
            client->write(QStringLiteral("%1 de %2 %3 dxspider >\r\n")
                              .arg(call, nodeName, QDateTime::currentDateTimeUtc().toString(u"dd-MMM-yyyy HHmm'Z'"))
                              .toLatin1());
        }
    }

    // Each timeout sends m_perTimeout spots, each from a random band. Kinds 0-4 are CW from a
    // skimmer, 5-6 are FT8 near the data frequency, and 7-9 are phone, with 9 carrying an "up 5"
    // comment.
    void generate()
    {
        for (int i = 0; i < m_perTimeout; ++i) {
            QRandomGenerator &random = *QRandomGenerator::global();
            const GeneratedBand &band = kGeneratedBands[random.bounded(int(kGeneratedBands.size()))];
            const int kind = random.bounded(10);
            // A random call such as W7PPP: a letter, a digit, then a number below 17576 (26 cubed)
            // written in base 26. After uppercasing, its digits are 0-9 and A-P, one to three
            // characters long.
            const QString call = QStringLiteral("%1%2%3")
                                     .arg(QChar(u'A' + random.bounded(26)))
                                     .arg(random.bounded(10))
                                     .arg(QString::number(random.bounded(17576), 26).toUpper());
            if (kind < 5) {
                // Lies anywhere within the band's CW stretch.
                const double kHz = band.cwFromKHz + random.bounded((band.cwToKHz - band.cwFromKHz) * 10) / 10.0;
                spot(QStringLiteral("SK%1-#").arg(random.bounded(10)), kHz, call,
                     QStringLiteral("CW    %1 dB  %2 WPM  CQ").arg(random.bounded(40)).arg(18 + random.bounded(20)));
            } else if (kind < 7 || band.phoneToKHz == 0) {
                // Used for the data kinds, and for every non-CW kind on a band without phone; the
                // frequency lies within 3 kHz above the watering hole.
                spot(QStringLiteral("W%1SIM").arg(random.bounded(10)), band.dataKHz + random.bounded(3.0), call,
                     QStringLiteral("FT8 %1 dB").arg(random.bounded(30) - 20));
            } else {
                // Phone frequencies fall on whole kHz across the phone stretch.
                const double kHz = band.phoneFromKHz + random.bounded(int(band.phoneToKHz - band.phoneFromKHz));
                spot(QStringLiteral("G%1SIM").arg(random.bounded(10)), kHz, call,
                     kind == 9 ? QStringLiteral("SSB up 5") : QStringLiteral("SSB 59"));
            }
        }
    }

    QTcpServer m_server;
    // Held as QPointers because each socket deletes itself after disconnecting. Stale entries stay
    // until dropAll() clears the list.
    QList<QPointer<QTcpSocket>> m_clients;
    QTimer m_generator;
    // How many spots one timeout sends, set by setRate().
    int m_perTimeout = 1;
    int m_spotsSent = 0;
};

// A command typed on stdin: its name, its usage and what it does.
struct Command
{
    // Matched against the first typed word, which runCommand() has already lowercased.
    const char *name;
    const char *usage;
    std::function<QString(Node &, const QStringList &)> run;  // the answer, "ok ..." or "error ..."
};

// Sends a file's lines to every logged-in client, each trimmed and ended with CRLF whatever its
// own line end. Blank lines and lines starting with # are skipped and not counted. A file that
// cannot be opened gives an error answer, and nothing is sent.
QString sendFile(Node &node, const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("error cannot read %1: %2").arg(path, file.errorString());
    int lines = 0;
    while (!file.atEnd()) {
        QByteArray line = file.readLine().trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        node.send(line + "\r\n");
        ++lines;
    }
    return QStringLiteral("ok file %1 lines").arg(lines);
}

// Built once, on first use. Each handler gets the words after the command name and returns the
// answer line that main() prints. Numbers that fail to parse read as 0 through toInt().
const std::vector<Command> &commands()
{
    static const std::vector<Command> list = {
        {"spot", "spot KHZ CALL [COMMENT...]  send one spot", [](Node &node, const QStringList &a) {
             bool ok = false;
             const double kHz = a.value(0).toDouble(&ok);
             if (!ok || a.size() < 2)
                 return QStringLiteral("error usage: spot KHZ CALL [COMMENT...]");
             node.spot(QStringLiteral("N0SIM"), kHz, a[1].toUpper(), a.mid(2).join(u' '));
             return QStringLiteral("ok spot");
         }},
        {"skim", "skim KHZ CALL [COMMENT...]  send one spot from a skimmer", [](Node &node, const QStringList &a) {
             bool ok = false;
             const double kHz = a.value(0).toDouble(&ok);
             if (!ok || a.size() < 2)
                 return QStringLiteral("error usage: skim KHZ CALL [COMMENT...]");
             node.spot(QStringLiteral("SK0SIM-#"), kHz, a[1].toUpper(), a.mid(2).join(u' '));
             return QStringLiteral("ok skim");
         }},
        {"line", "line TEXT...  send a line as it is", [](Node &node, const QStringList &a) {
             node.send(a.join(u' ').toUtf8() + "\r\n");
             return QStringLiteral("ok line");
         }},
        {"file", "file PATH  send a file's lines (# comments skipped)", [](Node &node, const QStringList &a) {
             return sendFile(node, a.value(0));
         }},
        {"rate", "rate N  generated spots a minute, 0 to stop", [](Node &node, const QStringList &a) {
             node.setRate(a.value(0).toInt());
             return QStringLiteral("ok rate %1").arg(a.value(0).toInt());
         }},
        {"cut", "cut N  write in pieces of N bytes, 0 whole", [](Node &node, const QStringList &a) {
             // Negative counts clamp to 0, which writes whole lines.
             node.cut = std::max(0, a.value(0).toInt());
             return QStringLiteral("ok cut %1").arg(node.cut);
         }},
        {"bel", "bel on|off  a BEL before every spot", [](Node &node, const QStringList &a) {
             // Any word but "on" turns bells off.
             node.bells = a.value(0) == QLatin1String("on");
             return QStringLiteral("ok bel %1").arg(node.bells ? "on" : "off");
         }},
        {"noise", "noise N  send N bytes of noise", [](Node &node, const QStringList &a) {
             // N zero bytes, overwritten by random 32-bit words as far as whole words fit, then a
             // line end so the reader gets one line of noise.
             QByteArray noise(std::max(0, a.value(0).toInt()), '\0');
             QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(noise.data()), noise.size() / 4);
             node.send(noise + "\r\n");
             return QStringLiteral("ok noise %1").arg(noise.size());
         }},
        {"long", "long N  send a line of N bytes", [](Node &node, const QStringList &a) {
             node.send(QByteArray(std::max(0, a.value(0).toInt()), 'L') + "\r\n");
             return QStringLiteral("ok long");
         }},
        {"drop", "drop  drop the line to every client", [](Node &node, const QStringList &) {
             node.dropAll();
             return QStringLiteral("ok drop");
         }},
        {"refuse", "refuse on|off  refuse every call", [](Node &node, const QStringList &a) {
             node.refuse = a.value(0) == QLatin1String("on");
             return QStringLiteral("ok refuse %1").arg(node.refuse ? "on" : "off");
         }},
        {"status", "status  clients logged in and spots sent", [](Node &node, const QStringList &) {
             return QStringLiteral("ok clients %1 spots %2").arg(node.clients()).arg(node.spotsSent());
         }},
        {"quit", "quit  end the node", [](Node &, const QStringList &) {
             // quit() takes effect once control returns to the event loop, so this answer is still
             // printed.
             QCoreApplication::quit();
             return QStringLiteral("ok quit");
         }},
    };
    return list;
}

// Shown by help and appended to the --help description, with one usage line per command.
QString usage()
{
    QString text = QStringLiteral("commands:\n");
    for (const Command &c : commands())
        text += QStringLiteral("  %1\n").arg(QLatin1StringView(c.usage));
    return text.trimmed();
}

// Splits on spaces, dropping empty words, and lowercases only the command name. An empty line
// gives an empty answer, which main() does not print. help is answered here, outside the table.
QString runCommand(Node &node, const QString &typed)
{
    QStringList words = typed.split(u' ', Qt::SkipEmptyParts);
    if (words.isEmpty())
        return {};
    const QString name = words.takeFirst().toLower();
    if (name == QLatin1String("help"))
        return usage();
    for (const Command &c : commands())
        if (name == QLatin1String(c.name))
            return c.run(node, words);
    return QStringLiteral("error unknown command \"%1\"; help lists them").arg(name);
}

} // namespace

// Parses the options and starts listening, then serves commands typed on stdin until quit.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("cluster-sim"));
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("A simulated DX-cluster node on loopback for trying out Tunemark's spots.\n") + usage());
    parser.addHelpOption();
    // Defaults to 7300. 0 lets the system choose, and the chosen port is printed below.
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("TCP port, 0 for any free one (default 7300)."),
                                        QStringLiteral("N"), QStringLiteral("7300"));
    const QCommandLineOption nodeOption(QStringLiteral("node"), QStringLiteral("The node's name (default SIM-1)."),
                                        QStringLiteral("NAME"), QStringLiteral("SIM-1"));
    const QCommandLineOption promptOption(QStringLiteral("prompt"), QStringLiteral("The login prompt, sent without a line end; empty: never prompt."),
                                          QStringLiteral("TEXT"), QStringLiteral("login: "));
    const QCommandLineOption rateOption(QStringLiteral("rate"), QStringLiteral("Generated spots a minute (default 0)."),
                                        QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption fileOption(QStringLiteral("spots"), QStringLiteral("Send this file's lines to every client that logs in."),
                                        QStringLiteral("FILE"));
    const QCommandLineOption passwordOption(QStringLiteral("password"), QStringLiteral("Ask a password after the call."));
    parser.addOptions({portOption, nodeOption, promptOption, rateOption, fileOption, passwordOption});
    parser.process(app);

    Node node;
    node.nodeName = parser.value(nodeOption);
    node.prompt = parser.value(promptOption).toUtf8();
    node.askPassword = parser.isSet(passwordOption);
    bool ok = false;
    const int port = parser.value(portOption).toInt(&ok);
    // A toInt() failure, a number outside 0-65535 or a failed listen each end with status 1 before
    // the event loop runs.
    if (!ok || port < 0 || port > 65535 || !node.listen(quint16(port))) {
        std::fprintf(stderr, "cluster-sim: cannot listen on 127.0.0.1:%s; choose another --port\n",
                     qPrintable(parser.value(portOption)));
        return 1;
    }
    // Carries the port actually bound, so a script that passed --port 0 can read it here.
    say(QStringLiteral("cluster-sim: listening on 127.0.0.1:%1").arg(node.port()));
    node.setRate(parser.value(rateOption).toInt());
    if (parser.isSet(fileOption)) {
        // Sent to each client once it is in, a little after its login.
        const QString path = parser.value(fileOption);
        // Every 100 ms, if more clients are logged in than at the last check, the whole file goes
        // to all logged-in clients, so earlier clients receive it again.
        QTimer *poll = new QTimer(&app);
        int sentTo = 0;
        QObject::connect(poll, &QTimer::timeout, &app, [&node, path, &sentTo] {
            if (node.clients() > sentTo) {
                say(sendFile(node, path));
            }
            sentTo = node.clients();
        });
        poll->start(100ms);
    }

    // stdin is watched through the event loop, so typed commands and network traffic share one
    // thread without blocking.
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray typed;
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[4096];
        // One read may return part of a line or several lines, so the bytes collect in typed until
        // a newline completes a command.
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0) {
            input.setEnabled(false);  // stdin closed: run on until killed
            return;
        }
        typed.append(buffer, got);
        qsizetype end;
        // Each complete line is removed from the buffer before its command runs; an unfinished
        // tail stays for the next read.
        while ((end = typed.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(typed.left(end)).trimmed();
            typed.remove(0, end + 1);
            const QString answer = runCommand(node, line);
            if (!answer.isEmpty())
                say(answer);
        }
    });
    return app.exec();
}
