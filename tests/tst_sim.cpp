// The simulated radio's own parts, without its pseudo-terminal: the line's
// pace, the tour, the parsing of what is typed at it, and the command table
// that its help and the READMEs are made from.

#include "commands.h"
#include "radio.h"
#include "record.h"
#include "text.h"
#include "tour.h"

#include <QFile>
#include <QtTest>

#include <limits>

using namespace sim;

namespace {

// Where the tests start the clock: any time will do, as long as it is not 0,
// which the line takes for "never busy".
constexpr Nanos kStart = 1s;

std::vector<std::uint8_t> bytesOf(const QString &hex)
{
    std::vector<std::uint8_t> bytes;
    for (const auto &word : hex.split(' ', Qt::SkipEmptyParts))
        bytes.push_back(static_cast<std::uint8_t>(word.toUInt(nullptr, 16)));
    return bytes;
}

QString hexOf(const std::vector<std::uint8_t> &bytes)
{
    return QString::fromStdString(hexBytes(bytes.data(), bytes.size()));
}

Radio quietRadio()
{
    return Radio(Tuning{}, kDefaultAnswerDelay, true, Log{});
}

// Everything on the line, whenever it is due.
std::vector<std::uint8_t> allOnTheLine(const Radio &radio)
{
    return radio.line.due(Nanos::max(), std::numeric_limits<std::size_t>::max());
}

QString replyTo(Radio &radio, const char *line)
{
    const auto reply = execute(radio, line, kStart);
    if (!reply)
        return QStringLiteral("(no reply)");
    return (reply->kind == Reply::Kind::Ok ? QString() : QStringLiteral("error: "))
           + QString::fromStdString(reply->text);
}

const std::vector<std::uint8_t> kStatusRequest = {0x00, 0x00, 0x00, 0x02, 0x10};
// 14.250 MHz USB, band 17: the README's example record.
const QString kDefaultRecord = QStringLiteral("11 15 BE 68 00 00 00 01 00 00 00 00 00 00 00 00");

} // namespace

class TestSim : public QObject
{
    Q_OBJECT

private slots:
    void lineTime_data();
    void lineTime();
    void faults_data();
    void faults();
    void transmitter_data();
    void transmitter();
    void pausesInsideRecords_data();
    void pausesInsideRecords();
    void tourGlide_data();
    void tourGlide();
    void tourAfterAStall();
    void frequencies_data();
    void frequencies();
    void delays_data();
    void delays();
    void modes_data();
    void modes();
    void hex_data();
    void hex();
    void bandCodes_data();
    void bandCodes();
    void replies_data();
    void replies();
    void errors_data();
    void errors();
    void helpReplyIsTheProtocol();
    void readmeCommandTables_data();
    void readmeCommandTables();
};

// A whole exchange, from the request written to the answer's last byte read:
// the request's bytes crossing the cable, the radio's delay, the answer's
// bytes crossing back, each 11 bit times at 4800 bit/s.
void TestSim::lineTime_data()
{
    QTest::addColumn<QString>("requests"); // hex, all written at once
    QTest::addColumn<double>("delayMs");
    QTest::addColumn<bool>("pacing");
    QTest::addColumn<QString>("answer");   // hex
    QTest::addColumn<double>("totalMs");   // to the last byte, as the README rounds it

    const QString vfoData = kDefaultRecord + ' ' + kDefaultRecord;
    QTest::newRow("status update: (5 + 16) x 2.2917 + 5 = 53.1 ms, as the README says")
        << "00 00 00 02 10" << 5.0 << true << kDefaultRecord << 53.1;
    QTest::newRow("VFO data: two records")
        << "00 00 00 03 10" << 5.0 << true << vfoData << 89.8;
    QTest::newRow("status flags: 5 bytes")
        << "00 00 00 00 FA" << 5.0 << true << "00 00 00 00 00" << 27.9;
    QTest::newRow("late 250")
        << "00 00 00 02 10" << 250.0 << true << kDefaultRecord << 298.1;
    QTest::newRow("no delay")
        << "00 00 00 02 10" << 0.0 << true << kDefaultRecord << 48.1;
    QTest::newRow("two requests at once: the second waits for the line")
        << "00 00 00 02 10 00 00 00 02 10" << 5.0 << true << vfoData << 89.8;
    QTest::newRow("no pacing: all at once after the request and the delay")
        << "00 00 00 02 10" << 5.0 << false << kDefaultRecord << 16.5;
    QTest::newRow("another opcode: no answer")
        << "00 00 00 00 0E" << 5.0 << true << "" << 0.0;
}

void TestSim::lineTime()
{
    QFETCH(QString, requests);
    QFETCH(double, delayMs);
    QFETCH(bool, pacing);
    QFETCH(QString, answer);
    QFETCH(double, totalMs);

    Radio radio(Tuning{}, Nanos{std::llround(delayMs * 1e6)}, pacing, Log{});
    const auto bytes = bytesOf(requests);
    radio.receive(bytes.data(), bytes.size(), kStart);

    QCOMPARE(hexOf(allOnTheLine(radio)), answer);
    if (answer.isEmpty())
        return;
    const double total = toMs(radio.line.freeAt() - kStart);
    QVERIFY2(qAbs(total - totalMs) < 0.05, qPrintable(QStringLiteral("%1 ms").arg(total)));

    // One byte time apart, or all at once without pacing.
    Nanos previous = *radio.line.nextDue();
    radio.line.take(1);
    while (const auto due = radio.line.nextDue()) {
        QCOMPARE((*due - previous).count(), pacing ? kByteTime.count() : 0);
        previous = *due;
        radio.line.take(1);
    }
}

// What a status request gets after a command: the record it encodes, or the
// fault the command asked for.
void TestSim::faults_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("answer"); // hex

    QTest::newRow("none") << "" << kDefaultRecord;
    QTest::newRow("freq 7.074") << "freq 7.074" << "0B 0A CB 48 00 00 00 01 00 00 00 00 00 00 00 00";
    QTest::newRow("freq 30 (no band row)") << "freq 30" << "00 2D C6 C0 00 00 00 01 00 00 00 00 00 00 00 00";
    QTest::newRow("mode cw") << "mode cw" << "11 15 BE 68 00 00 00 02 00 00 00 00 00 00 00 00";
    QTest::newRow("band 5") << "band 5" << "05 15 BE 68 00 00 00 01 00 00 00 00 00 00 00 00";
    QTest::newRow("partial 8") << "partial 8" << "11 15 BE 68 00 00 00 01";
    QTest::newRow("partial 0") << "partial 0" << "";
    QTest::newRow("extra 2") << "extra 2" << kDefaultRecord + " EE EE";
    QTest::newRow("raw 0x11 0x15") << "raw 0x11 0x15" << "11 15";
    QTest::newRow("silent") << "silent" << "";
    // The clarifier as Hamlib's driver reads it: byte 4 bit 0 transmit, bit 1
    // receive; bytes 5-6 the offset in 10 Hz, signed, high byte first.
    QTest::newRow("clar -500 tx") << "clar -500 tx" << "11 15 BE 68 01 FF CE 01 00 00 00 00 00 00 00 00";
    QTest::newRow("clar 1230 rx") << "clar 1230 rx" << "11 15 BE 68 02 00 7B 01 00 00 00 00 00 00 00 00";
    QTest::newRow("clar 9990 both") << "clar 9990 both" << "11 15 BE 68 03 03 E7 01 00 00 00 00 00 00 00 00";
    QTest::newRow("clar 25 off: offset kept, in 10 Hz steps")
        << "clar 25 off" << "11 15 BE 68 00 00 02 01 00 00 00 00 00 00 00 00";
    QTest::newRow("split and VFO B do not change the operating data")
        << "vfob 14.16" << kDefaultRecord;
}

void TestSim::faults()
{
    QFETCH(QString, command);
    QFETCH(QString, answer);

    Radio radio = quietRadio();
    if (!command.isEmpty())
        QVERIFY(replyTo(radio, qPrintable(command)).startsWith(QLatin1String("ok")));
    radio.receive(kStatusRequest.data(), kStatusRequest.size(), kStart);
    QCOMPARE(hexOf(allOnTheLine(radio)), answer);
}

// What the radio transmits with: the status flags (split in bit 0 of the
// first byte, transmitting in bit 7, Hamlib's FT1000D_SF_SPLIT and
// FT1000D_SF_XMIT) and the VFO data, VFO A's record then VFO B's.
void TestSim::transmitter_data()
{
    QTest::addColumn<QString>("commands");  // typed first, ";" between them
    QTest::addColumn<QString>("request");   // hex
    QTest::addColumn<QString>("answer");    // hex

    const QString flags = QStringLiteral("00 00 00 00 FA");
    const QString vfoData = QStringLiteral("00 00 00 03 10");
    QTest::newRow("flags, nothing on") << "" << flags << "00 00 00 00 00";
    QTest::newRow("flags, split") << "split on" << flags << "01 00 00 00 00";
    QTest::newRow("flags, transmitting") << "tx on" << flags << "80 00 00 00 00";
    QTest::newRow("flags, split and transmitting") << "split on;tx on" << flags << "81 00 00 00 00";
    QTest::newRow("flags, split on then off") << "split on;split off" << flags << "00 00 00 00 00";
    QTest::newRow("VFO data, B as A") << "" << vfoData << kDefaultRecord + ' ' + kDefaultRecord;
    QTest::newRow("VFO data, B on 14.160 MHz LSB")
        << "vfob 14.16 lsb" << vfoData
        << kDefaultRecord + " 11 15 9B 40 00 00 00 00 00 00 00 00 00 00 00 00";
    QTest::newRow("VFO data, B on 7.1 MHz, its band's code, mode kept")
        << "vfob 7.1" << vfoData << kDefaultRecord + " 0B 0A D5 70 00 00 00 01 00 00 00 00 00 00 00 00";
    QTest::newRow("VFO data, the clarifier is A's")
        << "clar -500 tx;vfob 14.16" << vfoData
        << "11 15 BE 68 01 FF CE 01 00 00 00 00 00 00 00 00 11 15 9B 40 00 00 00 01 00 00 00 00 00 00 00 00";
}

void TestSim::transmitter()
{
    QFETCH(QString, commands);
    QFETCH(QString, request);
    QFETCH(QString, answer);

    Radio radio = quietRadio();
    for (const QString &command : commands.split(';', Qt::SkipEmptyParts))
        QVERIFY2(replyTo(radio, qPrintable(command)).startsWith(QLatin1String("ok")), qPrintable(command));
    const auto bytes = bytesOf(request);
    radio.receive(bytes.data(), bytes.size(), kStart);
    QCOMPARE(hexOf(allOnTheLine(radio)), answer);
}

// A pause inside records: the bytes are the records' own, one gap inside each
// paused record and none elsewhere, in the share asked for, and what is sent
// later waits behind the rest.
void TestSim::pausesInsideRecords_data()
{
    QTest::addColumn<int>("percent");
    QTest::addColumn<int>("longestMs");
    QTest::newRow("pause 100 500") << 100 << 500;
    QTest::newRow("pause 30 500") << 30 << 500;
    QTest::newRow("pause 30 5000 (seconds, longer than the program's patience)") << 30 << 5000;
    QTest::newRow("pause 30 0 (no time)") << 30 << 0;
    QTest::newRow("pause 0 500") << 0 << 500;
}

void TestSim::pausesInsideRecords()
{
    QFETCH(int, percent);
    QFETCH(int, longestMs);
    constexpr int kRecords = 400;
    Radio radio = quietRadio();
    QCOMPARE(replyTo(radio, qPrintable(QStringLiteral("pause %1 %2").arg(percent).arg(longestMs))),
             percent == 0 ? QStringLiteral("ok pause off") : QStringLiteral("ok pause %1 %2").arg(percent).arg(longestMs));
    // Requests far enough apart that no answer waits behind another unless paused.
    for (int i = 0; i < kRecords; ++i)
        radio.receive(kStatusRequest.data(), kStatusRequest.size(), kStart + i * 1s);
    QCOMPARE(hexOf(allOnTheLine(radio)).size(), kRecords * kDefaultRecord.size() + (kRecords - 1));

    int paused = 0;
    Nanos previous = *radio.line.nextDue() - kByteTime;
    for (int i = 0; i < kRecords; ++i) {
        int gaps = 0;
        for (int b = 0; b < int(kRecordLength); ++b) {
            const Nanos due = *radio.line.nextDue();
            const Nanos gap = due - previous - kByteTime;
            if (b > 0 && gap > 0ns) {
                ++gaps;
                QVERIFY2(gap <= std::chrono::milliseconds(longestMs), qPrintable(QString::number(toMs(gap))));
            } else if (b > 0) {
                QCOMPARE(gap.count(), 0);
            }
            previous = due;
            radio.line.take(1);
        }
        QVERIFY(gaps <= 1);
        paused += (longestMs > 0 ? gaps : 0);
    }
    if (longestMs > 0) {
        QCOMPARE(paused, int(radio.counters.pauses));
        // The share asked for, within what 400 draws give.
        QVERIFY2(qAbs(paused - kRecords * percent / 100) <= kRecords / 10, qPrintable(QString::number(paused)));
    }

    // A request that comes during a pause is answered after the paused record's rest.
    Radio busy = quietRadio();
    QCOMPARE(replyTo(busy, "pause 100 500"), QStringLiteral("ok pause 100 500"));
    busy.receive(kStatusRequest.data(), kStatusRequest.size(), kStart);
    const Nanos restEnds = busy.line.freeAt();
    QCOMPARE(replyTo(busy, "pause off"), QStringLiteral("ok pause off"));
    busy.receive(kStatusRequest.data(), kStatusRequest.size(), kStart + 1ms);
    QCOMPARE(busy.line.pending(), std::size_t(2 * kRecordLength));
    QCOMPARE(busy.line.freeAt(), restEnds + int(kRecordLength) * kByteTime);
}

// The tour as the simulator drives it: woken every few milliseconds, it holds
// a stop for a second, glides to the next in ten steps over the next second,
// and switches the mode on arrival.
void TestSim::tourGlide_data()
{
    QTest::addColumn<int>("elapsedMs");
    QTest::addColumn<double>("mhz");
    QTest::addColumn<QString>("mode");

    QTest::newRow("at the first stop") << 0 << 1.810 << "cw";
    QTest::newRow("still holding") << 999 << 1.810 << "cw";
    QTest::newRow("first glide step") << 1100 << 1.814 << "cw";
    QTest::newRow("half way") << 1500 << 1.830 << "cw";
    QTest::newRow("last step before arriving") << 1900 << 1.846 << "cw";
    QTest::newRow("arrived: the mode changes") << 2000 << 1.850 << "lsb";
    QTest::newRow("half way to 80 m") << 3500 << 2.705 << "lsb";
    QTest::newRow("the top of 10 m") << 62000 << 29.650 << "fm";
    QTest::newRow("half way back down") << 63500 << 15.730 << "fm";
    QTest::newRow("round again") << 64000 << 1.810 << "cw";
}

void TestSim::tourGlide()
{
    QFETCH(int, elapsedMs);
    QFETCH(double, mhz);
    QFETCH(QString, mode);

    constexpr Nanos kWakeUp = 10ms;
    Tuning tuning;
    Tour tour;
    tour.start(kStart, tuning, Log{});
    for (Nanos t = kStart; t <= kStart + std::chrono::milliseconds(elapsedMs); t += kWakeUp)
        tour.advance(t, tuning, Log{});

    QVERIFY2(qAbs(tuning.frequencyHz - mhz * 1e6) < 1.0, qPrintable(QString::number(tuning.frequencyHz)));
    QCOMPARE(QString::fromStdString(modeName(tuning.mode)), mode);
}

// A stopped simulator does not race through the stops it missed: it carries
// on from where it was.
void TestSim::tourAfterAStall()
{
    Tuning tuning;
    Tour tour;
    tour.start(kStart, tuning, Log{});
    tour.advance(kStart + 60s, tuning, Log{});
    QCOMPARE(tuning.frequencyHz, 1.810e6);
    tour.advance(kStart + 60s + 500ms, tuning, Log{});
    QVERIFY2(qAbs(tuning.frequencyHz - 1.830e6) < 1.0, qPrintable(QString::number(tuning.frequencyHz)));
}

void TestSim::frequencies_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("hz"); // -1: refused

    QTest::newRow("14.25") << "14.25" << 14'250'000.0;
    QTest::newRow("0") << "0" << 0.0;
    QTest::newRow("1e1") << "1e1" << 10'000'000.0;
    QTest::newRow("167.772159 (the record's largest)") << "167.772159" << 167'772'159.0;
    QTest::newRow("167.78") << "167.78" << -1.0;
    QTest::newRow("-1") << "-1" << -1.0;
    QTest::newRow("14.25x") << "14.25x" << -1.0;
    QTest::newRow("empty") << "" << -1.0;
    QTest::newRow("nan") << "nan" << -1.0;
    QTest::newRow("inf") << "inf" << -1.0;
}

void TestSim::frequencies()
{
    QFETCH(QString, text);
    QFETCH(double, hz);

    const auto parsed = parseFrequencyMHz(text.toStdString());
    QCOMPARE(parsed.has_value(), hz >= 0);
    if (parsed)
        QVERIFY2(qAbs(*parsed - hz) < 1e-3, qPrintable(QString::number(*parsed, 'f', 3)));
}

void TestSim::delays_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("ns"); // -1: refused

    QTest::newRow("5") << "5" << qint64(5'000'000);
    QTest::newRow("0") << "0" << qint64(0);
    QTest::newRow("0.5") << "0.5" << qint64(500'000);
    QTest::newRow("60000") << "60000" << qint64(60'000'000'000);
    QTest::newRow("60000.1") << "60000.1" << qint64(-1);
    QTest::newRow("-0.1") << "-0.1" << qint64(-1);
    QTest::newRow("5ms") << "5ms" << qint64(-1);
}

void TestSim::delays()
{
    QFETCH(QString, text);
    QFETCH(qint64, ns);

    const auto parsed = parseDelayMs(text.toStdString());
    QCOMPARE(parsed ? qint64(parsed->count()) : qint64(-1), ns);
}

void TestSim::modes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("code"); // -1: refused

    QTest::newRow("usb") << "usb" << 1;
    QTest::newRow("CW") << "CW" << 2;
    QTest::newRow("Pkt") << "Pkt" << 6;
    QTest::newRow("0") << "0" << 0;
    QTest::newRow("7 (no name)") << "7" << 7;
    QTest::newRow("8") << "8" << -1;
    QTest::newRow("-1") << "-1" << -1;
    QTest::newRow("dsb") << "dsb" << -1;
    QTest::newRow("2x") << "2x" << -1;
}

void TestSim::modes()
{
    QFETCH(QString, text);
    QFETCH(int, code);

    const auto parsed = parseMode(text.toStdString());
    QCOMPARE(parsed ? int(*parsed) : -1, code);
}

void TestSim::hex_data()
{
    QTest::addColumn<QString>("words");
    QTest::addColumn<QString>("bytes"); // "-": refused

    QTest::newRow("11 15 BE 68") << "11 15 BE 68" << "11 15 BE 68";
    QTest::newRow("1115be68") << "1115be68" << "11 15 BE 68";
    QTest::newRow("0x11 0X15") << "0x11 0X15" << "11 15";
    QTest::newRow("digits across words: 1 1") << "1 1" << "11";
    QTest::newRow("odd digits: 1 15") << "1 15" << "-";
    QTest::newRow("not hex: GG") << "GG" << "-";
    QTest::newRow("bare prefix: 0x") << "0x" << "-";
    QTest::newRow("nothing") << "" << "-";
}

void TestSim::hex()
{
    QFETCH(QString, words);
    QFETCH(QString, bytes);

    Words split;
    for (const auto &word : words.split(' ', Qt::SkipEmptyParts))
        split.push_back(word.toStdString());
    const auto parsed = parseHex(split);
    QCOMPARE(parsed ? hexOf(*parsed) : QStringLiteral("-"), bytes);
}

// Both ends of a row are in it; where two rows meet (29 MHz) the first wins.
void TestSim::bandCodes_data()
{
    QTest::addColumn<double>("mhz");
    QTest::addColumn<int>("code");

    QTest::newRow("1.8") << 1.8 << 4;
    QTest::newRow("2.0") << 2.0 << 4;
    QTest::newRow("2.000001") << 2.000001 << 0;
    QTest::newRow("7.074") << 7.074 << 11;
    QTest::newRow("10.15") << 10.15 << 14;
    QTest::newRow("14.25") << 14.25 << 17;
    QTest::newRow("18.1") << 18.1 << 20;
    QTest::newRow("21.45") << 21.45 << 22;
    QTest::newRow("24.89") << 24.89 << 25;
    QTest::newRow("29.0") << 29.0 << 27;
    QTest::newRow("29.7") << 29.7 << 28;
    QTest::newRow("5.0") << 5.0 << 0;
}

void TestSim::bandCodes()
{
    QFETCH(double, mhz);
    QFETCH(int, code);

    QCOMPARE(bandCodeFor(mhz * 1e6), code);
}

// Every example the command table shows (and so the READMEs and the help)
// gets the reply shown beside it; and the other spellings a command takes.
void TestSim::replies_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("reply"); // "..." at the end: the rest varies

    for (const auto &command : commands()) {
        QTest::newRow(std::string(command.example).c_str())
            << QString::fromUtf8(command.example.data(), qsizetype(command.example.size()))
            << QString::fromUtf8(command.reply.data(), qsizetype(command.reply.size()));
    }
    QTest::newRow("FREQ 7.074") << "FREQ 7.074" << "ok freq 7.074000";
    QTest::newRow("mode 7") << "mode 7" << "ok mode 7";
    QTest::newRow("band 63") << "band 63" << "ok band 63";
    QTest::newRow("partial off") << "partial off" << "ok partial off";
    QTest::newRow("partial 16") << "partial 16" << "ok partial off";
    QTest::newRow("late 0.25") << "late 0.25" << "ok late 0.25";
    QTest::newRow("raw 1115be68") << "raw 1115be68" << "ok raw 4 bytes";
    QTest::newRow("tour off") << "tour off" << "ok tour off";
    QTest::newRow("exit") << "exit" << "ok quit";
    QTest::newRow("help me") << "help me" << "ok commands: ...";
    QTest::newRow("carriage return") << "speak\r" << "ok speak";
    QTest::newRow("comment") << "# freq 7" << "(no reply)";
    QTest::newRow("blank") << "   " << "(no reply)";
}

void TestSim::replies()
{
    QFETCH(QString, line);
    QFETCH(QString, reply);

    Radio radio = quietRadio();
    const QString got = replyTo(radio, qPrintable(line));
    if (reply.endsWith(QLatin1String("...")))
        QVERIFY2(got.startsWith(reply.chopped(3)), qPrintable(got));
    else
        QCOMPARE(got, reply);
}

void TestSim::errors_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("error");

    QTest::newRow("freq") << "freq" << "usage: freq MHZ";
    QTest::newRow("freq 200") << "freq 200" << "bad frequency '200' (MHz, 0 to 167.772159)";
    QTest::newRow("mode dsb") << "mode dsb" << "bad mode 'dsb' (lsb usb cw am fm rtty pkt, or 0-7)";
    QTest::newRow("band 64") << "band 64" << "bad band code '64' (0-63 or auto)";
    QTest::newRow("silent now") << "silent now" << "usage: silent";
    QTest::newRow("late 1 2") << "late 1 2" << "usage: late MS";
    QTest::newRow("partial 17") << "partial 17" << "bad byte count '17' (0-16 or off)";
    QTest::newRow("extra 4097") << "extra 4097" << "bad byte count '4097' (0-4096)";
    QTest::newRow("raw") << "raw" << "usage: raw HEX... (1-4096 bytes, e.g. raw 11 15 BE 68)";
    QTest::newRow("raw 1") << "raw 1" << "usage: raw HEX... (1-4096 bytes, e.g. raw 11 15 BE 68)";
    QTest::newRow("flood 4194305") << "flood 4194305" << "bad byte count '4194305' (0-4194304)";
    QTest::newRow("pause 101 500") << "pause 101 500" << "bad share '101' (percent of the records, 0-100)";
    QTest::newRow("pause 30 -1") << "pause 30 -1" << "bad pause '-1' (milliseconds, 0 to 60000)";
    QTest::newRow("pause 30") << "pause 30" << "usage: pause PCT MS|off";
    QTest::newRow("tour maybe") << "tour maybe" << "usage: tour on|off";
    QTest::newRow("split maybe") << "split maybe" << "usage: split on|off";
    QTest::newRow("vfob") << "vfob" << "usage: vfob MHZ [MODE]";
    QTest::newRow("vfob 200") << "vfob 200" << "bad frequency '200' (MHz, 0 to 167.772159)";
    QTest::newRow("vfob 14.16 dsb") << "vfob 14.16 dsb" << "bad mode 'dsb' (lsb usb cw am fm rtty pkt, or 0-7)";
    QTest::newRow("clar 10000 tx") << "clar 10000 tx" << "bad offset '10000' (Hz, -9990 to 9990)";
    QTest::newRow("clar 100 up") << "clar 100 up" << "usage: clar HZ rx|tx|both|off (rx, tx, both or off)";
    QTest::newRow("tx") << "tx" << "usage: tx on|off";
    QTest::newRow("jump") << "jump" << "unknown command 'jump' (try help)";
}

void TestSim::errors()
{
    QFETCH(QString, line);
    QFETCH(QString, error);

    Radio radio = quietRadio();
    const Tuning before = radio.tuning;
    QCOMPARE(replyTo(radio, qPrintable(line)), "error: " + error);
    QCOMPARE(radio.tuning.frequencyHz, before.frequencyHz);
    QCOMPARE(radio.tuning.mode, before.mode);
    QVERIFY(radio.tuning.pinnedBand == before.pinnedBand);
}

// Clients read the help reply: it lists every command, the new at the end before status.
void TestSim::helpReplyIsTheProtocol()
{
    Radio radio = quietRadio();
    QCOMPARE(replyTo(radio, "help"),
             "ok commands: freq MHZ | mode NAME|N | band N|auto | silent | speak | late MS"
             " | partial K|off | extra N | raw HEX... | burst N | flood N | pause PCT MS|off | tour on|off"
             " | split on|off | vfob MHZ [MODE] | clar HZ rx|tx|both|off | tx on|off | status"
             " | help | quit");
}

// The READMEs show the command table as the simulator makes it
// (ft1000d-sim --command-table), so they cannot drift from it.
void TestSim::readmeCommandTables_data()
{
    QTest::addColumn<QString>("path");

    QTest::newRow("README.md") << QFINDTESTDATA("../README.md");
    QTest::newRow("sim/README.md") << QFINDTESTDATA("../sim/README.md");
}

void TestSim::readmeCommandTables()
{
    QFETCH(QString, path);

    QFile file(path);
    QVERIFY2(file.open(QIODevice::ReadOnly | QIODevice::Text), qPrintable(path + ": " + file.errorString()));
    const QString expected = QString::fromStdString(commandTableMarkdown());
    const QString header = expected.section('\n', 0, 0);

    QStringList table;
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
    const auto start = lines.indexOf(header);
    QVERIFY2(start >= 0, qPrintable(path + " has no command table (\"" + header + "\")"));
    for (auto i = start; i < lines.size() && lines[i].startsWith('|'); ++i)
        table << lines[i];
    // Row by row, so that a failure shows the row that differs whole.
    const QStringList rows = expected.split('\n', Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < std::max(table.size(), rows.size()); ++i)
        QCOMPARE(table.value(i), rows.value(i));
}

QTEST_APPLESS_MAIN(TestSim)
#include "tst_sim.moc"
