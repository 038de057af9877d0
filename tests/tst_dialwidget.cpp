// Frame1's cached face and its repaints: what a screen shows after many ticks
// and a change of screen must be what a fresh paint shows; and the frame
// never outlives the dial it paints.
#include "answerdialog.h"
#include "dial.h"
#include "dialwidget.h"
#include "face.h"
#include "fakelink.h"
#include "form1.h"
#include "markers.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QRandomGenerator>
#include <QtTest>

#include <memory>

namespace {

const QSize kFramePixels = DialWidget::pixelSize();

std::shared_ptr<Dial> laidOutProgram()
{
    auto dial = std::make_shared<Dial>(makeDial());
    layoutDial(dial->face);
    dial->face.setVisible(u"Image1", true);
    dial->face.takeDirty();
    return dial;
}

// The face alone, kept alive by the whole dial, as the main window shares it.
std::shared_ptr<DialFace> faceOf(const std::shared_ptr<Dial> &dial)
{
    return {dial, &dial->face};
}

std::shared_ptr<DialFace> laidOutDial()
{
    return faceOf(laidOutProgram());
}

QPixmap blank(qreal ratio)
{
    QPixmap pixmap(kFramePixels * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::cyan);  // shows through wherever the frame paints nothing
    return pixmap;
}

// Paints the widget, or only the given pixels of it, over what the pixmap holds.
void paintOver(DialWidget &widget, QPixmap &pixmap, const QRegion &area = {})
{
    const QRegion source = area.isEmpty() ? QRegion(widget.rect()) : area;
    // render() puts the region's top-left corner at the offset given.
    widget.render(&pixmap, source.boundingRect().topLeft(), source, QWidget::DrawWindowBackground);
}

QImage image(const QPixmap &pixmap)
{
    return pixmap.toImage().convertToFormat(QImage::Format_RGB32);
}

QImage freshPaint(const std::shared_ptr<DialFace> &dial, qreal ratio)
{
    DialWidget widget(dial);
    widget.resize(kFramePixels);
    QPixmap pixmap = blank(ratio);
    paintOver(widget, pixmap);
    return image(pixmap);
}

// A status on a band, for the walk: band code, MHz, mode class.
RadioStatus walkStep(QRandomGenerator &random)
{
    struct Band { std::uint8_t code; double low; double high; };
    static const Band bands[] = {{4, 1.8, 2.0},     {8, 3.5, 4.0},     {11, 7.0, 7.3},
                                 {14, 10.1, 10.15}, {17, 14.0, 14.35}, {20, 18.068, 18.168},
                                 {22, 21.0, 21.45}, {25, 24.89, 24.99}, {27, 28.0, 29.0},
                                 {28, 29.0, 29.7}};
    const Band &band = bands[random.bounded(int(std::size(bands)))];
    // Whole 10 Hz steps, as the radio reports them.
    const double steps = std::floor((band.high - band.low) * 100000.0 * random.generateDouble());
    return RadioStatus{band.code, band.low + steps / 100000.0,
                       random.bounded(2) ? kModeCw : kModeNotCw, {}, {}, {}};
}

} // namespace

class TestDialWidget : public QObject
{
    Q_OBJECT

private slots:
    void cachedFaceFollowsTheScreensRatio_data();
    void cachedFaceFollowsTheScreensRatio();
    void repaintedAreasAddUpToTheWholeFrame_data();
    void repaintedAreasAddUpToTheWholeFrame();
    void frameKeepsItsDialAlive();
    void frameOfAClosedWindowStillPaints();
};

void TestDialWidget::cachedFaceFollowsTheScreensRatio_data()
{
    QTest::addColumn<qreal>("first");  // the ratio painted first
    QTest::addColumn<qreal>("then");   // the ratio of the screen it moved to
    QTest::newRow("1 then 2") << 1.0 << 2.0;
    QTest::newRow("2 then 1") << 2.0 << 1.0;
    QTest::newRow("1 then 1.5") << 1.0 << 1.5;
}

void TestDialWidget::cachedFaceFollowsTheScreensRatio()
{
    QFETCH(qreal, first);
    QFETCH(qreal, then);
    const auto dial = laidOutDial();
    DialWidget widget(dial);
    widget.resize(kFramePixels);

    // One widget all through, as when the window moves to another screen.
    QPixmap before = blank(first);
    paintOver(widget, before);
    QPixmap after = blank(then);
    paintOver(widget, after);

    const QImage fresh = freshPaint(dial, then);
    QCOMPARE(image(after).size(), fresh.size());
    QVERIFY2(image(after) == fresh, "the face cached at the first ratio was reused");
}

void TestDialWidget::repaintedAreasAddUpToTheWholeFrame_data()
{
    QTest::addColumn<qreal>("ratio");
    QTest::newRow("ratio 1") << 1.0;
    QTest::newRow("ratio 2") << 2.0;
}

void TestDialWidget::repaintedAreasAddUpToTheWholeFrame()
{
    QFETCH(qreal, ratio);
    constexpr int kTicks = 50;
    const auto program = laidOutProgram();
    const auto dial = faceOf(program);
    MarkerMemory memory;
    resetMarkers(*program, memory);
    dial->takeDirty();
    DialWidget widget(dial);
    widget.resize(kFramePixels);

    // The screen: painted whole once, then only where each tick changed something.
    QPixmap screen = blank(ratio);
    paintOver(widget, screen);
    QRandomGenerator random(0x1000D);
    int repainted = 0;
    for (int tick = 0; tick < kTicks; ++tick) {
        const RadioStatus status = walkStep(random);
        applyStatus(*program, memory, status);
        const QRegion area = DialWidget::pixelsToRepaint(dial->takeDirty());
        if (!area.isEmpty())
            ++repainted;
        paintOver(widget, screen, area);
    }
    QVERIFY(repainted > kTicks / 2);
    const QImage fresh = freshPaint(dial, ratio);
    const QImage shown = image(screen);
    if (shown != fresh) {
        int differing = 0;
        QPoint firstDifference(-1, -1);
        for (int y = 0; y < fresh.height(); ++y) {
            for (int x = 0; x < fresh.width(); ++x) {
                if (shown.pixel(x, y) != fresh.pixel(x, y)) {
                    if (differing++ == 0)
                        firstDifference = QPoint(x, y);
                }
            }
        }
        QFAIL(qPrintable(QStringLiteral("%1 device pixels left over from earlier ticks, the first at (%2, %3)")
                             .arg(QString::number(differing), QString::number(firstDifference.x()),
                                  QString::number(firstDifference.y()))));
    }
}

void TestDialWidget::frameKeepsItsDialAlive()
{
    auto dial = laidOutDial();
    const QImage expected = freshPaint(dial, 1.0);
    const std::weak_ptr<DialFace> watch = dial;
    auto widget = std::make_unique<DialWidget>(dial);
    widget->resize(kFramePixels);
    dial.reset();
    // Nobody but the frame holds the dial now: it stays, and paints as before.
    QVERIFY2(!watch.expired(), "the dial went while its frame was still there");
    QPixmap pixmap = blank(1.0);
    paintOver(*widget, pixmap);
    QVERIFY(image(pixmap) == expected);
    widget.reset();
    QVERIFY(watch.expired());
}

void TestDialWidget::frameOfAClosedWindowStillPaints()
{
    // The window's members go before its child widgets: the frame, taken out
    // of a window that is then deleted, must still paint the whole dial.
    auto link = std::make_unique<FakeLink>();
    auto form = std::make_unique<Form1>(std::move(link));
    form->setErrorPresenter([](const QString &) {});
    answerDialog(QStringLiteral("1"));
    QVERIFY(form->start());
    auto *frame = form->findChild<DialWidget *>(QStringLiteral("Frame1"));
    QVERIFY2(frame, "no Frame1 in the window");
    frame->resize(kFramePixels);
    QPixmap before = blank(1.0);
    paintOver(*frame, before);

    frame->setParent(nullptr);
    std::unique_ptr<DialWidget> orphan(frame);
    form.reset();
    QPixmap after = blank(1.0);
    paintOver(*orphan, after);
    QVERIFY(image(after) == image(before));
}

QTEST_MAIN(TestDialWidget)
#include "tst_dialwidget.moc"
