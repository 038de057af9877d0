// The operator's licence class in the main window: chosen from the dial's
// menu, faint segments where the class may not transmit, the radio's mode
// beside the readout, and the warning against the simulated radio and
// against rigctld's dummy radio.
#include "bandrows.h"
#include "dialwidget.h"
#include "fakelink.h"
#include "form1.h"
#include "qtseriallink.h"
#include "rigctld.h"
#include "simradio.h"
#include "station.h"
#include "statusrecord.h"
#include "fonts.h"
#include "twips.h"
#include "wsjtxdialog.h"
#include "wsjtxlistener.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QNetworkInterface>
#include <QPixmap>
#include <QPushButton>
#include <QSignalSpy>
#include <QUdpSocket>
#include <QtTest>

namespace {

QImage render(const DialFace &face, qreal ratio)
{
    DialWidget widget(face);
    QPixmap pixmap(widget.size() * ratio);
    pixmap.setDevicePixelRatio(ratio);
    widget.render(&pixmap);
    return pixmap.toImage().convertToFormat(QImage::Format_RGB32);
}

// A device pixel on a segment line, a quarter of the way along: clear of the
// ticks, which cross the rows every 0.1 MHz.
QColor segmentPoint(const QImage &image, const DialFace &face, QStringView name, qreal ratio)
{
    const DialElement &e = face.element(name);
    const QPointF middle = DialWidget::twipsTransform().map(QPointF((3 * e.x1 + e.x2) / 4, e.y1));
    return image.pixelColor((middle * ratio).toPoint());
}

QColor readoutBox(const Form1 &form)
{
    return form.findChild<QLineEdit *>(QStringLiteral("Text1"))->palette().color(QPalette::Base);
}

QString modeShown(const Form1 &form)
{
    return form.findChild<QLabel *>(QStringLiteral("lblMode"))->text();
}

// A status as a source hands it over: listening on listenMHz in mode; with
// sendMHz, split on and the other VFO there.
RadioStatus statusOf(double listenMHz, const QString &mode, std::optional<double> sendMHz, bool transmitting)
{
    RadioStatus status;
    status.frequencyMHz = listenMHz;
    status.mode = mode;
    status.modeClass = mode == u"CW" ? kModeCw : kModeNotCw;
    status.bandCode = 8;  // 20 m
    Transmitter transmitter;
    transmitter.split = sendMHz.has_value();
    transmitter.transmitting = transmitting;
    transmitter.frequencyMHz = sendMHz.value_or(listenMHz);
    transmitter.mode = mode;
    status.transmitter = transmitter;
    return status;
}

// WSJT-X's Status as its Network/NetworkMessage.hpp lays it out, up to Tx DF.
QByteArray wsjtxStatus(quint64 dialHz, quint32 txDfHz, bool transmitting)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_5_4);
    out << kWsjtxMagic << quint32(3) << quint32(WsjtxType::Status) << QByteArray("WSJT-X") << dialHz
        << QByteArray("FT8") << QByteArray("K1ABC") << QByteArray("-10") << QByteArray("FT8") << true
        << transmitting << false << quint32(1200) << txDfHz;
    return bytes;
}

// WSJT-X's Decode and Clear, laid out as its Network/NetworkMessage.hpp says.
QByteArray wsjtxDecode(const QByteArray &id, const QByteArray &message, quint32 dfHz, qint32 snrDb)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_5_4);
    out << kWsjtxMagic << quint32(3) << quint32(WsjtxType::Decode) << id << true << QTime(12, 0, 15) << snrDb
        << 0.2 << dfHz << QByteArray("~") << message << false << false;
    return bytes;
}

QByteArray wsjtxClear(const QByteArray &id)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << kWsjtxMagic << quint32(3) << quint32(WsjtxType::Clear) << id;
    return bytes;
}

} // namespace

Q_DECLARE_METATYPE(RadioStatus)

class TestLicenceWindow : public QObject
{
    Q_OBJECT

private slots:
    void classIsChosenFromTheDialsMenu();
    void segmentsTheClassMayNotUseAreFaint_data();
    void segmentsTheClassMayNotUseAreFaint();
    void dialShowsTheChosenClassesPlan_data();
    void dialShowsTheChosenClassesPlan();
    void aFileForABuiltInCountryDrawsItsOwnFace_data();
    void aFileForABuiltInCountryDrawsItsOwnFace();
    void warnsOnTheSimulatedRadio();
    void judgesWhereTheRadioTransmits_data();
    void judgesWhereTheRadioTransmits();
    void judgesWsjtxsTonesOverUdp_data();
    void judgesWsjtxsTonesOverUdp();
    void wsjtxIsChosenInADialog_data();
    void wsjtxIsChosenInADialog();
    void decodesAreMarkedAndSaid_data();
    void decodesAreMarkedAndSaid();
    void aSecondPointerShowsWhereTheRadioTransmits_data();
    void aSecondPointerShowsWhereTheRadioTransmits();
    void warnsThroughRigctld();
};

void TestLicenceWindow::classIsChosenFromTheDialsMenu()
{
    StationOn<FakeLink> station(QStringLiteral("1"), StationOn<FakeLink>::Start::WithPort);
    QVERIFY(station.started);
    Form1 &form = *station.form;
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QCOMPARE(form.licenceClass(), QStringLiteral("none"));
    QSignalSpy chosen(&form, &Form1::licenceClassChosen);

    // Shift+F10 while the readout holds the focus, as from the keyboard.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F10, Qt::ShiftModifier);
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    QVERIFY2(menu, "no menu after Shift+F10");
    QCOMPARE(menu->objectName(), QStringLiteral("dialMenu"));
    auto *classes = menu->findChild<QMenu *>(QStringLiteral("licenceMenu"));
    QVERIFY(classes);
    QCOMPARE(classes->title(), QStringLiteral("My licence class"));
    const auto texts = [](const QMenu *m) {
        QStringList list;
        for (const QAction *action : m->actions())
            list << action->text() + (action->isChecked() ? QStringLiteral(" (checked)") : QString());
        return list;
    };
    // By country: None, then each plan's classes in a menu of their own.
    QCOMPARE(texts(classes), QStringList({"None (checked)", "United States", "Germany"}));
    auto *us = classes->findChild<QMenu *>(QStringLiteral("licenceMenu_us"));
    auto *de = classes->findChild<QMenu *>(QStringLiteral("licenceMenu_de"));
    QVERIFY(us && de);
    // Each country's classes, then the texts its plan follows and their date.
    QCOMPARE(texts(us), QStringList({"Amateur Extra", "Advanced", "General", "Technician", "Novice", "",
                                     "47 CFR Part 97 as in force on 23 Feb 2007"}));
    QCOMPARE(texts(de), QStringList({"Class A", "Class E", "Class N", "",
                                     "Amateurfunkverordnung (AFuV), Anlage 1 as in force on 24 Jun 2024"}));
    QVERIFY(!us->actions().constLast()->isEnabled());
    us->actions().at(2)->trigger();
    menu->close();
    QCOMPARE(form.licenceClass(), QStringLiteral("us:general"));
    QCOMPARE(chosen.count(), 1);
    QCOMPARE(chosen.takeFirst().at(0).toString(), QStringLiteral("us:general"));

    // The right mouse button on the dial opens the same menu, General now checked.
    auto *frame = form.findChild<QWidget *>(QStringLiteral("Frame1"));
    const QPoint inside(50, 50);
    QContextMenuEvent click(QContextMenuEvent::Mouse, inside, frame->mapToGlobal(inside));
    QApplication::sendEvent(frame, &click);
    menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    QVERIFY2(menu && menu->objectName() == u"dialMenu", "no menu after the right mouse button");
    QCOMPARE(texts(us).at(2), QStringLiteral("General (checked)"));
    de->actions().at(1)->trigger();
    menu->close();
    QCOMPARE(form.licenceClass(), QStringLiteral("de:e"));
    QCOMPARE(chosen.takeFirst().at(0).toString(), QStringLiteral("de:e"));
    classes->actions().at(0)->trigger();
    QCOMPARE(form.licenceClass(), QStringLiteral("none"));

    // A choice no plan has is no class.
    form.setLicenceClass(QStringLiteral("us:tech-plus"));
    QCOMPARE(form.licenceClass(), QStringLiteral("none"));
}

void TestLicenceWindow::segmentsTheClassMayNotUseAreFaint_data()
{
    QTest::addColumn<qreal>("ratio");
    QTest::newRow("ratio 1") << 1.0;
    QTest::newRow("ratio 2") << 2.0;
}

void TestLicenceWindow::segmentsTheClassMayNotUseAreFaint()
{
    QFETCH(qreal, ratio);
    StationOn<FakeLink> station(QStringLiteral("1"), StationOn<FakeLink>::Start::WithPort);
    QVERIFY(station.started);
    Form1 &form = *station.form;
    const DialFace &face = form.dial();
    const QImage full = render(face, ratio);

    struct Case { const char *choice; const char *faint; const char *kept; };
    const Case cases[] = {
        {"us:general", "ln80ph_ext", "ln80ph_all"},     // 3.600-3.700 is Extra's alone
        {"us:general", "ln20ph_adv", "ln20cw_all"},
        {"us:advanced", "ln15ph_ext", "ln15ph_adv"},
        {"us:technician", "ln40ph_all", "ln40cw_nov"},  // CW on 7.025-7.125 is the Technician's
        {"us:technician", "ln10aph_all", "ln10ph_nov"},
        {"us:extra", nullptr, "ln80cw_ext"},
    };
    for (const Case &c : cases) {
        form.setLicenceClass(QLatin1String(c.choice));
        const QImage image = render(face, ratio);
        const QString what = QStringLiteral("%1 at ratio %2").arg(QLatin1String(c.choice)).arg(ratio);
        if (c.faint) {
            const QColor was = segmentPoint(full, face, QString::fromLatin1(c.faint), ratio);
            const QColor now = segmentPoint(image, face, QString::fromLatin1(c.faint), ratio);
            // Blended well toward the backlight's light grey behind it.
            QVERIFY2(now != was, qPrintable(what + ": " + QLatin1String(c.faint) + " not faint"));
            QVERIFY2(now.lightness() > was.lightness() || now.saturation() < was.saturation(),
                     qPrintable(what + ": " + QLatin1String(c.faint) + " " + now.name()));
        }
        QCOMPARE(segmentPoint(image, face, QString::fromLatin1(c.kept), ratio),
                 segmentPoint(full, face, QString::fromLatin1(c.kept), ratio));
    }
    // Extra may use every segment: nothing is faint. None: the face of record.
    form.setLicenceClass(QStringLiteral("us:extra"));
    QVERIFY(render(face, ratio) == full);
    form.setLicenceClass(QStringLiteral("none"));
    QVERIFY(render(face, ratio) == full);
}

void TestLicenceWindow::dialShowsTheChosenClassesPlan_data()
{
    QTest::addColumn<qreal>("ratio");
    QTest::newRow("ratio 1") << 1.0;
    QTest::newRow("ratio 2") << 2.0;
}

// A German class puts Germany's plan on the dial: its segments, its legend,
// no notes; what the radio and the operator set stays. None brings back the
// US face as it always was.
void TestLicenceWindow::dialShowsTheChosenClassesPlan()
{
    QFETCH(qreal, ratio);
    StationOn<FakeLink> station(QStringLiteral("1"), StationOn<FakeLink>::Start::WithPort);
    QVERIFY(station.started);
    Form1 &form = *station.form;
    // On 20 m in USB, the SSTV note shown, after 40 m in CW: a marker dropped.
    station.link->arrivalAtQuery[1] = statusRecord(QByteArray::fromHex("0B0ABE0000"), 2);  // 7.04 MHz CW
    tickAndShow(form);
    station.link->arrivalAtQuery[1] = statusRecord(QByteArray::fromHex("1115B69800"), 1);  // 14.23 MHz USB
    tickAndShow(form);
    QCOMPARE(station.readout->text(), QStringLiteral("14.23000"));
    const QImage us = render(form.dial(), ratio);
    const DialElement pointer = form.dial().element(u"Line12");
    const DialElement marker = form.dial().element(u"Shape2");
    QVERIFY(marker.visible);

    form.setLicenceClass(QStringLiteral("de:e"));
    const DialFace &face = form.dial();
    QCOMPARE(face.indexOf(u"lblSSTV3"), -1);  // Germany's plan has no notes
    QCOMPARE(face.indexOf(u"ln80ph_all"), -1);
    struct Want { const char *name; double fromMHz; double toMHz; int widthPx; };
    const Want segments[] = {
        {"ln160ph_ae", 1.810, 2.000, 3},  // 1.800-1.810 is in no row of Anlage 1
        {"ln80ph_ae", 3.500, 3.800, 3},   // nothing past 3.800
        {"ln40ph_a", 7.000, 7.200, 3},
        {"ln30cw_a", 10.100, 10.150, 1},  // 800 Hz: no phone
        {"ln10aph_aen", 28.000, 29.000, 3},
        {"ln10fph_aen", 29.000, 29.700, 3},
    };
    for (const Want &w : segments) {
        const int index = face.indexOf(QString::fromLatin1(w.name));
        QVERIFY2(index >= 0, w.name);
        const DialElement &e = face.element(index);
        const int row = int((e.y1 - 600) / 600);
        QCOMPARE(e.x1, float(xForFrequency(kBandRows[size_t(row)], w.fromMHz)));
        QCOMPARE(e.x2, float(xForFrequency(kBandRows[size_t(row)], w.toMHz)));
        QCOMPARE(e.penWidth, w.widthPx);
    }
    // The legend names the classes as the menu does, each caption whole in its box.
    const QStringList legend{QStringLiteral("Class A"), QStringLiteral("Classes A and E"),
                             QStringLiteral("Classes A, E and N")};
    for (int i = 0; i < int(legend.size()); ++i) {
        const DialElement &caption = face.element(QStringLiteral("lblLegend%1").arg(i + 1));
        QCOMPARE(caption.text, legend[i]);
        QVERIFY2(QFontMetricsF(dialFont(caption.font)).horizontalAdvance(caption.text) * kTwipsPerPixel <= caption.width,
                 qPrintable(caption.text));
    }
    QCOMPARE(face.indexOf(u"lblLegend4"), -1);
    // The 80 m scale names the row's ends, where the segment stops, and its
    // ticks between, as the US dial does.
    const QStringList eighty{QStringLiteral("3.5"), QStringLiteral("3.6"), QStringLiteral("3.7"),
                             QStringLiteral("3.8"), QStringLiteral("3.9"), QStringLiteral("4.0")};
    for (int i = 0; i < int(eighty.size()); ++i)
        QCOMPARE(face.element(QStringLiteral("lblScale80_%1").arg(i + 1)).text, eighty[i]);
    QCOMPARE(face.indexOf(u"lblScale80_7"), -1);
    // Class E may not use 40 m: faint; 80 m is its own.
    QVERIFY(face.element(u"ln40ph_a").colour.alpha() < 255);
    QCOMPARE(face.element(u"ln80ph_ae").colour.alpha(), 255);
    // The pointer and the dropped marker stay where the radio put them.
    QCOMPARE(face.element(u"Line12").x1, pointer.x1);
    QCOMPARE(face.element(u"Line12").y1, pointer.y1);
    QCOMPARE(face.element(u"Shape2").left, marker.left);
    QVERIFY(face.element(u"Shape2").visible);
    const QImage germany = render(face, ratio);
    QVERIFY(germany != us);

    form.setLicenceClass(QStringLiteral("none"));
    QVERIFY(form.dial().indexOf(u"lblSSTV3") >= 0);
    QVERIFY(form.dial().element(u"lblSSTV3").visible);  // the notes follow the last reading
    QCOMPARE(form.dial().element(u"lblScale80_2").text, QStringLiteral("3.525"));
    QVERIFY(render(form.dial(), ratio) == us);
}

void TestLicenceWindow::aFileForABuiltInCountryDrawsItsOwnFace_data()
{
    QTest::addColumn<QByteArray>("json");     // the plan file, country "us"
    QTest::addColumn<QString>("choice");      // the class chosen, after None
    QTest::addColumn<QStringList>("present"); // segments the face must have
    QTest::addColumn<QStringList>("absent");  // the built-in plan's that it must not

    QFile builtIn(QStringLiteral(":/plans/us.json"));
    QVERIFY(builtIn.open(QIODevice::ReadOnly));
    QByteArray lessOneRow = builtIn.readAll();
    const QByteArray row160 = R"({"from": 1.800, "to": 2.000,)";
    const qsizetype at = lessOneRow.indexOf(row160);
    QVERIFY(at >= 0);
    lessOneRow.remove(at, lessOneRow.indexOf("\n", at) + 1 - at);
    QTest::newRow("us.json less its 160 m row") << lessOneRow << "us:general"
        << QStringList{"ln80ph_all", "ln10fph_all"} << QStringList{"ln160ph_all"};
    QTest::newRow("a plan of its own for the us") << QByteArray(R"({
        "country": "us", "name": "United States", "classes": [{"id": "general", "name": "General"}],
        "legend": [{"classes": ["general"], "colour": "#000000", "caption": "General", "key": "gen"}],
        "privileges": [{"from": 7.0, "to": 7.2, "classes": ["general"], "emissions": ["cw", "phone"]}]
    })") << "us:general" << QStringList{"ln40ph_gen"} << QStringList{"ln160ph_all", "ln80ph_all", "ln40ph_all"};
}

// A file for the US takes the built-in plan's place: the dial draws the
// file's segments, from the start and after a class is chosen, and nothing
// of the built-in plan's is looked for.
void TestLicenceWindow::aFileForABuiltInCountryDrawsItsOwnFace()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, choice);
    QFETCH(QStringList, present);
    QFETCH(QStringList, absent);

    Form1 form(std::make_unique<FakeLink>());
    QStringList errors;
    form.setErrorPresenter([&](const QString &message) { errors << message; });
    form.setPlans(plansWith(readPlan(json, QStringLiteral("us-file.json"))));
    QVERIFY(form.start(QStringLiteral("1")));
    for (const QString &c : {QStringLiteral("none"), choice}) {
        form.setLicenceClass(c);
        const DialFace &face = form.dial();
        for (const QString &name : present) {
            const int index = face.indexOf(name);
            QVERIFY2(index >= 0, qPrintable(c + ": no " + name));
            QVERIFY2(face.element(index).x2 > face.element(index).x1, qPrintable(c + ": " + name + " not laid out"));
        }
        for (const QString &name : absent)
            QVERIFY2(face.indexOf(name) < 0, qPrintable(c + ": " + name));
    }
    QVERIFY(errors.isEmpty());
}

void TestLicenceWindow::warnsOnTheSimulatedRadio()
{
    SimRadio radio({QStringLiteral("--freq"), QStringLiteral("3.85"), QStringLiteral("--mode"),
                    QStringLiteral("lsb")});
    REQUIRE_RUNNING(radio);
    StationOn<QtSerialLink> station(radio.path(), StationOn<QtSerialLink>::Start::WithPort);
    QVERIFY2(station.started, qPrintable(station.errors.join(u'\n')));
    Form1 &form = *station.form;
    form.setLicenceClass(QStringLiteral("us:general"));
    QVERIFY(station.tickUntil(QStringLiteral("3.85000")));
    QCOMPARE(modeShown(form), QStringLiteral("LSB"));
    // A sideband may carry phone or data: phone fits here, data does not. The
    // line says so in a neutral voice, and the box stays white.
    const QString phoneOnly = QStringLiteral("LSB on 3.850 MHz: phone only for General; data up to 3.600 MHz");
    QCOMPARE(form.statusText(), phoneOnly);
    QCOMPARE(station.readout->accessibleDescription(), phoneOnly);
    QCOMPARE(readoutBox(form), QColor(Qt::white));

    const QString outside = QStringLiteral("Outside General privileges: phone 3.800-4.000, data 3.525-3.600 MHz");
    QVERIFY(radio.command(QStringLiteral("freq 3.75")));
    QVERIFY(station.tickUntil(QStringLiteral("3.75000")));
    QCOMPARE(form.statusText(), outside);
    QCOMPARE(station.readout->accessibleDescription(), outside);
    QVERIFY(readoutBox(form) != QColor(Qt::white));
    QCOMPARE(station.readout->palette().color(QPalette::Text), QColor(Qt::black));

    // Changing the class judges again at once, without waiting for a tick.
    form.setLicenceClass(QStringLiteral("us:extra"));
    QCOMPARE(form.statusText(), QStringLiteral("LSB on 3.750 MHz: phone only for Amateur Extra; data up to 3.600 MHz"));
    QCOMPARE(readoutBox(form), QColor(Qt::white));
    form.setLicenceClass(QStringLiteral("us:general"));
    QCOMPARE(form.statusText(), outside);

    // CW is open to a General on 80 m, but not at 3.75 MHz.
    QVERIFY(radio.command(QStringLiteral("mode cw")));
    QVERIFY(station.tickUntil(QStringLiteral("3.75000")));
    QVERIFY(station.tickUntil([&] { return modeShown(form) == u"CW"; }));
    QCOMPARE(form.statusText(), QStringLiteral("Outside General privileges: CW on 80 m is 3.525-3.600 and 3.800-4.000 MHz"));

    // The first tick inside again clears it.
    QVERIFY(radio.command(QStringLiteral("freq 3.55")));
    QVERIFY(station.tickUntil(QStringLiteral("3.55000")));
    QCOMPARE(form.statusText(), QString());
    QCOMPARE(readoutBox(form), QColor(Qt::white));

    // A German Class E on 40 m, named as Germany's plan names the class.
    form.setLicenceClass(QStringLiteral("de:e"));
    QVERIFY(radio.command(QStringLiteral("freq 7.1")));
    QVERIFY(radio.command(QStringLiteral("mode lsb")));
    QVERIFY(station.tickUntil(QStringLiteral("7.10000")));
    QVERIFY(station.tickUntil([&] { return modeShown(form) == u"LSB"; }));
    QCOMPARE(form.statusText(), QStringLiteral("Outside Class E privileges: 40 m is not open to Class E"));
    QVERIFY(station.errors.isEmpty());
}

void TestLicenceWindow::judgesWhereTheRadioTransmits_data()
{
    QTest::addColumn<RadioStatus>("status");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("box");  // "white", "amber" (would send outside) or "red" (sends outside now)

    const QString usb = QStringLiteral("USB");
    const QString sendsOutside = QStringLiteral("Outside General privileges: transmitting on 14.160 MHz USB "
                                                "(split); phone 14.225-14.350, data 14.025-14.150 MHz");
    QTest::newRow("split, receiving") << statusOf(14.250, usb, 14.160, false) << sendsOutside << "amber";
    QTest::newRow("split, transmitting") << statusOf(14.250, usb, 14.160, true) << sendsOutside << "red";
    QTest::newRow("listening outside, sending CW inside")
        << statusOf(14.160, QStringLiteral("CW"), 14.100, true) << QString() << "white";
    QTest::newRow("no split, transmitting outside")
        << statusOf(14.160, usb, std::nullopt, true)
        << QStringLiteral("Outside General privileges: phone 14.225-14.350, data 14.025-14.150 MHz") << "red";
}

void TestLicenceWindow::judgesWhereTheRadioTransmits()
{
    QFETCH(RadioStatus, status);
    QFETCH(QString, line);
    QFETCH(QString, box);
    Form1 form(std::make_unique<FakeLink>());
    form.setLicenceClass(QStringLiteral("us:general"));
    // What the warning looks like for a signal that would leave the
    // privileges, as the window has always shown it.
    form.showPoll({{}, statusOf(14.160, QStringLiteral("USB"), std::nullopt, false), {}});
    const QColor amber = readoutBox(form);
    QVERIFY(amber != QColor(Qt::white));

    form.showPoll({{}, status, {}});
    QCOMPARE(form.statusText(), line);
    const QColor shown = readoutBox(form);
    if (box == u"white") {
        QCOMPARE(shown, QColor(Qt::white));
    } else if (box == u"amber") {
        QCOMPARE(shown, amber);
    } else {
        QVERIFY2(shown != amber && shown != QColor(Qt::white), qPrintable(shown.name()));
        QVERIFY2(shown.hueF() < amber.hueF(), "the box sending outside is redder than the warning's");
    }
    // Black digits keep their contrast on it.
    QCOMPARE(form.findChild<QLineEdit *>(QStringLiteral("Text1"))->palette().color(QPalette::Text),
             QColor(Qt::black));
}

void TestLicenceWindow::judgesWsjtxsTonesOverUdp_data()
{
    QTest::addColumn<quint64>("wsjtxDialHz");
    QTest::addColumn<quint32>("txDfHz");
    QTest::addColumn<bool>("transmitting");
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("red");

    // The radio listens on 14.149 MHz USB: a sideband there reaches past the
    // data segment's end, and only WSJT-X can tell where its tones go.
    QTest::newRow("FT8 inside") << quint64(14149000) << quint32(900) << false << QString() << false;
    const QString past = QStringLiteral("Outside General privileges: transmitting FT8 at 14.150 MHz (WSJT-X, Tx 1000 "
                                        "Hz); FT8 on 14.150 MHz reaches 14.15005 MHz; data on 20 m ends at 14.150 MHz");
    QTest::newRow("FT8 a tone past the data segment") << quint64(14149000) << quint32(1000) << false << past << false;
    QTest::newRow("and transmitting") << quint64(14149000) << quint32(1000) << true << past << true;
    QTest::newRow("WSJT-X's dial elsewhere")
        << quint64(14074000) << quint32(1000) << true
        << QStringLiteral("Outside General privileges: USB on 14.149 MHz reaches 14.152 MHz; data on 20 m ends at "
                          "14.150 MHz") << false;
}

void TestLicenceWindow::judgesWsjtxsTonesOverUdp()
{
    QFETCH(quint64, wsjtxDialHz);
    QFETCH(quint32, txDfHz);
    QFETCH(bool, transmitting);
    QFETCH(QString, line);
    QFETCH(bool, red);
    Form1 form(std::make_unique<FakeLink>());
    form.setLicenceClass(QStringLiteral("us:general"));
    QUdpSocket probe;
    QVERIFY(probe.bind(QHostAddress::LocalHost, 0));
    const quint16 port = probe.localPort();
    probe.close();
    QString problem;
    QVERIFY2(form.setWsjtx(WsjtxAddress{QHostAddress::LocalHost, port}, &problem), qPrintable(problem));
    const auto radio = [] {
        RadioStatus status;
        status.frequencyMHz = 14.149;
        status.mode = QStringLiteral("USB");
        status.modeClass = kModeNotCw;
        status.bandCode = 8;
        return status;
    };
    form.showPoll({{}, radio(), {}});
    const QString before = form.statusText();
    QVERIFY(!before.isEmpty());

    QUdpSocket sender;
    sender.writeDatagram(wsjtxStatus(wsjtxDialHz, txDfHz, transmitting), QHostAddress::LocalHost, port);
    QTRY_VERIFY_WITH_TIMEOUT(!form.wsjtx()->instances().empty(), 5000);
    form.showPoll({{}, radio(), {}});
    QCOMPARE(form.statusText(), line);
    if (wsjtxDialHz != 14149000)
        QCOMPARE(form.statusText(), before);  // the radio's own judgement stays
    const QColor box = readoutBox(form);
    QCOMPARE(box == QColor(Qt::white), line.isEmpty() || !line.startsWith(u"Outside"));
    if (red)
        QVERIFY2(box.hueF() < 0.05 || box.hueF() > 0.95, qPrintable(box.name()));
}

void TestLicenceWindow::wsjtxIsChosenInADialog_data()
{
    QTest::addColumn<QString>("typed");    // %1: a free UDP port, %2: one another program holds
    QTest::addColumn<QString>("problem");  // what the dialog says, in part; empty: it closes
    QTest::addColumn<QString>("chosen");   // as remembered; empty: not listened for
    QTest::newRow("a free port") << "%1" << "" << "127.0.0.1:%1";
    QTest::newRow("address and port") << "127.0.0.1:%1" << "" << "127.0.0.1:%1";
    QTest::newRow("a multicast group") << "239.255.0.1:%1" << "" << "239.255.0.1:%1";
    QTest::newRow("empty: not listened for") << "" << "" << "";
    QTest::newRow("off") << "off" << "" << "";
    QTest::newRow("no port") << "127.0.0.1" << "names no UDP port" << "";
    QTest::newRow("a name") << "shack:2237" << "is no IPv4 address" << "";
    QTest::newRow("a port another program holds") << "%2" << "cannot be received on UDP 127.0.0.1:%2" << "";
}

void TestLicenceWindow::wsjtxIsChosenInADialog()
{
    QFETCH(QString, typed);
    QFETCH(QString, problem);
    QFETCH(QString, chosen);
    Form1 form(std::make_unique<FakeLink>());
    QSignalSpy chosenSpy(&form, &Form1::wsjtxChosen);
    QUdpSocket probe;
    QVERIFY(probe.bind(QHostAddress::LocalHost, 0));
    const QString free = QString::number(probe.localPort());
    probe.close();
    // Bound without sharing, as a program that wants the port to itself binds it.
    QUdpSocket holder;
    QVERIFY(holder.bind(QHostAddress::LocalHost, 0, QAbstractSocket::DontShareAddress));
    const QString held = QString::number(holder.localPort());
    for (QString *text : {&typed, &problem, &chosen})
        text->replace(QStringLiteral("%1"), free).replace(QStringLiteral("%2"), held);
    // Listening already, where a mistake in the dialog must not stop it.
    QUdpSocket other;
    QVERIFY(other.bind(QHostAddress::LocalHost, 0));
    const quint16 before = other.localPort();
    other.close();
    QString why;
    QVERIFY2(form.setWsjtx(WsjtxAddress{QHostAddress::LocalHost, before}, &why), qPrintable(why));

    auto *menu = form.findChild<QMenu *>(QStringLiteral("dialMenu"));
    QVERIFY2(menu, "no dial menu");
    auto *item = menu->findChild<QAction *>(QStringLiteral("wsjtxAction"));
    QVERIFY2(item && menu->actions().contains(item), "no \"WSJT-X's messages...\" on the dial's menu");
    item->trigger();
    auto *dialog = form.findChild<WsjtxDialog *>();
    QVERIFY2(dialog && dialog->isVisible(), "the item opens no dialog");
    auto *entry = dialog->findChild<QLineEdit *>(QStringLiteral("txtWsjtxAddress"));
    QCOMPARE(entry->text(), QStringLiteral("127.0.0.1:%1").arg(before));
    entry->setText(typed);
    dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    QUdpSocket sender;
    if (!problem.isEmpty()) {
        QVERIFY2(dialog->isVisible(), "the dialog closed over a mistake");
        QVERIFY2(dialog->problem().contains(problem), qPrintable(dialog->problem()));
        QCOMPARE(entry->accessibleDescription(), dialog->problem());
        QCOMPARE(chosenSpy.count(), 0);
        // What was listened on before still is.
        QVERIFY(form.wsjtx());
        sender.writeDatagram(wsjtxStatus(14074000, 1500, false), QHostAddress::LocalHost, before);
        QTRY_VERIFY_WITH_TIMEOUT(!form.wsjtx()->instances().empty(), 5000);
        return;
    }
    QCOMPARE(chosenSpy.count(), 1);
    QCOMPARE(chosenSpy.at(0).at(0).toString(), chosen);
    if (chosen.isEmpty()) {
        QVERIFY(!form.wsjtx());
        return;
    }
    QVERIFY(form.wsjtx());
    // It listens where it was told: WSJT-X's Status sent there is read.
    const WsjtxAddress where = *parseWsjtxAddress(chosen, &why);
    if (where.isMulticast()) {
        QVERIFY(sender.bind(QHostAddress::AnyIPv4, 0));
        sender.setSocketOption(QAbstractSocket::MulticastLoopbackOption, 1);
        for (const QNetworkInterface &i : QNetworkInterface::allInterfaces()) {
            if (i.flags() & QNetworkInterface::IsLoopBack)
                sender.setMulticastInterface(i);
        }
    }
    sender.writeDatagram(wsjtxStatus(14074000, 1500, false), where.address, where.port);
    QTRY_VERIFY_WITH_TIMEOUT(!form.wsjtx()->instances().empty(), 5000);
    // Opened again, the dialog shows what was chosen.
    QTRY_VERIFY(!form.findChild<WsjtxDialog *>());
    item->trigger();
    QTRY_VERIFY(form.findChild<WsjtxDialog *>());
    QCOMPARE(form.findChild<WsjtxDialog *>()->findChild<QLineEdit *>(QStringLiteral("txtWsjtxAddress"))->text(),
             chosen);
}

void TestLicenceWindow::decodesAreMarkedAndSaid_data()
{
    QTest::addColumn<quint64>("dialHz");       // WSJT-X's dial
    QTest::addColumn<QStringList>("decodes");  // "MESSAGE|DF Hz|SNR dB"
    QTest::addColumn<QStringList>("tags");     // the marks' texts, left to right
    QTest::addColumn<QString>("said");         // the description's sentence; empty: none

    QTest::newRow("one station") << quint64(14074000) << QStringList{"CQ K1ABC FN42|1200|-10"}
                                 << QStringList{"K1ABC"} << "Decodes: K1ABC -10 dB at 14.0752 MHz.";
    // FT8's 3 kHz are a few pixels of the 20 m row: one mark, its calls counted.
    QTest::newRow("three crowd into one mark")
        << quint64(14074000) << QStringList{"CQ K1ABC FN42|1200|-10", "W1AW K9XYZ EN52|600|3", "CQ DX JA1XYZ PM95|2400|-18"}
        << QStringList{"K9XYZ +2"}
        << "Decodes: K9XYZ +3 dB at 14.0746 MHz, K1ABC -10 dB at 14.0752 MHz, JA1XYZ -18 dB at 14.0764 MHz.";
    QTest::newRow("two bands apart") << quint64(7074000) << QStringList{"CQ DL1AA JO62|1500|-5"}
                                     << QStringList{"DL1AA"} << "Decodes: DL1AA -5 dB at 7.0755 MHz.";
    QTest::newRow("free text names no station") << quint64(14074000) << QStringList{"TNX 73 GL|900|-1"}
                                                 << QStringList{} << "";
}

void TestLicenceWindow::decodesAreMarkedAndSaid()
{
    QFETCH(quint64, dialHz);
    QFETCH(QStringList, decodes);
    QFETCH(QStringList, tags);
    QFETCH(QString, said);
    Form1 form(std::make_unique<FakeLink>());
    auto *dial = form.findChild<DialWidget *>(QStringLiteral("Frame1"));
    QVERIFY2(dial, "no dial");
    RadioStatus radio;
    radio.frequencyMHz = 14.074;
    radio.mode = QStringLiteral("USB");
    radio.modeClass = kModeNotCw;
    radio.bandCode = 8;
    form.showPoll({{}, radio, {}});
    const QString before = dial->accessibleDescription();
    const QImage facePicture = dial->grab().toImage();

    QUdpSocket probe;
    QVERIFY(probe.bind(QHostAddress::LocalHost, 0));
    const quint16 port = probe.localPort();
    probe.close();
    QString problem;
    QVERIFY2(form.setWsjtx(WsjtxAddress{QHostAddress::LocalHost, port}, &problem), qPrintable(problem));
    // Listening, with nothing heard, changes nothing on the face or in its words.
    QCOMPARE(dial->grab().toImage(), facePicture);
    QCOMPARE(dial->accessibleDescription(), before);

    QUdpSocket sender;
    const auto send = [&](const QByteArray &datagram) { sender.writeDatagram(datagram, QHostAddress::LocalHost, port); };
    send(wsjtxStatus(dialHz, 1500, false));
    for (const QString &d : decodes) {
        const QStringList parts = d.split(u'|');
        send(wsjtxDecode("WSJT-X", parts[0].toUtf8(), parts[1].toUInt(), parts[2].toInt()));
    }
    // The last datagram sent, a free text, marks when everything has been read.
    send(wsjtxDecode("WSJT-X", "TNX 73 GL", 900, -1));
    QTRY_VERIFY_WITH_TIMEOUT(!form.wsjtx()->instances().empty(), 5000);
    QTest::qWait(50);
    form.showDecodes();
    QStringList shown;
    for (const SpotTag &tag : dial->decodeTags())
        shown << tag.text;
    QCOMPARE(shown, tags);
    const QString description = dial->accessibleDescription();
    if (said.isEmpty()) {
        QCOMPARE(description, before);
        QCOMPARE(dial->grab().toImage(), facePicture);
        return;
    }
    QVERIFY2(description.endsWith(said), qPrintable(description));
    QVERIFY2(description.startsWith(before), qPrintable(description));
    // Each mark is painted: its box's tint where the face had none.
    const QImage marked = dial->grab().toImage();
    for (const SpotTag &tag : dial->decodeTags()) {
        // Between the box's edge and its text: a pixel and a half in.
        const QPointF inside = DialWidget::twipsTransform().map(QPointF(tag.box.left() + 1.5 * kTwipsPerPixel,
                                                                        tag.box.center().y()));
        QCOMPARE(marked.pixelColor(QPoint(int(inside.x()), int(inside.y()))), QColor(0xd8, 0xf0, 0xf0));
        // Nowhere near the pointer's column.
        const DialElement &pointer = form.dial().element(u"Line12");
        QVERIFY(!tag.box.intersects(QRectF(pointer.x1 - 30, pointer.y1, 60, pointer.y2 - pointer.y1)));
    }

    // WSJT-X's Clear takes them away, marks and words.
    send(wsjtxClear("WSJT-X"));
    QTRY_VERIFY_WITH_TIMEOUT(form.wsjtx()->instances().front().heard.empty(), 5000);
    form.showDecodes();
    QVERIFY(dial->decodeTags().empty());
    QCOMPARE(dial->accessibleDescription(), before);
    QCOMPARE(dial->grab().toImage(), facePicture);
}

void TestLicenceWindow::aSecondPointerShowsWhereTheRadioTransmits_data()
{
    QTest::addColumn<double>("listenMHz");
    QTest::addColumn<bool>("split");
    QTest::addColumn<double>("sendMHz");      // split: the other VFO; else the transmit clarifier's frequency
    QTest::addColumn<int>("clarifierHz");     // 0: none
    QTest::addColumn<QString>("tx");          // the TX readout; empty: no second pointer
    QTest::addColumn<int>("row");             // the second pointer's row, 0 at the top
    QTest::addColumn<QString>("said");        // the description's sentence; empty: none

    QTest::newRow("split 14.250 -> 14.160") << 14.25 << true << 14.16 << 0 << "TX 14.160.00" << 4
                                            << "Listening on 14.250 MHz, transmitting on 14.160 MHz USB (split).";
    QTest::newRow("split across bands, 40 m -> 80 m") << 7.2 << true << 3.8 << 0 << "TX 3.800.00" << 1
                                                      << "Listening on 7.200 MHz, transmitting on 3.800 MHz USB (split).";
    // 20 m's row has 20000 twips a MHz: 1.5 kHz are two pixels.
    QTest::newRow("clarifier +1.5 kHz on transmit") << 14.2 << false << 14.2015 << 1500 << "TX 14.201.50" << 4
                                                    << "Listening on 14.200 MHz, transmitting on 14.2015 MHz USB "
                                                       "(clarifier +1.50 kHz).";
    // Half a kHz is no pixel: the words say it, the dial has one pointer.
    QTest::newRow("clarifier -0.5 kHz, under a pixel") << 14.2 << false << 14.1995 << -500 << "" << -1
                                                       << "Listening on 14.200 MHz, transmitting on 14.1995 MHz USB "
                                                          "(clarifier -0.50 kHz).";
    QTest::newRow("split with both VFOs on one frequency") << 14.2 << true << 14.2 << 0 << "" << -1
                                                           << "Listening on 14.200 MHz, transmitting on 14.200 MHz USB (split).";
}

void TestLicenceWindow::aSecondPointerShowsWhereTheRadioTransmits()
{
    QFETCH(double, listenMHz);
    QFETCH(bool, split);
    QFETCH(double, sendMHz);
    QFETCH(int, clarifierHz);
    QFETCH(QString, tx);
    QFETCH(int, row);
    QFETCH(QString, said);
    Form1 form(std::make_unique<FakeLink>());
    auto *dial = form.findChild<DialWidget *>(QStringLiteral("Frame1"));
    QVERIFY2(dial, "no dial");
    RadioStatus status;
    status.frequencyMHz = listenMHz;
    status.mode = QStringLiteral("USB");
    status.modeClass = kModeNotCw;
    // Band codes by frequency alone: neither 160 m's nor 80 m's.
    status.bandCode = 0;
    form.showPoll({{}, status, {}});
    // No transmitter known: one pointer, and the picture of the dial as it always was.
    QVERIFY(!form.dial().element(u"TxPointer").visible);
    const QImage listening = dial->grab().toImage();
    const QString before = dial->accessibleDescription();
    auto *txLabel = form.findChild<QLabel *>(QStringLiteral("lblTx"));
    QVERIFY(!txLabel || txLabel->isHidden());

    Transmitter transmitter;
    transmitter.split = split;
    transmitter.frequencyMHz = sendMHz;
    transmitter.mode = status.mode;
    transmitter.clarifierHz = clarifierHz;
    transmitter.transmitClarifier = clarifierHz != 0;
    status.transmitter = transmitter;
    form.showPoll({{}, status, {}});
    // Copies: the colour-blind palette below makes the dial anew.
    const DialElement first = form.dial().element(u"Line12");
    const DialElement second = form.dial().element(u"TxPointer");
    txLabel = form.findChild<QLabel *>(QStringLiteral("lblTx"));
    const QString description = dial->accessibleDescription();
    QVERIFY2(description.contains(said), qPrintable(description));
    if (tx.isEmpty()) {
        QVERIFY(!second.visible);
        QVERIFY(!txLabel || txLabel->isHidden());
        QCOMPARE(dial->grab().toImage(), listening);
        return;
    }
    QVERIFY(second.visible);
    QVERIFY2(second.dotted && !first.dotted, "the second pointer is not told apart from the first");
    QCOMPARE(second.colour, first.colour);
    QCOMPARE(int(second.y1), pointerTop(row));
    QCOMPARE(int(second.y2), pointerBottom(row));
    const BandRow &band = kBandRows[size_t(row)];
    QVERIFY2(std::abs(second.x1 - xForFrequency(band, sendMHz)) < 1.0, qPrintable(QString::number(second.x1)));
    QVERIFY(std::abs(second.x1 - first.x1) >= kTwipsPerPixel || second.y1 != first.y1);
    QVERIFY2(txLabel && !txLabel->isHidden(), "no TX readout");
    QCOMPARE(txLabel->text(), tx);
    QVERIFY(dial->grab().toImage() != listening);

    // Split off again: one pointer, the words and the TX readout gone.
    const std::optional<Transmitter> sending = std::exchange(status.transmitter, std::nullopt);
    form.showPoll({{}, status, {}});
    QVERIFY(!form.dial().element(u"TxPointer").visible);
    QVERIFY(txLabel->isHidden());
    QCOMPARE(dial->accessibleDescription(), before);
    QCOMPARE(dial->grab().toImage(), listening);

    // In the colour-blind palette too: dotted, in that palette's pointer colour.
    status.transmitter = sending;
    form.setColourBlindColours(true);
    form.showPoll({{}, status, {}});
    QVERIFY(form.dial().element(u"TxPointer").visible);
    QVERIFY(form.dial().element(u"TxPointer").dotted);
    QCOMPARE(form.dial().element(u"TxPointer").colour, form.dial().element(u"Line12").colour);
    QVERIFY(form.dial().element(u"Line12").colour != first.colour);
}

void TestLicenceWindow::warnsThroughRigctld()
{
    Rigctld daemon(QStringLiteral("1"));
    REQUIRE_RUNNING(daemon);
    const QString address = QStringLiteral("127.0.0.1:%1").arg(daemon.port());
    QVERIFY(rigctl(address, {"F", "14347000", "M", "USB", "2400"}));
    StationOn<FakeLink> station(address, StationOn<FakeLink>::Start::WithPort);
    QVERIFY2(station.started, qPrintable(station.errors.join(u'\n')));
    Form1 &form = *station.form;
    form.setLicenceClass(QStringLiteral("us:general"));
    QVERIFY(station.tickUntil(QStringLiteral("14.34700")));
    QCOMPARE(modeShown(form), QStringLiteral("USB"));
    QCOMPARE(form.statusText(), QStringLiteral("USB on 14.347 MHz: phone only for General; data up to 14.150 MHz"));
    QCOMPARE(readoutBox(form), QColor(Qt::white));

    // The passband rigctld reports is the signal's reach: 6 kHz reach past 14.350.
    QVERIFY(rigctl(address, {"M", "USB", "6000"}));
    QVERIFY(station.tickUntil([&] { return form.statusText().startsWith(u"Outside"); }));
    QCOMPARE(form.statusText(), QStringLiteral("Outside General privileges: USB on 14.347 MHz reaches 14.353 MHz; "
                                               "phone on 20 m ends at 14.350 MHz"));
    QVERIFY(readoutBox(form) != QColor(Qt::white));

    // 60 m is no band of the dial: no warning, and the line says why.
    QVERIFY(rigctl(address, {"F", "5351500", "M", "USB", "2400"}));
    QVERIFY(station.tickUntil(QStringLiteral("5.35150")));
    QVERIFY2(form.statusText().startsWith(QStringLiteral("No licence privileges shown for 5.3515 MHz")),
             qPrintable(form.statusText()));
    QCOMPARE(readoutBox(form), QColor(Qt::white));
    QVERIFY(station.errors.isEmpty());
}

QTEST_MAIN(TestLicenceWindow)
#include "tst_licencewindow.moc"
