// Every text on the dial shows whole inside its own box: the band-plan notes,
// the scale captions, the legend, the row captions and the title, as the
// dial's widget paints them at device pixel ratio 1, 1.5 and 2.
//
// A label cuts its text at its box, so the picture alone cannot show a text
// that is too long. Each text is therefore painted twice: on its own, uncut,
// with the label's font, alignment and colours, to see how far it reaches;
// and by the real widget, alone on the bare frame, where the pixels that
// differ from the bare frame are the label's. The two must agree, which holds
// the measure to the fonts the program really resolves on this machine.
#include "bandrows.h"
#include "description.h"
#include "dial.h"
#include "dialwidget.h"
#include "face.h"
#include "fonts.h"
#include "twips.h"

#include <QFontInfo>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QtTest>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>

namespace {

const QSize kFramePixels = DialWidget::pixelSize();

// Text can only spill sideways or a little up or down: look this far
// (logical pixels) above and below the box for it.
constexpr int kSpillSearch = 12;

QImage render(DialWidget &widget, qreal ratio)
{
    QPixmap pixmap(widget.size() * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::cyan);
    widget.render(&pixmap);
    return pixmap.toImage().convertToFormat(QImage::Format_RGB32);
}

QRect deviceBox(const DialElement &e, qreal ratio)
{
    const QRectF logical = DialWidget::twipsTransform().mapRect(QRectF(e.left, e.top, e.width, e.height));
    return QRectF(logical.topLeft() * ratio, logical.size() * ratio).toAlignedRect();
}

// What the widget painted for one label, in device pixels: the pixels that
// differ between a picture with the label and one without it.
struct Painted
{
    int outside = 0;          // changed pixels outside the box
    QRect spill;              // their extent
    std::optional<QRect> ink; // the text: changed pixels not of the label's fill
};

Painted paintedBy(const QImage &with, const QImage &without, const DialElement &e, qreal ratio)
{
    Painted result;
    const QRect box = deviceBox(e, ratio);
    const int searchTop = std::max(0, box.top() - int(kSpillSearch * ratio));
    const int searchBottom = std::min(with.height() - 1, box.bottom() + int(kSpillSearch * ratio));
    for (int y = searchTop; y <= searchBottom; ++y) {
        const auto *a = reinterpret_cast<const QRgb *>(with.constScanLine(y));
        const auto *b = reinterpret_cast<const QRgb *>(without.constScanLine(y));
        for (int x = 0; x < with.width(); ++x) {
            if (a[x] == b[x])
                continue;
            const QRect p(x, y, 1, 1);
            if (!box.contains(p)) {
                ++result.outside;
                result.spill |= p;
            }
            if (!e.fill.isValid() || a[x] != e.fill.rgb())
                result.ink = result.ink ? *result.ink | p : p;
        }
    }
    return result;
}

// Where the label's whole text reaches, in device pixels, painted uncut in
// the label's font, alignment and colours on the frame's grey.
std::optional<QRect> wholeText(const DialElement &e, qreal ratio, QSize framePixels)
{
    const QColor field = e.fill.isValid() ? e.fill : DialWidget::kFrameGrey;
    QImage image(framePixels * ratio, QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(field);
    {
        QPainter painter(&image);
        painter.setPen(e.colour);
        painter.setFont(dialFont(e.font));
        const QRectF box = DialWidget::twipsTransform().mapRect(QRectF(e.left, e.top, e.width, e.height));
        painter.drawText(box, int(e.alignment | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip), e.text);
    }
    std::optional<QRect> ink;
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (line[x] != field.rgb())
                ink = ink ? *ink | QRect(x, y, 1, 1) : QRect(x, y, 1, 1);
        }
    }
    return ink;
}

QString describe(const QRect &r)
{
    return QStringLiteral("x %1-%2, y %3-%4")
        .arg(QString::number(r.left()), QString::number(r.right()), QString::number(r.top()),
             QString::number(r.bottom()));
}

// Room left between the text and its box, in logical pixels: on the right,
// and for centred text on the narrower side.
qreal margin(const QRect &text, const QRect &box, const DialElement &e, qreal ratio)
{
    const int right = box.right() - text.right();
    const int left = text.left() - box.left();
    return (e.alignment & Qt::AlignHCenter ? std::min(left, right) : right) / ratio;
}

} // namespace

// The dial with nothing shown, on a frame the size of Frame1: each label is
// painted alone on it, so that nothing in front of it or under it takes part
// in the comparison.
struct BareDial
{
    DialFace dial;
    std::unique_ptr<DialWidget> widget;
    QImage picture;
};

class TestDialText : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void everyLabelIsMeasured();
    void everyTextFitsItsBox_data();
    void everyTextFitsItsBox();
    void descriptionGivesEveryClassItsVerdict_data();
    void descriptionGivesEveryClassItsVerdict();
    void descriptionNamesEveryClassThatMaySend_data();
    void descriptionNamesEveryClassThatMaySend();
    void cleanupTestCase();

private:
    BareDial &bare(qreal ratio);

    std::map<qreal, BareDial> m_bare;
    // The text with the least room left at each ratio, for the record.
    std::map<qreal, std::pair<qreal, QString>> m_tightest;
};

void TestDialText::initTestCase()
{
    // Which face stands in for "MS Sans Serif" here, for the record.
    for (DialFont which : {DialFont::Default, DialFont::RowCaption, DialFont::Title}) {
        const QFont font = dialFont(which);
        const QFontInfo info(font);
        qInfo("dial font %d: %s, %d px, stretch %d, letter spacing %g%%", int(which),
              qPrintable(info.family()), info.pixelSize(), font.stretch(), font.letterSpacing());
    }
}

BareDial &TestDialText::bare(qreal ratio)
{
    BareDial &b = m_bare[ratio];
    if (!b.widget) {
        b.dial = makeDial().face;
        layoutDial(b.dial);
        for (int i = 0; i < int(b.dial.elements().size()); ++i)
            b.dial.setVisible(i, false);
        b.widget = std::make_unique<DialWidget>(b.dial);
        b.widget->resize(kFramePixels);
        b.picture = render(*b.widget, ratio);
    }
    return b;
}

void TestDialText::everyLabelIsMeasured()
{
    const DialFace dial = makeDial().face;
    const auto labels = std::ranges::count_if(dial.elements(), [](const DialElement &e) {
        return e.kind == DialElement::Kind::Label;
    });
    // Notes, scale captions, legend captions, row captions and the title.
    QCOMPARE(int(labels), 49 + 61 + 4 + 10 + 1);
}

void TestDialText::everyTextFitsItsBox_data()
{
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<QString>("name");

    // 1 and 2 as screens are; 1.5 as QT_SCALE_FACTOR=1.5 makes them.
    const DialFace dial = makeDial().face;
    for (const qreal ratio : {1.0, 1.5, 2.0}) {
        for (const DialElement &e : dial.elements()) {
            if (e.kind == DialElement::Kind::Label)
                QTest::addRow("%s at ratio %g", qPrintable(e.name), ratio) << ratio << e.name;
        }
    }
}

void TestDialText::everyTextFitsItsBox()
{
    QFETCH(qreal, ratio);
    QFETCH(QString, name);

    BareDial &b = bare(ratio);
    const int index = b.dial.indexOf(name);
    const DialElement &e = b.dial.element(index);
    const QString what = QStringLiteral("%1 \"%2\"").arg(e.name, e.text);
    const QRect box = deviceBox(e, ratio);

    const std::optional<QRect> whole = wholeText(e, ratio, kFramePixels);
    QVERIFY2(whole, qPrintable(what + QStringLiteral(" has no text to show")));
    QVERIFY2(box.contains(*whole),
             qPrintable(QStringLiteral("%1 does not fit its box: the text covers %2, the box %3 (device pixels)")
                            .arg(what, describe(*whole), describe(box))));

    b.dial.setVisible(index, true);
    const Painted painted = paintedBy(render(*b.widget, ratio), b.picture, e, ratio);
    b.dial.setVisible(index, false);
    QVERIFY2(painted.outside == 0,
             qPrintable(QStringLiteral("%1 paints %2 pixels outside its box %3, as far as %4")
                            .arg(what, QString::number(painted.outside), describe(box), describe(painted.spill))));
    QVERIFY2(painted.ink == whole,
             qPrintable(QStringLiteral("%1 is painted over %2, not over %3 as measured")
                            .arg(what, painted.ink ? describe(*painted.ink) : QStringLiteral("nothing"),
                                 describe(*whole))));

    const qreal room = margin(*whole, box, e, ratio);
    auto &[tightest, tightestName] = m_tightest.try_emplace(ratio, room, what).first->second;
    if (room < tightest) {
        tightest = room;
        tightestName = what;
    }
}

// The dial in words for a screen reader ends with the chosen class's
// verdict, whichever class of whichever plan it is: the plan's first class
// as much as its last.
void TestDialText::descriptionGivesEveryClassItsVerdict_data()
{
    QTest::addColumn<int>("plan");        // in builtInPlans()
    QTest::addColumn<int>("classIndex");  // in the plan
    for (int p = 0; p < int(builtInPlans().size()); ++p) {
        const LicencePlan &plan = builtInPlans()[size_t(p)];
        for (int c = 0; c < int(plan.classes.size()); ++c) {
            QTest::addRow("%s, class %d (%s)", qPrintable(plan.name), c, qPrintable(plan.classes[size_t(c)].name))
                << p << c;
        }
    }
}

void TestDialText::descriptionGivesEveryClassItsVerdict()
{
    QFETCH(int, plan);
    QFETCH(int, classIndex);
    const LicencePlan &licencePlan = builtInPlans()[size_t(plan)];
    const Dial dial = makeDial(licencePlan);
    const RadioStatus status{bandCodeForFrequency(14.23), 14.23, kModeNotCw, QStringLiteral("USB"), std::nullopt, std::nullopt};
    const QString name = licencePlan.classes[size_t(classIndex)].name;

    const QString inside = describeDial(dial, licencePlan, status, classIndex, {});
    QVERIFY2(inside.endsWith(QStringLiteral(" %1: inside its privileges.").arg(name)), qPrintable(inside));
    const QString verdict = QStringLiteral("Outside %1 privileges: a made-up verdict.").arg(name);
    const QString outside = describeDial(dial, licencePlan, status, classIndex, verdict);
    QVERIFY2(outside.endsWith(QStringLiteral(" %1: %2").arg(name, verdict)), qPrintable(outside));
    // With no class chosen there is no verdict to give.
    const QString none = describeDial(dial, licencePlan, status, -1, {});
    QVERIFY2(!none.contains(u"inside its privileges"), qPrintable(none));
    QCOMPARE(outside, none + u' ' + QStringLiteral("%1: %2").arg(name, verdict));
}

// Who may send where the pointer stands, every class that may, written from
// the rules: 47 CFR 97.301(b)-(e) and 97.305(c) for the United States,
// AFuV Anlage 1 A Nr. 10 and 14 for Germany.
void TestDialText::descriptionNamesEveryClassThatMaySend_data()
{
    QTest::addColumn<int>("plan");  // in builtInPlans()
    QTest::addColumn<double>("mhz");
    QTest::addColumn<QString>("segment");

    // 3.500-3.525 MHz is the Extra's alone, CW and data.
    QTest::newRow("us 3.510") << 0 << 3.51 << "Segment: Amateur Extra may send CW and data.";
    // 28.300-28.500 MHz: every class, Technicians and Novices included, CW and phone.
    QTest::newRow("us 28.400") << 0 << 28.4
        << "Segment: Amateur Extra, Advanced, General, Technician and Novice may send CW and phone.";
    // 7.025-7.125 MHz: General and above may send CW and data, Technicians
    // and Novices CW alone (97.307(f)(9)): never one set of rights for all five.
    QTest::newRow("us 7.050") << 0 << 7.05
        << "Segment: Amateur Extra, Advanced and General may send CW and data; Technician and Novice may send CW.";
    // 14 000-14 350 kHz: class A alone.
    QTest::newRow("de 14.100") << 1 << 14.1 << "Segment: Class A may send CW, data and phone.";
    // 28-29.7 MHz: classes A, E and N.
    QTest::newRow("de 28.500") << 1 << 28.5 << "Segment: Class A, Class E and Class N may send CW, data and phone.";
}

void TestDialText::descriptionNamesEveryClassThatMaySend()
{
    QFETCH(int, plan);
    QFETCH(double, mhz);
    QFETCH(QString, segment);
    const LicencePlan &licencePlan = builtInPlans()[size_t(plan)];
    const RadioStatus status{bandCodeForFrequency(mhz), mhz, kModeNotCw, QStringLiteral("USB"), std::nullopt, std::nullopt};
    const QString words = describeDial(makeDial(licencePlan), licencePlan, status, -1, {});
    QVERIFY2(words.contains(QStringLiteral(". ") + segment), qPrintable(words));
}

void TestDialText::cleanupTestCase()
{
    for (const auto &[ratio, tightest] : m_tightest) {
        qInfo("ratio %g: the tightest text is %s, %g px inside its box", ratio,
              qPrintable(tightest.second), tightest.first);
    }
}

QTEST_MAIN(TestDialText)
#include "tst_dialtext.moc"
