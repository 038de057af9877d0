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
    splitNotRead.transmitter = Transmitter{.split = true};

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

QTEST_GUILESS_MAIN(TestTransmission)
#include "tst_transmission.moc"
