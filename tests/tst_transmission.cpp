// Where the radio's signal goes, and its judgement: split, the transmit
// clarifier and a radio that says it is sending, against the US plan's
// General class (47 CFR 97.301(d) and 97.305(c): on 20 m, CW and data
// 14.025-14.150 MHz, phone 14.225-14.350 MHz; on 40 m, CW and data
// 7.025-7.125 MHz, phone 7.175-7.300 MHz).
#include "transmission.h"

#include "plan.h"

#include <QtTest>

namespace {

int classNamed(const QString &name)
{
    const auto &classes = usPlan().classes;
    for (int i = 0; i < int(classes.size()); ++i) {
        if (classes[size_t(i)].name == name)
            return i;
    }
    return -1;
}

RadioStatus listeningOn(double mhz, const QString &mode)
{
    RadioStatus status;
    status.frequencyMHz = mhz;
    status.mode = mode;
    status.modeClass = mode == QLatin1String("CW") ? kModeCw : kModeNotCw;
    return status;
}

} // namespace

Q_DECLARE_METATYPE(RadioStatus)
Q_DECLARE_METATYPE(PrivilegeVerdict::Kind)

class TestTransmission : public QObject
{
    Q_OBJECT
private slots:
    void transmittedSignalIsJudged_data();
    void transmittedSignalIsJudged();
    void wsjtxSignalIsJudged_data();
    void wsjtxSignalIsJudged();
    void wsjtxWidths_data();
    void wsjtxWidths();
};

void TestTransmission::transmittedSignalIsJudged_data()
{
    QTest::addColumn<RadioStatus>("status");
    QTest::addColumn<PrivilegeVerdict::Kind>("kind");
    QTest::addColumn<QString>("text");

    using Kind = PrivilegeVerdict::Kind;
    const auto split = [](double listenMHz, double sendMHz, const QString &mode) {
        RadioStatus s = listeningOn(listenMHz, mode);
        Transmitter t;
        t.split = true;
        t.frequencyMHz = sendMHz;
        t.mode = mode;
        s.transmitter = t;
        return s;
    };
    const auto clarifier = [](double listenMHz, const QString &mode, int offsetHz, bool transmit) {
        RadioStatus s = listeningOn(listenMHz, mode);
        Transmitter t;
        t.clarifierHz = offsetHz;
        t.transmitClarifier = transmit;
        t.receiveClarifier = !transmit;
        t.frequencyMHz = listenMHz + (transmit ? offsetHz / 1e6 : 0.0);
        t.mode = mode;
        s.transmitter = t;
        return s;
    };
    RadioStatus splitNotRead = listeningOn(14.250, QStringLiteral("USB"));
    Transmitter unknown;
    unknown.split = true;  // VFO B not read yet: where it goes is not known
    splitNotRead.transmitter = unknown;

    QTest::newRow("no transmitter told: where it listens")
        << listeningOn(14.160, QStringLiteral("USB")) << Kind::Outside
        << QStringLiteral("Outside General privileges: phone 14.225-14.350, data 14.025-14.150 MHz");
    QTest::newRow("split: listens inside, sends outside")
        << split(14.250, 14.160, QStringLiteral("USB")) << Kind::Outside
        << QStringLiteral("Outside General privileges: transmitting on 14.160 MHz USB (split); "
                          "phone 14.225-14.350, data 14.025-14.150 MHz");
    QTest::newRow("split: listens outside, sends inside")
        << split(14.160, 14.250, QStringLiteral("USB")) << Kind::Depends
        << QStringLiteral("Transmitting on 14.250 MHz USB (split); USB on 14.250 MHz: phone only for "
                          "General; data up to 14.150 MHz");
    QTest::newRow("split: listens outside, sends CW inside")
        << split(14.160, 14.100, QStringLiteral("CW")) << Kind::Inside << QString();
    QTest::newRow("split: sends past the band")
        << split(14.340, 14.400, QStringLiteral("USB")) << Kind::Outside
        << QStringLiteral("Outside the amateur bands: transmitting on 14.400 MHz USB (split)");
    QTest::newRow("split: the other VFO not read yet") << splitNotRead << Kind::NotShown
        << QStringLiteral("No licence privileges shown: split is on, and where the radio transmits has not "
                          "been read yet");
    QTest::newRow("transmit clarifier down across the phone edge")
        << clarifier(14.2290, QStringLiteral("LSB"), -2000, true) << Kind::Outside
        << QStringLiteral("Outside General privileges: transmitting on 14.227 MHz LSB (clarifier -2.00 kHz); "
                          "LSB on 14.227 MHz reaches 14.224 MHz; phone on 20 m begins at 14.225 MHz");
    QTest::newRow("transmit clarifier up, clear of the phone edge")
        << clarifier(14.2260, QStringLiteral("LSB"), 2000, true) << Kind::Depends
        << QStringLiteral("Transmitting on 14.228 MHz LSB (clarifier +2.00 kHz); LSB on 14.228 MHz: phone only "
                          "for General; data up to 14.150 MHz");
    QTest::newRow("receive clarifier: sends where it listens")
        << clarifier(14.2260, QStringLiteral("LSB"), 2000, false) << Kind::Outside
        << QStringLiteral("Outside General privileges: LSB on 14.226 MHz reaches 14.223 MHz; phone on 20 m "
                          "begins at 14.225 MHz");
}

void TestTransmission::transmittedSignalIsJudged()
{
    QFETCH(RadioStatus, status);
    QFETCH(PrivilegeVerdict::Kind, kind);
    QFETCH(QString, text);
    const int general = classNamed(QStringLiteral("General"));
    QVERIFY2(general >= 0, "no General class in the US plan");
    const PrivilegeVerdict verdict = judgeTransmission(usPlan(), general, transmissionOf(status));
    QCOMPARE(verdict.text, text);
    QCOMPARE(verdict.kind, kind);
}

void TestTransmission::wsjtxSignalIsJudged_data()
{
    QTest::addColumn<double>("radioMHz");
    QTest::addColumn<QString>("radioMode");
    QTest::addColumn<QString>("wsjtxMode");
    QTest::addColumn<int>("txDfHz");
    QTest::addColumn<PrivilegeVerdict::Kind>("kind");
    QTest::addColumn<QString>("text");

    using Kind = PrivilegeVerdict::Kind;
    const QString usb = QStringLiteral("USB");
    const QString ft8 = QStringLiteral("FT8");
    QTest::newRow("FT8 in the data segment: nothing to say") << 14.074 << usb << ft8 << 1500 << Kind::Inside << QString();
    QTest::newRow("FT8's top tone on the data segment's end") << 14.149 << usb << ft8 << 950 << Kind::Inside << QString();
    QTest::newRow("FT8 a tone past it")
        << 14.149 << usb << ft8 << 1000 << Kind::Outside
        << QStringLiteral("Outside General privileges: transmitting FT8 at 14.150 MHz (WSJT-X, Tx 1000 Hz); FT8 on "
                          "14.150 MHz reaches 14.15005 MHz; data on 20 m ends at 14.150 MHz");
    QTest::newRow("FT4, 83.3 Hz wide, 50 Hz in")
        << 14.148 << usb << QStringLiteral("FT4") << 1950 << Kind::Outside
        << QStringLiteral("Outside General privileges: transmitting FT4 at 14.14995 MHz (WSJT-X, Tx 1950 Hz); FT4 on "
                          "14.14995 MHz reaches 14.150034 MHz; data on 20 m ends at 14.150 MHz");
    QTest::newRow("LSB: the tones go below the carrier")
        << 14.0270 << QStringLiteral("LSB") << ft8 << 1980 << Kind::Outside
        << QStringLiteral("Outside General privileges: transmitting FT8 at 14.02502 MHz (WSJT-X, Tx 1980 Hz); FT8 on "
                          "14.02502 MHz reaches 14.02497 MHz; data on 20 m begins at 14.025 MHz");
    QTest::newRow("a mode of unknown width: the sideband's judgement")
        << 14.074 << usb << QStringLiteral("MSK144") << 1500 << Kind::Depends
        << QStringLiteral("USB on 14.074 MHz: data only for General; phone from 14.225 MHz");
    QTest::newRow("CW on the radio: the radio's own judgement")
        << 14.074 << QStringLiteral("CW") << ft8 << 1500 << Kind::Inside << QString();
}

void TestTransmission::wsjtxSignalIsJudged()
{
    QFETCH(double, radioMHz);
    QFETCH(QString, radioMode);
    QFETCH(QString, wsjtxMode);
    QFETCH(int, txDfHz);
    QFETCH(PrivilegeVerdict::Kind, kind);
    QFETCH(QString, text);
    WsjtxStatus wsjtx;
    wsjtx.dialHz = quint64(std::llround(radioMHz * 1e6));
    wsjtx.mode = wsjtxMode;
    wsjtx.txDfHz = quint32(txDfHz);
    const int general = classNamed(QStringLiteral("General"));
    const PrivilegeVerdict verdict =
        judgeTransmission(usPlan(), general, transmissionOf(listeningOn(radioMHz, radioMode), wsjtx));
    QCOMPARE(verdict.text, text);
    QCOMPARE(verdict.kind, kind);
}

void TestTransmission::wsjtxWidths_data()
{
    // From WSJT-X's user guide, its tables of the modes' parameters.
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("subMode");
    QTest::addColumn<int>("periodS");  // 0: not sent
    QTest::addColumn<double>("widthHz");  // 0: not known
    QTest::newRow("FT8") << "FT8" << "" << 15 << 50.0;
    QTest::newRow("FT4") << "FT4" << "" << 0 << 83.3;
    QTest::newRow("JT65A") << "JT65" << "A" << 0 << 177.6;
    QTest::newRow("JT65C") << "JT65" << "C" << 0 << 702.5;
    QTest::newRow("JT9A") << "JT9" << "A" << 0 << 15.6;
    QTest::newRow("WSPR") << "WSPR" << "" << 120 << 5.9;
    QTest::newRow("Q65-60A") << "Q65" << "A" << 60 << 108.0;
    QTest::newRow("Q65-30B") << "Q65" << "B" << 30 << 433.0;
    QTest::newRow("Q65-15D: no such submode") << "Q65" << "D" << 15 << 0.0;
    QTest::newRow("Q65 without its period") << "Q65" << "A" << 0 << 0.0;
    QTest::newRow("MSK144") << "MSK144" << "" << 15 << 0.0;
}

void TestTransmission::wsjtxWidths()
{
    QFETCH(QString, mode);
    QFETCH(QString, subMode);
    QFETCH(int, periodS);
    QFETCH(double, widthHz);
    WsjtxStatus status;
    status.mode = mode;
    status.subMode = subMode;
    if (periodS > 0)
        status.trPeriodS = quint32(periodS);
    const std::optional<double> width = wsjtxEmissionHz(status);
    QCOMPARE(width.value_or(0.0), widthHz);
}

QTEST_GUILESS_MAIN(TestTransmission)
#include "tst_transmission.moc"
