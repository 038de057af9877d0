// Spots from a DX-cluster node: lines read across reads, the spot lines of
// each family, modes and splits from comments, the store's merging and
// bounds, and the client against a node that acts as real ones do: it
// prompts without a line end, cuts lines where it likes and sends what it
// likes.
#include "clusterclient.h"
#include "linereader.h"
#include "spotline.h"
#include "spotstore.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <memory>

using namespace std::chrono_literals;

// Registers SpotMode with Qt's meta-type system so that it can be a QTest data column and be read
// back with QFETCH and QTEST.
Q_DECLARE_METATYPE(SpotMode)

namespace {

// A node on loopback that sends a greeting and a prompt, waits for the call,
// then sends its payload in the pieces given; or, with closeAtOnce, closes as
// soon as a client is in.
class TestNode : public QObject
{
public:
    // Ends in CR LF, so the client gets it as a whole line before the prompt. In the login test it
    // is the only text that carries the node's name, which the expected status line shows.
    QByteArray greeting = "Hello, this is TEST-1 in a test\r\n";
    // Has no line end, so the client can only see it as the unfinished tail of what it has read.
    QByteArray prompt = "login: ";
    // Each piece is written and flushed on its own after the call arrives, so a spot line cut into
    // pieces can reach the client across several reads.
    QList<QByteArray> afterCall;  // each written on its own
    // Checked when each connection arrives, so changing it during a test affects only the next
    // connection.
    bool closeAtOnce = false;
    // Everything the client has sent on any connection, appended in order. The login test expects
    // exactly the call and CR LF.
    QByteArray received;

    TestNode()
    {
        QVERIFY(m_server.listen(QHostAddress::LocalHost));
        // Each new connection replaces m_socket. The greeting and the prompt go out at once, and
        // the payload waits for the client's call.
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            m_socket = m_server.nextPendingConnection();
            if (closeAtOnce) {
                m_socket->disconnectFromHost();
                return;
            }
            m_socket->write(greeting);
            m_socket->write(prompt);
            connect(m_socket, &QTcpSocket::readyRead, this, [this] {
                received += m_socket->readAll();
                // The payload goes out once the client's bytes end in CR LF, that is, after the
                // call line. m_sent is never reset, so the payload is sent on only one connection
                // per node, even after a reconnect.
                if (received.endsWith("\r\n") && !m_sent) {
                    m_sent = true;
                    for (const QByteArray &piece : afterCall) {
                        m_socket->write(piece);
                        m_socket->flush();
                    }
                }
            });
        });
    }
    // listen() was given no port, so the system chooses one, and the client is pointed at whatever
    // port the server got.
    ClusterAddress address() const { return {QStringLiteral("127.0.0.1"), m_server.serverPort()}; }
    // Aborts the current connection instead of closing it gracefully. Does nothing before any
    // client has connected.
    void dropLine() { if (m_socket) m_socket->abort(); }

private:
    QTcpServer m_server;
    QTcpSocket *m_socket = nullptr;
    bool m_sent = false;
};

// Hand-written spot lines, one per family's way of laying them out.
QByteArray spiderSpot(const char *spotter, double kHz, const char *call, const char *comment, const char *time)
{
    // Lays out a line as the first row of spotLines expects. The spotter and colon are padded or
    // cut to 7 characters, the frequency is right-aligned in 11 with one decimal, the call is
    // padded or cut to 12, the comment is padded to 30 but not cut, then come the time and CR LF.
    // For example, a five-letter spotter becomes those letters, a colon and one space.
    return QStringLiteral("DX de %1%2  %3 %4 %5\r\n")
        .arg(QString::fromLatin1(spotter).append(u':').leftJustified(7, u' ', true))
        .arg(kHz, 11, 'f', 1)
        .arg(QString::fromLatin1(call).leftJustified(12, u' ', true))
        .arg(QString::fromLatin1(comment).leftJustified(30))
        .arg(QLatin1StringView(time))
        .toLatin1();
}

} // namespace

// Each slot that has a _data partner runs once per row that the partner adds, and reads that row
// with QFETCH or QTEST.
class TestSpots : public QObject
{
    Q_OBJECT

private slots:
    void linesAcrossReads_data();
    void linesAcrossReads();
    void spotLines_data();
    void spotLines();
    void modeFromComments_data();
    void modeFromComments();
    void splits_data();
    void splits();
    void sameStationMerged_data();
    void sameStationMerged();
    void storeKeepsAtMostFiveThousand();
    void storeDropsWhatAged();
    void reconnectDelays_data();
    void reconnectDelays();
    void addresses_data();
    void addresses();
    void logsInAtAPromptWithoutLineEnd_data();
    void logsInAtAPromptWithoutLineEnd();
    void badInput_data();
    void badInput();
    void dropCountsBackOffAndComesBack();
    void againstTheNodeSimulator();
};

void TestSpots::linesAcrossReads_data()
{
    // Each entry is one chunk given to feed(), in order, as if each came from a separate socket
    // read.
    QTest::addColumn<QList<QByteArray>>("reads");
    QTest::addColumn<QStringList>("lines");
    // Text left after the last line end, as tail() reports it.
    QTest::addColumn<QString>("tail");
    // How many lines the reader threw away for being too long.
    QTest::addColumn<int>("dropped");

    // One byte past the reader's limit, so it must be dropped, while the 1024-byte row below must
    // be kept.
    const QByteArray longLine(LineReader::kMaxLineBytes + 1, 'x');
    QTest::newRow("one line in three reads") << QList<QByteArray>{"DX de K", "1ABC:  14", "025.0 W1AW\r\n"}
                                             << QStringList{"DX de K1ABC:  14025.0 W1AW"} << QString() << 0;
    QTest::newRow("three lines in one read") << QList<QByteArray>{"a\r\nb\r\nc\r\n"}
                                             << QStringList{"a", "b", "c"} << QString() << 0;
    QTest::newRow("CR and LF in two reads") << QList<QByteArray>{"a\r", "\nb\r\n"}
                                            << QStringList{"a", "b"} << QString() << 0;
    // LF followed by CR is taken as one line end, and no empty line appears between the two lines.
    QTest::newRow("LF CR, as some nodes send") << QList<QByteArray>{"a\n\rb\n\r"}
                                               << QStringList{"a", "b"} << QString() << 0;
    // BELs are removed wherever they stand and trailing spaces are trimmed. The spaces inside the
    // line are left alone.
    QTest::newRow("BELs and trailing spaces") << QList<QByteArray>{"\aDX\a de   \a\r\n"}
                                              << QStringList{"DX de"} << QString() << 0;
    // The unfinished "login: " is not returned as a line. It stays in the tail, joined across the
    // two reads.
    QTest::newRow("prompt without line end") << QList<QByteArray>{"Hello\r\nlog", "in: "}
                                             << QStringList{"Hello"} << QStringLiteral("login: ") << 0;
    QTest::newRow("UTF-8") << QList<QByteArray>{"73 de J\xc3\xbcrgen\r\n"}
                           << QStringList{QStringLiteral("73 de J\u00fcrgen")} << QString() << 0;
    // The two bytes of one character arrive in separate reads and still decode as one character.
    // So decoding waits for the whole line, not for each read.
    QTest::newRow("UTF-8 cut inside a character") << QList<QByteArray>{"J\xc3", "\xbcrgen\n"}
                                                  << QStringList{QStringLiteral("J\u00fcrgen")} << QString() << 0;
    // A line that is not valid UTF-8 is read as Latin-1, so the same name comes out whatever the
    // node's encoding.
    QTest::newRow("Latin-1 where not UTF-8") << QList<QByteArray>{"73 de J\xfcrgen\r\n"}
                                             << QStringList{QStringLiteral("73 de J\u00fcrgen")} << QString() << 0;
    QTest::newRow("1 KiB exactly is kept") << QList<QByteArray>{QByteArray(1024, 'y') + "\n"}
                                           << QStringList{QString(1024, u'y')} << QString() << 0;
    // The overlong line is dropped whole and counted once, and the line after it still comes
    // through.
    QTest::newRow("over 1 KiB in one read") << QList<QByteArray>{longLine + "\nnext\n"}
                                            << QStringList{"next"} << QString() << 1;
    // 1801 bytes arrive over four reads before the line end. The line is still counted as one
    // drop, not one per read.
    QTest::newRow("over 1 KiB across many reads")
        << QList<QByteArray>{QByteArray(600, 'x'), QByteArray(600, 'x'), QByteArray(600, 'x'), "x\nnext\n"}
        << QStringList{"next"} << QString() << 1;
    // No line end ever comes. Nothing is emitted, the tail is empty instead of 6000 bytes, and the
    // drop is counted before any line end arrives.
    QTest::newRow("an endless tail stays bounded")
        << QList<QByteArray>{QByteArray(3000, 'z'), QByteArray(3000, 'z')}
        << QStringList{} << QString() << 1;
}

// Collects lines from every read in order, then checks the lines, the tail left over and the drop
// count after the last read.
void TestSpots::linesAcrossReads()
{
    QFETCH(QList<QByteArray>, reads);
    QFETCH(QStringList, lines);
    QFETCH(QString, tail);
    QFETCH(int, dropped);
    LineReader reader;
    QStringList got;
    for (const QByteArray &read : reads)
        for (const QString &line : reader.feed(read))
            got << line;
    QCOMPARE(got, lines);
    QCOMPARE(reader.tail(), tail);
    QCOMPARE(reader.droppedLines(), dropped);
}

void TestSpots::spotLines_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("spot");
    QTest::addColumn<QString>("spotter");
    QTest::addColumn<double>("kHz");
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("comment");
    // For example, 0712Z gives 7 * 60 + 12 = 432. Rows that are not spots carry -1, which is never
    // read.
    QTest::addColumn<int>("minute");      // of the day, UTC
    QTest::addColumn<QString>("locator");
    QTest::addColumn<bool>("skimmer");

    // DX Spider: spotter and colon padded to 7, frequency right-aligned in 11.
    QTest::newRow("DX Spider") << QString::fromLatin1(spiderSpot("G4XYZ", 14025.1, "VK9ZZ", "CW 599 tnx", "0712Z").trimmed())
                               << true << "G4XYZ" << 14025.1 << "VK9ZZ" << "CW 599 tnx" << 7 * 60 + 12 << "" << false;
    // The spotter fills its field, so the colon is lost. The parser still takes the call up to the
    // spaces.
    QTest::newRow("DX Spider, long spotter cut without its colon")
        << "DX de DL2ABCD   7012.3  OH0Q         up 2                           2359Z"
        << true << "DL2ABCD" << 7012.3 << "OH0Q" << "up 2" << 23 * 60 + 59 << "" << false;
    // A four-character word after the time becomes the locator.
    QTest::newRow("DX Spider with the spotter's locator")
        << "DX de N0ABC:     21074.0  ZS6XX        FT8 -12 dB 1400 Hz             1530Z EM18"
        << true << "N0ABC" << 21074.0 << "ZS6XX" << "FT8 -12 dB 1400 Hz" << 15 * 60 + 30 << "EM18" << false;
    // A two-letter word after the time is not taken as a locator, so the locator stays empty.
    QTest::newRow("AR-Cluster with the spotter's state")
        << "DX de W1XYZ:      3795.0  KH6ABC       LSB big signal                 0205Z MA"
        << true << "W1XYZ" << 3795.0 << "KH6ABC" << "LSB big signal" << 2 * 60 + 5 << "" << false;
    QTest::newRow("CC Cluster, six-character locator")
        << "DX de VE3QQ:     28455.5  PY2QQQ       SSB QSX 28.470                 1801Z FN03ab"
        << true << "VE3QQ" << 28455.5 << "PY2QQQ" << "SSB QSX 28.470" << 18 * 60 + 1 << "FN03ab" << false;
    // The row whose spotter ends in -# is the only row expected as a skimmer spot. The spacing
    // inside the comment is kept as sent.
    QTest::newRow("skimmer")
        << "DX de KM3T-#:    14021.9  JA1XYZ         CW    17 dB  26 WPM  CQ      2210Z"
        << true << "KM3T-#" << 14021.9 << "JA1XYZ" << "CW    17 dB  26 WPM  CQ" << 22 * 60 + 10 << "" << true;
    QTest::newRow("no comment") << "DX de OK1AA:     10106.0  4X4ZZ                                       0000Z"
                                << true << "OK1AA" << 10106.0 << "4X4ZZ" << "" << 0 << "" << false;
    QTest::newRow("portable call") << "DX de F5AA:      18080.0  EA8/DL1ZZ/P  SSB                            1200Z"
                                   << true << "F5AA" << 18080.0 << "EA8/DL1ZZ/P" << "SSB" << 12 * 60 << "" << false;
    // Lower case is accepted. The spotter and the call come out in upper case, the comment keeps
    // its case, a frequency with no decimals parses, and a lower-case z ends the time.
    QTest::newRow("lower case spot") << "dx de k1abc:  14025  w1aw  cw  1200z"
                                     << true << "K1ABC" << 14025.0 << "W1AW" << "cw" << 12 * 60 << "" << false;

    // Fills every column after the flag with placeholders. spotLines returns before it reads them
    // for rows that are not spots.
    const auto notSpot = [](const char *name, const QString &line) {
        QTest::newRow(name) << line << false << "" << 0.0 << "" << "" << -1 << "" << false;
    };
    notSpot("announcement", "To ALL de G4XYZ: contest starts at 0000Z");
    notSpot("WWV", "WWV de VE7CC <18>:   SFI=150, A=8, K=2, No Storms -> No Storms");
    // Has a time, but no "DX de" start.
    notSpot("node prompt", "K1ABC de TEST-1 14-Feb-2026 1200Z dxspider >");
    notSpot("frequency 0", "DX de K1ABC:      0.0  W1AW   CW  1200Z");
    notSpot("negative frequency", "DX de K1ABC:  -14025.0  W1AW   CW  1200Z");
    notSpot("1e12 kHz", "DX de K1ABC:  1e12  W1AW   CW  1200Z");
    notSpot("frequency in words", "DX de K1ABC:  fourteen  W1AW   CW  1200Z");
    notSpot("not a number", "DX de K1ABC:  nan  W1AW   CW  1200Z");
    // 38 W's plus "1A" make 40 characters, one call too long to be kept.
    notSpot("40-character call", "DX de K1ABC:  14025.0  " + QString(38, u'W') + "1A CW 1200Z");
    notSpot("call without a digit", "DX de K1ABC:  14025.0  HELLO   CW  1200Z");
    // The hour must be below 24, so 2400Z is refused even though it looks like a time.
    notSpot("hour 24", "DX de K1ABC:  14025.0  W1AW   CW  2400Z");
    notSpot("no time", "DX de K1ABC:  14025.0  W1AW   CW");
}

void TestSpots::spotLines()
{
    QFETCH(QString, line);
    QFETCH(bool, spot);
    const std::optional<SpotLine> parsed = parseSpotLine(line);
    QCOMPARE(parsed.has_value(), spot);
    if (!spot)
        return;
    // Each QTEST compares a field with the column of the same name in the current row.
    QTEST(parsed->spotter, "spotter");
    QTEST(parsed->kHz, "kHz");
    QTEST(parsed->call, "call");
    QTEST(parsed->comment, "comment");
    QTEST(parsed->minuteOfDay, "minute");
    QTEST(parsed->locator, "locator");
    QTEST(parsed->skimmer, "skimmer");
}

// Rows show that a mode is matched as a whole word, ignoring case, and that the first such word in
// the comment decides it. The digital modes listed all map to Data.
void TestSpots::modeFromComments_data()
{
    QTest::addColumn<QString>("comment");
    QTest::addColumn<SpotMode>("mode");
    QTest::newRow("skimmer CW") << "CW    17 dB  26 WPM  CQ" << SpotMode::Cw;
    QTest::newRow("ssb, lower case") << "ssb 59 nice" << SpotMode::Ssb;
    QTest::newRow("LSB") << "LSB" << SpotMode::Lsb;
    QTest::newRow("USB") << "USB up 5" << SpotMode::Usb;
    QTest::newRow("FT8") << "FT8 -12 dB 1400 Hz" << SpotMode::Data;
    QTest::newRow("FT4") << "FT4 +03 dB" << SpotMode::Data;
    QTest::newRow("JT65") << "JT65 tnx" << SpotMode::Data;
    QTest::newRow("PSK31") << "PSK31 CQ" << SpotMode::Data;
    QTest::newRow("RTTY") << "RTTY 45 bd" << SpotMode::Rtty;
    QTest::newRow("AM") << "AM nets" << SpotMode::Am;
    QTest::newRow("FM") << "FM simplex" << SpotMode::Fm;
    QTest::newRow("first word wins") << "CW not RTTY" << SpotMode::Cw;
    // CWOPS and AMSAT begin with CW and AM but are not whole mode words, so no mode is found.
    QTest::newRow("inside a word is no mode") << "CWOPS member, AMSAT" << SpotMode::Unknown;
    QTest::newRow("none") << "tnx QSO 73" << SpotMode::Unknown;
}

void TestSpots::modeFromComments()
{
    QFETCH(QString, comment);
    QTEST(modeFromComment(comment), "mode");
}

void TestSpots::splits_data()
{
    QTest::addColumn<QString>("comment");
    QTest::addColumn<double>("kHz");
    QTest::addColumn<SpotMode>("mode");
    // Worked rows: UP 5 at 14195.0 gives 14200.0, and DOWN 2 at 3799.0 gives 3797.0.
    QTest::addColumn<double>("transmitKHz");  // 0: no split
    QTest::newRow("UP 5") << "UP 5" << 14195.0 << SpotMode::Ssb << 14200.0;
    QTest::newRow("up2") << "cw up2" << 7012.0 << SpotMode::Cw << 7014.0;
    QTest::newRow("up 1.5") << "up 1.5" << 7012.0 << SpotMode::Cw << 7013.5;
    QTest::newRow("up 2-4: the first number") << "up 2-4" << 7012.0 << SpotMode::Cw << 7014.0;
    // A bare UP moves by 1 kHz for CW and by 5 kHz for SSB, as these two rows expect.
    QTest::newRow("UP alone, CW") << "pse UP" << 14025.0 << SpotMode::Cw << 14026.0;
    QTest::newRow("UP alone, phone") << "SSB UP" << 14195.0 << SpotMode::Ssb << 14200.0;
    QTest::newRow("DOWN 2") << "DOWN 2" << 3799.0 << SpotMode::Lsb << 3797.0;
    // 14.195 is read as MHz and 14195.5 as kHz, and both land near the spot's 14185.0.
    QTest::newRow("QSX in MHz") << "QSX 14.195" << 14185.0 << SpotMode::Ssb << 14195.0;
    QTest::newRow("QSX in kHz") << "qsx 14195.5" << 14185.0 << SpotMode::Ssb << 14195.5;
    // 21.295 MHz is 21295 kHz, 7110 kHz from the spot, so it is refused. UP 300 below is refused
    // as well.
    QTest::newRow("QSX too far is no split") << "QSX 21.295" << 14185.0 << SpotMode::Ssb << 0.0;
    QTest::newRow("UP 300 is no split") << "UP 300" << 14185.0 << SpotMode::Ssb << 0.0;
    QTest::newRow("no split") << "CQ 599" << 14025.0 << SpotMode::Cw << 0.0;
    QTest::newRow("UPPER is no UP") << "UPPER deck" << 14025.0 << SpotMode::Cw << 0.0;
}

// No split becomes 0.0, to match the column's marker.
void TestSpots::splits()
{
    QFETCH(QString, comment);
    QFETCH(double, kHz);
    QFETCH(SpotMode, mode);
    QFETCH(double, transmitKHz);
    const std::optional<double> split = splitFromComment(comment, kHz, mode);
    QCOMPARE(split.value_or(0.0), transmitKHz);
}

// With the same call, 0.5 kHz apart still merges and 0.6 kHz apart does not. A different call or a
// different band keeps the spots apart.
void TestSpots::sameStationMerged_data()
{
    QTest::addColumn<double>("firstKHz");
    QTest::addColumn<double>("secondKHz");
    QTest::addColumn<QString>("secondCall");
    QTest::addColumn<int>("stations");
    QTest::newRow("same kHz") << 14025.0 << 14025.0 << "JA1XYZ" << 1;
    QTest::newRow("skimmer 0.4 kHz off") << 14025.0 << 14025.4 << "JA1XYZ" << 1;
    QTest::newRow("0.5 kHz off") << 14025.0 << 14024.5 << "JA1XYZ" << 1;
    QTest::newRow("0.6 kHz off") << 14025.0 << 14025.6 << "JA1XYZ" << 2;
    QTest::newRow("another call, same kHz") << 14025.0 << 14025.0 << "JA1XYY" << 2;
    QTest::newRow("same call, another band") << 14025.0 << 7025.0 << "JA1XYZ" << 2;
}

void TestSpots::sameStationMerged()
{
    QFETCH(double, firstKHz);
    QFETCH(double, secondKHz);
    QFETCH(QString, secondCall);
    QFETCH(int, stations);
    SpotStore store;
    // Minute 600 is 10:00 UTC. The store is given times as milliseconds in the second argument of
    // add.
    SpotLine a{QStringLiteral("KM3T-#"), firstKHz, QStringLiteral("JA1XYZ"), QStringLiteral("CW 17 dB"), 600, {}, true};
    SpotLine b{QStringLiteral("W1XYZ"), secondKHz, secondCall, {}, 601, {}, false};
    store.add(a, 1000);
    store.add(a, 2000);  // the same spotter again counts once
    // After the merge, the rows expect spotters in the order first heard, the time and frequency
    // of the newest spot, and the older comment and its mode, because the newest comment is empty.
    // The skimmer flag is cleared by the non-skimmer spotter.
    store.add(b, 3000);
    QCOMPARE(store.size(), stations);
    if (stations == 1) {
        const Spot &spot = *store.spots().front();
        QCOMPARE(spot.spotters, (QStringList{"KM3T-#", "W1XYZ"}));
        QCOMPARE(spot.newestMs, 3000);
        QCOMPARE(spot.kHz, secondKHz);
        QCOMPARE(spot.comment, QStringLiteral("CW 17 dB"));  // an empty comment keeps the last
        QCOMPARE(spot.mode, SpotMode::Cw);
        QVERIFY(!spot.skimmer);
    }
}

void TestSpots::storeKeepsAtMostFiveThousand()
{
    SpotStore store;
    // Each station has its own call and its own 1 kHz step, so nothing merges. The time is i, so
    // the front of spots() holds the oldest.
    for (int i = 0; i < SpotStore::kMaxSpots + 10; ++i)
        store.add({QStringLiteral("K1ABC"), 14000.0 + i, QStringLiteral("W%1AA").arg(i), {}, 0, {}, false}, i);
    QCOMPARE(store.size(), SpotStore::kMaxSpots);
    // The ten heard of longest are the ones gone.
    QCOMPARE(store.spots().front()->call, QStringLiteral("W10AA"));
    // A station spotted again is moved to the newest end and kept.
    store.add({QStringLiteral("K2ABC"), 14010.0, QStringLiteral("W10AA"), {}, 0, {}, false}, 99999);
    // Adding a new station when full evicts the oldest, which after the move is the eleventh of
    // the first batch. That leaves the twelfth at the front.
    store.add({QStringLiteral("K2ABC"), 1.0, QStringLiteral("K9NEW"), {}, 0, {}, false}, 100000);
    QCOMPARE(store.size(), SpotStore::kMaxSpots);
    QCOMPARE(store.spots().front()->call, QStringLiteral("W12AA"));
    // Only one station is found at 14010 kHz, so the move did not leave a copy behind.
    QCOMPARE(store.spotsBetween(14009.9, 14010.1).size(), size_t(1));
}

void TestSpots::storeDropsWhatAged()
{
    SpotStore store;
    store.add({QStringLiteral("K1ABC"), 14025.0, QStringLiteral("W1AW"), {}, 0, {}, false}, 1000);
    store.add({QStringLiteral("K1ABC"), 14030.0, QStringLiteral("W2AW"), {}, 0, {}, false}, 5000);
    // Merges with the first station, 0.2 kHz away, and makes 6000 its newest time.
    store.add({QStringLiteral("K2ABC"), 14025.2, QStringLiteral("W1AW"), {}, 0, {}, false}, 6000);
    // Age is taken from the newest hearing: only the station last heard at 5000 is older than
    // 5500. The return value is the number removed.
    QCOMPARE(store.dropOlderThan(5500), 1);
    QCOMPARE(store.size(), 1);
    QCOMPARE(store.spots().front()->call, QStringLiteral("W1AW"));
}

void TestSpots::reconnectDelays_data()
{
    QTest::addColumn<int>("failures");
    QTest::addColumn<int>("seconds");
    // The wait doubles with each failure, 2 to the power of failures seconds, and stops at 60. For
    // example, 5 failures give 32 s, and 6 would give 64 but give 60.
    QTest::newRow("first") << 1 << 2;
    QTest::newRow("second") << 2 << 4;
    QTest::newRow("third") << 3 << 8;
    QTest::newRow("fifth") << 5 << 32;
    QTest::newRow("sixth") << 6 << 60;
    QTest::newRow("hundredth") << 100 << 60;
}

void TestSpots::reconnectDelays()
{
    QFETCH(int, failures);
    QFETCH(int, seconds);
    QCOMPARE(reconnectDelay(failures).count(), seconds);
}

void TestSpots::addresses_data()
{
    QTest::addColumn<QString>("text");
    // The port has to be written out and lie in 1-65535. A bracketed IPv6 address loses its
    // brackets, and a host with a space is refused.
    QTest::addColumn<QString>("host");  // empty: refused
    QTest::addColumn<int>("port");
    QTest::newRow("name") << "dxc.example.org:7300" << "dxc.example.org" << 7300;
    QTest::newRow("IPv4") << "192.0.2.1:23" << "192.0.2.1" << 23;
    QTest::newRow("IPv6") << "[::1]:7373" << "::1" << 7373;
    QTest::newRow("no port") << "dxc.example.org" << "" << 0;
    QTest::newRow("port 0") << "dxc.example.org:0" << "" << 0;
    QTest::newRow("port 70000") << "dxc.example.org:70000" << "" << 0;
    QTest::newRow("words") << "my node:7300" << "" << 0;
}

void TestSpots::addresses()
{
    QFETCH(QString, text);
    QFETCH(QString, host);
    QFETCH(int, port);
    QString why;
    const std::optional<ClusterAddress> address = parseClusterAddress(text, &why);
    QCOMPARE(address.has_value(), !host.isEmpty());
    if (address) {
        QCOMPARE(address->host, host);
        QCOMPARE(int(address->port), port);
    } else {
        // On refusal, the reason repeats the text that was given and names the expected HOST:PORT
        // form.
        QVERIFY2(why.contains(text) && why.contains(QLatin1String("HOST:PORT")), qPrintable(why));
    }
}

void TestSpots::logsInAtAPromptWithoutLineEnd_data()
{
    // None of the prompts ends in a line end, so the client has to spot them in the reader's tail.
    QTest::addColumn<QByteArray>("prompt");
    QTest::newRow("DX Spider") << QByteArray("login: ");
    QTest::newRow("AR-Cluster") << QByteArray("Please enter your call: ");
    QTest::newRow("bare") << QByteArray("call:");
    QTest::newRow("with BELs") << QByteArray("\a\aPlease enter your callsign: ");
}

void TestSpots::logsInAtAPromptWithoutLineEnd()
{
    QFETCH(QByteArray, prompt);
    TestNode node;
    node.prompt = prompt;
    // The spot line is cut after 20 bytes into two writes, so it reaches the client across reads.
    node.afterCall = {spiderSpot("G4XYZ", 14025.1, "VK9ZZ", "CW", "0712Z").left(20),
                      spiderSpot("G4XYZ", 14025.1, "VK9ZZ", "CW", "0712Z").mid(20)};
    ClusterClient client;
    QSignalSpy spots(&client, &ClusterClient::spotsChanged);
    // The call is given in lower case. The node is expected to receive it in upper case, ended by
    // CR LF.
    client.start(node.address(), QStringLiteral("k1abc"));
    // QTRY_COMPARE keeps the event loop running until the store holds the spot or the default
    // timeout runs out.
    QTRY_COMPARE(client.store().size(), 1);
    QCOMPARE(node.received, QByteArray("K1ABC\r\n"));
    QCOMPARE(client.state(), ClusterClient::State::LoggedIn);
    QCOMPARE(client.lineText(), QStringLiteral("Spots: TEST-1 at %1, 1 spot").arg(node.address().text()));
}

void TestSpots::badInput_data()
{
    QTest::addColumn<QList<QByteArray>>("sent");    // after the call, each in a write of its own
    // A dropped value of -1 leaves the dropped-line count unchecked for that row.
    QTest::addColumn<int>("spots");                 // kept at the end
    QTest::addColumn<int>("dropped");               // lines over 1 KiB
    QTest::addColumn<QString>("line");              // what the line says, in part

    const QByteArray good = spiderSpot("G4XYZ", 14025.1, "VK9ZZ", "CW", "0712Z");
    QByteArray noise;
    // 100,000 repeatable bytes spread over many byte values. Any line they open is ended by the CR
    // LF written after them.
    for (int i = 0; i < 100 * 1000; ++i)
        noise += char((i * 7919 + 13) % 256);
    QByteArray many;
    // Each spot is 1 kHz from the next and has its own call, so all 3000 stay separate stations.
    for (int i = 0; i < 3000; ++i)
        many += spiderSpot("G4XYZ", 7000.0 + i, qPrintable(QStringLiteral("W%1XX").arg(i)), "CW", "0712Z");
    QTest::newRow("4 KiB line") << QList<QByteArray>{QByteArray(4096, 'A') + "\r\n", good} << 1 << 1 << "1 spot";
    QTest::newRow("100 kB of noise") << QList<QByteArray>{noise, "\r\n", good} << 1 << -1 << "1 spot";
    QTest::newRow("3000 spots in one write") << QList<QByteArray>{many} << 3000 << 0 << "3000 spots";
    QTest::newRow("non-UTF-8 bytes") << QList<QByteArray>{"DX de G4XYZ:  14025.0  VK9ZZ  CW J\xfc\xff\xfe 0712Z\r\n"}
                                     << 1 << 0 << "1 spot";
    QTest::newRow("frequencies of 0, negative, 1e12 and words")
        << QList<QByteArray>{"DX de G4XYZ: 0.0 VK9ZZ CW 0712Z\r\n", "DX de G4XYZ: -7000 VK9ZZ CW 0712Z\r\n",
                             "DX de G4XYZ: 1e12 VK9ZZ CW 0712Z\r\n", "DX de G4XYZ: seven VK9ZZ CW 0712Z\r\n", good}
        << 1 << 0 << "1 spot";
    QTest::newRow("40-character call")
        << QList<QByteArray>{"DX de G4XYZ: 14025.0 " + QByteArray(38, 'W') + "1A CW 0712Z\r\n", good} << 1 << 0 << "1 spot";
}

void TestSpots::badInput()
{
    QFETCH(QList<QByteArray>, sent);
    QFETCH(int, spots);
    QFETCH(int, dropped);
    QFETCH(QString, line);
    TestNode node;
    node.afterCall = sent;
    // A node prompt line that is not a spot, sent after the payload. The client must stay logged
    // in after it.
    node.afterCall.append("K1ABC de TEST-1 14-Feb-2026 0712Z dxspider >\r\n");
    ClusterClient client;
    client.start(node.address(), QStringLiteral("K1ABC"));
    QTRY_COMPARE(client.store().size(), spots);
    QTRY_VERIFY(client.lineText().contains(line));
    if (dropped >= 0)
        QCOMPARE(client.droppedLines(), dropped);
    QCOMPARE(client.state(), ClusterClient::State::LoggedIn);
}

void TestSpots::dropCountsBackOffAndComesBack()
{
    // A node that refuses the call: said, and not knocked on again.
    {
        TestNode node;
        // A refusal of the call ends in Refused, with no retry. The status line names the call and
        // points to the --call option.
        node.afterCall = {"K1ABC is an invalid callsign\r\n"};
        ClusterClient client;
        client.start(node.address(), QStringLiteral("K1ABC"));
        QTRY_COMPARE(client.state(), ClusterClient::State::Refused);
        QVERIFY2(client.lineText().contains(QLatin1String("refused the call K1ABC"))
                     && client.lineText().contains(QLatin1String("--call")), qPrintable(client.lineText()));
    }
    // A node that asks a password.
    {
        TestNode node;
        node.afterCall = {"password: "};
        ClusterClient client;
        client.start(node.address(), QStringLiteral("K1ABC"));
        QTRY_COMPARE(client.state(), ClusterClient::State::Refused);
        QVERIFY2(client.lineText().contains(QLatin1String("password")), qPrintable(client.lineText()));
    }
    // A node that never prompts.
    {
        TestNode node;
        // Only the greeting is sent, so the 200 ms prompt timeout fires.
        node.prompt.clear();
        ClusterClient client;
        client.setPromptTimeout(200ms);
        client.setDelayScale(1000);  // no second try within the test
        client.start(node.address(), QStringLiteral("K1ABC"));
        QTRY_COMPARE(client.state(), ClusterClient::State::Waiting);
        // With the delay scaled by 1000, the status still says "again in 2 s", so the status line
        // shows the unscaled delay.
        QVERIFY2(client.lineText().contains(QLatin1String("sent no login prompt"))
                     && client.lineText().endsWith(QLatin1String("again in 2 s")), qPrintable(client.lineText()));
    }
    // A node that closes at once, then one that is not there: each failure doubles the wait.
    {
        TestNode node;
        node.closeAtOnce = true;
        ClusterClient client;
        client.setDelayScale(0.05);  // 2 s become 100 ms
        client.start(node.address(), QStringLiteral("K1ABC"));
        // The first failure waits 2 s and the second 4 s, as shown in the text, though the real
        // waits are 20 times shorter.
        QTRY_VERIFY(client.lineText().endsWith(QLatin1String("again in 2 s")));
        QVERIFY2(client.lineText().contains(QLatin1String("closed the connection")), qPrintable(client.lineText()));
        QTRY_VERIFY(client.lineText().endsWith(QLatin1String("again in 4 s")));
        // Let the node log us in again: the back-off starts over and the spots come.
        node.closeAtOnce = false;
        node.afterCall = {spiderSpot("G4XYZ", 14025.1, "VK9ZZ", "CW", "0712Z")};
        // The longer timeout covers the scaled back-off waits that pass before the node lets the
        // client in.
        QTRY_COMPARE_WITH_TIMEOUT(client.store().size(), 1, 10000);
        QCOMPARE(client.state(), ClusterClient::State::LoggedIn);
        // The line drops under us: said, and again in 2 s.
        node.dropLine();
        // A drop after a login waits 2 s again, not 8, so the login started the back-off over.
        QTRY_VERIFY(client.lineText().endsWith(QLatin1String("again in 2 s")));
        QCOMPARE(client.store().size(), 1);  // what was heard is kept
    }
    {
        quint16 port = 0;
        {
            // Listens only to get a free port, then closes at the end of the scope, so connecting
            // to that port is refused.
            QTcpServer closed;
            QVERIFY(closed.listen(QHostAddress::LocalHost));
            port = closed.serverPort();
        }
        ClusterClient client;
        client.setDelayScale(1000);
        client.start({QStringLiteral("127.0.0.1"), port}, QStringLiteral("K1ABC"));
        QTRY_COMPARE(client.lineText(),
                     QStringLiteral("Spots: connection refused by 127.0.0.1:%1, again in 2 s").arg(port));
    }
}

void TestSpots::againstTheNodeSimulator()
{
    QProcess node;
    // CLUSTER_SIM_PROGRAM is a path supplied at build time. Port 0 lets the simulator choose one.
    node.setProgram(QStringLiteral(CLUSTER_SIM_PROGRAM));
    node.setArguments({QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--node"), QStringLiteral("TEST-1")});
    node.start();
    QVERIFY2(node.waitForStarted(), qPrintable(node.errorString()));
    QTRY_VERIFY(node.canReadLine());
    const QString listening = QString::fromLatin1(node.readLine()).trimmed();
    // The first line the simulator prints ends in ":PORT", and the port is taken from after its
    // last colon.
    const quint16 port = quint16(listening.section(u':', -1).toInt());
    QVERIFY2(port > 0, qPrintable(listening));
    // Sends one command on the simulator's standard input and expects a single reply line
    // beginning with "ok".
    const auto command = [&node](const char *text) {
        node.write(QByteArray(text) + "\n");
        QTRY_VERIFY(node.canReadLine());
        const QByteArray answer = node.readLine();
        QVERIFY2(answer.startsWith("ok"), answer.constData());
    };

    ClusterClient client;
    client.setDelayScale(0.05);
    client.start({QStringLiteral("127.0.0.1"), port}, QStringLiteral("K1ABC"));
    QTRY_COMPARE(client.state(), ClusterClient::State::LoggedIn);
    QTRY_VERIFY(node.canReadLine());
    // The simulator reports each login as "in" followed by the call it received.
    QCOMPARE(node.readLine().trimmed(), QByteArray("in K1ABC"));
    // Three bytes a write, a BEL before each spot, noise and an overlong line between.
    command("cut 3");
    command("bel on");
    command("spot 14025.1 vk9zz CW up 2");
    command("noise 20000");
    command("long 4096");
    command("skim 14025.4 VK9ZZ CW 17 dB 26 WPM CQ");
    command("skim 7012.2 JA1XYZ CW 12 dB 22 WPM CQ");
    // Two stations: the skimmer spot at 14025.4 merges with the spot at 14025.1 for the same call,
    // and the other skimmer spot is on 7012.2.
    QTRY_COMPARE(client.store().size(), 2);
    // 14000-14350 kHz takes in only the merged station.
    const std::vector<const Spot *> on20 = client.store().spotsBetween(14000, 14350);
    QCOMPARE(on20.size(), size_t(1));
    QCOMPARE(on20.front()->spotters, (QStringList{"N0SIM", "SK0SIM-#"}));
    QCOMPARE(on20.front()->splitKHz.value_or(0), 0.0);  // the newest comment tells no split
    // The overlong line sent with "long 4096" counts as at least one drop.
    QVERIFY(client.droppedLines() >= 1);
    QVERIFY2(client.lineText().startsWith(QStringLiteral("Spots: TEST-1 at 127.0.0.1:%1, 2 spots").arg(port)),
             qPrintable(client.lineText()));
    // The node drops the line: said, and back within the back-off, spots kept.
    command("drop");
    QTRY_VERIFY(client.lineText().contains(QLatin1String("again in 2 s")));
    QTRY_COMPARE(client.state(), ClusterClient::State::LoggedIn);
    QCOMPARE(client.store().size(), 2);
    node.write("quit\n");
    QVERIFY(node.waitForFinished());
}

// Uses a core application with no GUI, whose event loop the sockets, QSignalSpy and the QTRY
// macros need.
QTEST_GUILESS_MAIN(TestSpots)
#include "tst_spots.moc"
