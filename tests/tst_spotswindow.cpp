// Spots in the main window: the node and the call chosen in the dial's menu,
// the spots of the pointer's band said to a screen reader, and the tags as
// the dial paints them.
#include "clusterclient.h"
#include "clusterdialog.h"
#include "dialwidget.h"
#include "fakelink.h"
#include "form1.h"
#include "station.h"
#include "statusrecord.h"
#include "twips.h"

#include <QAction>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTcpServer>
#include <QtTest>

namespace {

// 14.030 MHz (or mhz) CW on 20 m: inside a General's CW privileges, the pointer on row 4.
QByteArray on20m(double mhz = 14.030) { return statusRecord(17, frequencyField(mhz), 2); }
// 28.500 MHz USB, on the first of the two 10 m rows.
QByteArray on10m() { return statusRecord(27, frequencyField(28.5), 1); }

// A spot as a node's line would give it, e.g. "K1ZZ 14025.0 CW".
SpotLine spotLine(const QString &text)
{
    const QStringList words = text.split(u' ');
    SpotLine line;
    line.spotter = QStringLiteral("W3LPL-#");
    line.skimmer = true;
    line.call = words.at(0);
    line.kHz = words.at(1).toDouble();
    line.comment = words.mid(2).join(u' ');
    line.minuteOfDay = 600;
    return line;
}

// A node that listens and never says a word: the client waits at its login,
// and the tests put spots in its store themselves.
struct SilentNode
{
    QTcpServer server;
    SilentNode() { server.listen(QHostAddress::LocalHost); }
    ClusterAddress address() const { return {QStringLiteral("127.0.0.1"), server.serverPort()}; }
};

// The window on the fake radio at `record`, with a node set and these spots.
struct SpottedStation
{
    StationOn<FakeLink> station{QStringLiteral("1"), StationOn<FakeLink>::Start::WithPort};
    SilentNode node;

    SpottedStation(const QByteArray &record, const QString &licence, const QStringList &spots)
    {
        Form1 &form = *station.form;
        form.setLicenceClass(licence);
        station.link->arrivalAtQuery[1] = record;
        tickAndShow(form);
        form.setCluster(node.address(), QStringLiteral("K1ABC"));
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        for (const QString &spot : spots)
            form.cluster()->store().add(spotLine(spot), now);
        form.showSpots();
    }
    DialWidget *dial() const { return station.form->findChild<DialWidget *>(QStringLiteral("Frame1")); }
};

QImage picture(QWidget *widget)
{
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The darkest grey level in a box of the picture: text is near 0, a faint tag's text far above.
int darkest(const QImage &image, const QRect &box)
{
    int least = 255;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            least = std::min(least, qGray(image.pixel(x, y)));
    return least;
}

// The pixels that differ between two pictures of the same size.
QRegion differences(const QImage &a, const QImage &b)
{
    QRegion region;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                region += QRect(x, y, 1, 1);
    return region;
}

} // namespace

class TestSpotsWindow : public QObject
{
    Q_OBJECT

private slots:
    void nodeAndCallAreChosenInADialog_data();
    void nodeAndCallAreChosenInADialog();
    void noCallIsSaidAndNothingConnects();
    void spotsOfThePointersBandAreSaid_data();
    void spotsOfThePointersBandAreSaid();
    void toldOnlyWhenTheSpotsWordsChange();
    void tagsArePaintedWhereTheyBelong();
    void tagsLeaveTheNotesShown();
    void faceIsUnchangedWithoutANode();
    void spotsLineCoversNothingOfTheDial_data();
    void spotsLineCoversNothingOfTheDial();
};

void TestSpotsWindow::nodeAndCallAreChosenInADialog_data()
{
    QTest::addColumn<QString>("address");   // typed in the dialog
    QTest::addColumn<QString>("call");      // typed in the dialog
    QTest::addColumn<QString>("problem");   // what the dialog says, in part; empty: it closes
    QTest::addColumn<QString>("chosen");    // the node chosen, as remembered
    QTest::newRow("node and call") << "localhost:7300" << "k1abc" << "" << "localhost:7300";
    QTest::newRow("no call") << "localhost:7300" << "" << "Give your call" << "";
    QTest::newRow("no port") << "dxc.example.org" << "K1ABC" << "is not a node's address" << "";
    QTest::newRow("call with a space") << "localhost:7300" << "K1 ABC" << "'K1 ABC' is not a call" << "";
    QTest::newRow("empty address: no node") << "" << "K1ABC" << "" << "";
    QTest::newRow("off: no node, no call") << "off" << "" << "" << "";
}

void TestSpotsWindow::nodeAndCallAreChosenInADialog()
{
    QFETCH(QString, address);
    QFETCH(QString, call);
    QFETCH(QString, problem);
    QFETCH(QString, chosen);
    StationOn<FakeLink> station(QStringLiteral("1"), StationOn<FakeLink>::Start::WithPort);
    QVERIFY(station.started);
    Form1 &form = *station.form;
    QSignalSpy chosenSpy(&form, &Form1::clusterChosen);
    auto *menu = form.findChild<QMenu *>(QStringLiteral("dialMenu"));
    QVERIFY2(menu, "no dial menu");
    auto *item = menu->findChild<QAction *>(QStringLiteral("clusterAction"));
    QVERIFY2(item && menu->actions().contains(item), "no \"Spots from a DX cluster...\" on the dial's menu");
    QCOMPARE(item->text(), QStringLiteral("Spots from a DX cluster..."));
    item->trigger();
    auto *dialog = form.findChild<ClusterDialog *>();
    QVERIFY2(dialog && dialog->isVisible(), "the item opens no dialog");
    dialog->findChild<QLineEdit *>(QStringLiteral("txtClusterAddress"))->setText(address);
    dialog->findChild<QLineEdit *>(QStringLiteral("txtCall"))->setText(call);
    dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    if (!problem.isEmpty()) {
        QVERIFY2(dialog->isVisible(), "the dialog closed over a mistake");
        QVERIFY2(dialog->problem().contains(problem), qPrintable(dialog->problem()));
        QCOMPARE(chosenSpy.count(), 0);
        QVERIFY(!form.cluster() || form.cluster()->state() == ClusterClient::State::Off);
        return;
    }
    QCOMPARE(chosenSpy.count(), 1);
    QCOMPARE(chosenSpy.at(0).at(0).toString(), chosen);
    QCOMPARE(chosenSpy.at(0).at(1).toString(), call.toUpper());
    if (chosen.isEmpty()) {
        QVERIFY(!form.cluster() || form.cluster()->state() == ClusterClient::State::Off);
    } else {
        QVERIFY(form.cluster());
        QCOMPARE(form.cluster()->address().text(), chosen);
        QCOMPARE(form.cluster()->call(), call.toUpper());
        // Opened again, the dialog shows what was chosen.
        QTRY_VERIFY(!dialog->isVisible() || !form.findChild<ClusterDialog *>());
        item->trigger();
        QTRY_COMPARE(form.findChildren<ClusterDialog *>().size(), 1);
        auto *again = form.findChild<ClusterDialog *>();
        QCOMPARE(again->findChild<QLineEdit *>(QStringLiteral("txtClusterAddress"))->text(), chosen);
        QCOMPARE(again->findChild<QLineEdit *>(QStringLiteral("txtCall"))->text(), call.toUpper());
    }
}

void TestSpotsWindow::noCallIsSaidAndNothingConnects()
{
    StationOn<FakeLink> station(QStringLiteral("1"), StationOn<FakeLink>::Start::WithPort);
    QVERIFY(station.started);
    SilentNode node;
    station.form->setCluster(node.address(), QString());
    QCOMPARE(station.form->cluster()->state(), ClusterClient::State::Refused);
    const QString line = station.form->spotLineText();
    QVERIFY2(line.contains(QLatin1String("no call to log in")) && line.contains(QLatin1String("--call")), qPrintable(line));
    QVERIFY2(!line.contains(QLatin1String("NOCALL")), qPrintable(line));
    QVERIFY(!node.server.waitForNewConnection(300));
}

void TestSpotsWindow::spotsOfThePointersBandAreSaid_data()
{
    QTest::addColumn<QByteArray>("radio");
    QTest::addColumn<QString>("licence");
    QTest::addColumn<QStringList>("spots");
    QTest::addColumn<QString>("said");  // the description's last sentence; empty: no spots sentence
    const QStringList twenty{"K1ZZ 14026.0 CW", "JA1XYZ 14010.2 CW", "DL1AA 14031.0 CW", "W1AW 7030.0 CW"};
    QTest::newRow("nearest first, the band's only")
        << on20m() << "none" << twenty
        << "Spots on 20 m: DL1AA 14031.0 CW, 0 min; K1ZZ 14026.0 CW, 0 min; JA1XYZ 14010.2 CW, 0 min.";
    // 47 CFR 97.301(d): a General's CW begins at 14.025 MHz; the Extra's at 14.000.
    QTest::newRow("General: outside said")
        << on20m() << "us:general" << twenty
        << "Spots on 20 m: DL1AA 14031.0 CW, 0 min; K1ZZ 14026.0 CW, 0 min; "
           "JA1XYZ 14010.2 CW, 0 min, outside General privileges.";
    QStringList ten;
    for (int i = 0; i < 10; ++i)
        ten << QStringLiteral("K%1AA %2 CW").arg(i).arg(14040 + 10 * i);
    QTest::newRow("at most eight")
        << on20m() << "none" << ten
        << "Spots on 20 m: K0AA 14040.0 CW, 0 min; K1AA 14050.0 CW, 0 min; K2AA 14060.0 CW, 0 min; "
           "K3AA 14070.0 CW, 0 min; K4AA 14080.0 CW, 0 min; K5AA 14090.0 CW, 0 min; "
           "K6AA 14100.0 CW, 0 min; K7AA 14110.0 CW, 0 min.";
    QTest::newRow("none on the band") << on20m() << "none" << QStringList{"W1AW 7030.0 CW"} << "";
    QTest::newRow("10 m is one band on two rows")
        << on10m() << "none" << QStringList{"K1ZZ 29600.0 FM", "VK2AB 28495.0 SSB"}
        << "Spots on 10 m: VK2AB 28495.0 SSB, 0 min; K1ZZ 29600.0 FM, 0 min.";
}

void TestSpotsWindow::spotsOfThePointersBandAreSaid()
{
    QFETCH(QByteArray, radio);
    QFETCH(QString, licence);
    QFETCH(QStringList, spots);
    QFETCH(QString, said);
    SpottedStation spotted(radio, licence, spots);
    QVERIFY(spotted.station.started);
    const QString description = spotted.dial()->accessibleDescription();
    if (said.isEmpty()) {
        QVERIFY2(!description.contains(QLatin1String("Spots on")), qPrintable(description));
    } else {
        QVERIFY2(description.endsWith(u' ' + said), qPrintable(description));
    }
}

void TestSpotsWindow::toldOnlyWhenTheSpotsWordsChange()
{
    SpottedStation spotted(on20m(), QStringLiteral("none"), {"K1ZZ 14025.0 CW"});
    Form1 &form = *spotted.station.form;
    QString last = spotted.dial()->accessibleDescription();
    int changes = 0;
    const auto look = [&] {
        if (spotted.dial()->accessibleDescription() != last) {
            last = spotted.dial()->accessibleDescription();
            ++changes;
        }
    };
    // The same radio and the same spots, tick after tick and beat after beat: no news.
    for (int i = 0; i < 5; ++i) {
        tickAndShow(form);
        form.showSpots();
        look();
    }
    QCOMPARE(changes, 0);
    // A station on another band is no news for this one.
    form.cluster()->store().add(spotLine(QStringLiteral("W1AW 7030.0 CW")), QDateTime::currentMSecsSinceEpoch());
    form.showSpots();
    look();
    QCOMPARE(changes, 0);
    // One on this band is.
    form.cluster()->store().add(spotLine(QStringLiteral("G3ABC 14033.0 CW")), QDateTime::currentMSecsSinceEpoch());
    form.showSpots();
    look();
    QCOMPARE(changes, 1);
    QVERIFY2(last.contains(QLatin1String("G3ABC 14033.0 CW, 0 min; K1ZZ")), qPrintable(last));
}

// The tags as the dial paints them: a tag at its station's frequency, none
// over the pointer or the readout, the one a General may not answer faint.
void TestSpotsWindow::tagsArePaintedWhereTheyBelong()
{
    SpottedStation plain(on20m(14.1), QStringLiteral("us:general"), {});
    const QImage without = picture(plain.dial());
    // DL1AA sits on the pointer itself; JA1XYZ is in the Extra's CW stretch.
    SpottedStation spotted(on20m(14.1), QStringLiteral("us:general"),
                           {"K1ZZ 14060.0 CW", "JA1XYZ 14005.0 CW", "DL1AA 14100.0 CW"});
    DialWidget *dial = spotted.dial();
    const QImage with = picture(dial);
    QCOMPARE(with.size(), without.size());
    const std::vector<SpotTag> &tags = dial->spotTags();
    QCOMPARE(tags.size(), size_t(3));

    QRegion tagged;
    for (const SpotTag &tag : tags)
        tagged += dial->spotTagRect(tag).toAlignedRect().adjusted(-1, -1, 1, 1);
    const QRegion changed = differences(with, without);
    QVERIFY2(!changed.isEmpty(), "no tag painted");
    QVERIFY2(tagged.contains(changed.boundingRect()) || (changed - tagged).isEmpty(),
             "the tags changed pixels outside their own boxes");

    // The pointer's column and the readout are as they were without spots.
    const DialElement pointer = spotted.station.form->dial().element(u"Line12");
    const QRect pointerPixels = DialWidget::twipsTransform()
                                    .mapRect(QRectF(pointer.x1, pointer.y1, 1, pointer.y2 - pointer.y1))
                                    .toAlignedRect()
                                    .adjusted(-1, 0, 1, 0);
    QVERIFY2((changed & pointerPixels).isEmpty(), "a tag covers the pointer");
    const QRect readout = spotted.station.readout->geometry();
    QVERIFY2((changed & readout).isEmpty(), "a tag covers the readout");

    for (const SpotTag &tag : tags) {
        const QString call = tag.text;
        const QRect box = DialWidget::twipsTransform().mapRect(tag.box).toAlignedRect().adjusted(2, 2, -2, -2);
        // Its line comes down to the station's frequency on the row.
        const double kHz = call == u"K1ZZ" ? 14060.0 : call == u"JA1XYZ" ? 14005.0 : 14100.0;
        const double x = 360 + 20000 * (kHz / 1000.0 - 14.0);  // twips, row 4's scale
        QVERIFY2(std::abs(tag.anchorX - x) < 1, qPrintable(call));
        const int text = darkest(with, box);
        if (call == u"JA1XYZ") {
            QVERIFY(tag.outside);
            QVERIFY2(text > 100, qPrintable(QStringLiteral("%1 is not faint: darkest grey %2").arg(call).arg(text)));
        } else {
            QVERIFY(!tag.outside);
            QVERIFY2(text < 60, qPrintable(QStringLiteral("%1 does not read: darkest grey %2").arg(call).arg(text)));
        }
    }
}

// A band-plan note shown where the radio is stays readable: the tags of
// stations around it go beside it.
void TestSpotsWindow::tagsLeaveTheNotesShown()
{
    // 10.106 MHz CW: "10.106: QRP CW Calling" shows above the 30 m row.
    SpottedStation spotted(statusRecord(14, frequencyField(10.106), 2), QStringLiteral("us:general"),
                           {"V3842 10105.0 CW", "T17E9 10108.0 CW", "K1ZZ 10112.0 CW", "N0NOO 10120.0 CW"});
    std::vector<QRectF> notes;
    for (const DialElement &element : spotted.station.form->dial().elements()) {
        if (element.kind == DialElement::Kind::Label && element.live && element.visible)
            notes.push_back(QRectF(element.left, element.top, element.width, element.height));
    }
    QVERIFY2(!notes.empty(), "no note shown at 10.106 MHz");
    const std::vector<SpotTag> &tags = spotted.dial()->spotTags();
    QVERIFY(!tags.empty());
    for (const SpotTag &tag : tags) {
        for (const QRectF &note : notes)
            QVERIFY2(!tag.box.intersects(note), qPrintable(tag.text + QStringLiteral(" covers a note")));
    }
}

// With no node the dial is its face, to the pixel; a node switched off leaves nothing behind.
void TestSpotsWindow::faceIsUnchangedWithoutANode()
{
    SpottedStation spotted(on20m(), QStringLiteral("us:general"), {"K1ZZ 14025.0 CW", "DL1AA 14030.0 CW"});
    StationOn<FakeLink> plain(QStringLiteral("1"), StationOn<FakeLink>::Start::WithPort);
    plain.form->setLicenceClass(QStringLiteral("us:general"));
    plain.link->arrivalAtQuery[1] = on20m();
    tickAndShow(*plain.form);
    auto *plainDial = plain.form->findChild<DialWidget *>(QStringLiteral("Frame1"));
    const QImage face = picture(plainDial);
    const QString description = plainDial->accessibleDescription();
    QVERIFY(picture(spotted.dial()) != face);

    spotted.station.form->setCluster(std::nullopt, QStringLiteral("K1ABC"));
    QVERIFY(spotted.dial()->spotTags().empty());
    QVERIFY2(differences(picture(spotted.dial()), face).isEmpty(), "the node gone, its tags stay");
    QCOMPARE(spotted.dial()->accessibleDescription(), description);
}

void TestSpotsWindow::spotsLineCoversNothingOfTheDial_data()
{
    QTest::addColumn<QString>("licence");  // whose plan's face, notes and legend
    QTest::newRow("US plan") << "us:general";
    QTest::newRow("German plan") << "de:e";
}

// The spots' line, in every plan's face, touches no element of the dial
// (rows, captions, notes shown or not, the legend) and no control.
void TestSpotsWindow::spotsLineCoversNothingOfTheDial()
{
    QFETCH(QString, licence);
    SpottedStation spotted(on20m(), licence, {"K1ZZ 14026.0 CW"});
    Form1 &form = *spotted.station.form;
    auto *line = form.findChild<QLabel *>(QStringLiteral("lblSpots"));
    QVERIFY2(line && !line->isHidden(), "no spots' line");
    const QRectF twips(QPointF(line->geometry().topLeft()) * kTwipsPerPixel, QSizeF(line->size()) * kTwipsPerPixel);
    for (const DialElement &e : form.dial().elements()) {
        if (e.kind == DialElement::Kind::Picture)
            continue;  // the backlight behind everything
        const QRectF box = e.kind == DialElement::Kind::Line
                               ? QRectF(QPointF(e.x1, e.y1), QPointF(e.x2, e.y2)).normalized().adjusted(-1, -1, 1, 1)
                               : QRectF(e.left, e.top, e.width, e.height);
        QVERIFY2(!box.intersects(twips), qPrintable(QStringLiteral("the spots' line covers %1").arg(e.name)));
    }
    for (const QWidget *child : spotted.dial()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (child != line && !child->isHidden())
            QVERIFY2(!child->geometry().intersects(line->geometry()), qPrintable(child->objectName()));
    }
}

QTEST_MAIN(TestSpotsWindow)
#include "tst_spotswindow.moc"
