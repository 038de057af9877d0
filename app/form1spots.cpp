// Spots from a DX-cluster node in the main window: the node's client, its
// line, the tags on the dial and what a click on one does.
#include "form1.h"

#include "clusterclient.h"
#include "clusterdialog.h"
#include "dialwidget.h"
#include "fonts.h"
#include "pointer.h"
#include "serving.h"
#include "spotsview.h"
#include "twips.h"

#include <QDateTime>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QTimer>

using namespace std::chrono_literals;

namespace {
// The spots' line: the row captions' font right of the 12 m row, which ends
// at 24.99 MHz, below the 15 m row's scale captions and above the 10 m row's
// notes. Right of the 30 m row it covered that row's notes (10.140-10.150:
// Automatically controlled data stations reaches x 5055).
constexpr QRect kSpotLineBox{5100, 4680, 5400, 255};  // twips
// Tags fade and leave on this beat; a tag's age is read in minutes.
constexpr std::chrono::seconds kAgeingInterval{5};
// New spots reach the dial at most this often: judging thousands of spots
// on every tick that moves the pointer would cost the window milliseconds.
constexpr qint64 kGatherEveryMs = 1000;
// Tag texts measured and kept: more than the store can hold at once.
constexpr qsizetype kMostSpotTagWidths = 20000;
constexpr qint64 kMsPerMinute = 60000;
}

void Form1::setCluster(const std::optional<ClusterAddress> &address, const QString &call)
{
    m_clusterCall = call;
    if (!address) {
        if (m_cluster)
            m_cluster->stop();
        showSpots();
        return;
    }
    if (!m_cluster) {
        m_cluster = new ClusterClient(this);
        m_spotLine = new QLabel(Frame1);
        m_spotLine->setObjectName(QStringLiteral("lblSpots"));
        m_spotLine->setGeometry(twipsToWidgetRect(kSpotLineBox.left(), kSpotLineBox.top(),
                                                  kSpotLineBox.width(), kSpotLineBox.height()));
        m_spotLine->setFont(dialFont(DialFont::RowCaption));
        m_spotLine->hide();
        m_spotAgeing = new QTimer(this);
        connect(m_spotAgeing, &QTimer::timeout, this, &Form1::showSpots);
        m_spotAgeing->start(kAgeingInterval);
        connect(m_cluster, &ClusterClient::spotsChanged, this, [this] {
            // Many spots a second need not each lay the tags out: the next beat will.
            if (m_shownSpots.empty())
                showSpots();
        });
        connect(m_cluster, &ClusterClient::lineChanged, this, [this] {
            m_spotSaid.clear();
            const QString text = spotLineText();
            m_spotLine->setText(QFontMetrics(m_spotLine->font()).elidedText(text, Qt::ElideRight, m_spotLine->width()));
            m_spotLine->setToolTip(text);
            m_spotLine->setAccessibleName(text);
            m_spotLine->setVisible(!text.isEmpty());
        });
        connect(Frame1, &DialWidget::spotTagClicked, this, &Form1::spotTagClicked);
    }
    m_cluster->start(*address, call);
}

void Form1::askForCluster()
{
    const bool on = m_cluster && m_cluster->state() != ClusterClient::State::Off;
    auto *dialog = new ClusterDialog(on ? m_cluster->address().text() : QString(), m_clusterCall, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, [this, dialog] {
        setCluster(dialog->address(), dialog->call());
        emit clusterChosen(dialog->address() ? dialog->address()->text() : QString(), dialog->call());
    });
    // Window-modal, not exec(): the ticks go on while the operator types.
    dialog->open();
}

void Form1::setSpotMinutes(int minutes)
{
    m_spotMinutes = std::max(1, minutes);
    showSpots();
}

QString Form1::spotLineText() const
{
    if (!m_spotSaid.isEmpty())
        return m_spotSaid;
    return m_cluster ? m_cluster->lineText() : QString();
}

void Form1::showSpots()
{
    if (!m_cluster)
        return;
    m_spotInputsStale = true;
    placeSpots();
    describeTheDial();
}

void Form1::placeSpots()
{
    if (!m_cluster)
        return;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const qint64 keptFor = m_spotMinutes * kMsPerMinute;
    const bool gather = m_spotInputsStale
                        || (m_cluster->store().generation() != m_spotsGeneration
                            && now - m_spotsGatheredMs >= kGatherEveryMs);
    if (gather) {
        if (m_cluster->store().dropOlderThan(now - keptFor) > 0)
            emit m_cluster->lineChanged();
        const std::vector<const Spot *> stored = m_cluster->store().spots();
        m_shownSpots.clear();
        m_shownSpots.reserve(stored.size());
        for (const Spot *spot : stored)
            m_shownSpots.push_back(*spot);
    }
    std::vector<const Spot *> shown;
    shown.reserve(m_shownSpots.size());
    for (const Spot &spot : m_shownSpots)
        shown.push_back(&spot);
    m_spotsWords = m_lastStatus ? spotsOnBandWords(shown, shownPlan(), m_classIndex, pointerPlace(*m_lastStatus).row,
                                                   m_lastStatus->frequencyMHz * 1000.0, now)
                                : QString();
    m_spotsPointerX = m_dial.face.element(m_dial.handles.pointer).x1;
    const std::vector<QRectF> keepOut = tagKeepOut();
    if (gather) {
        m_spotInputs = spotTagInputs(shown, shownPlan(), m_classIndex, now, keptFor);
        m_spotsGatheredMs = now;
        m_spotsGeneration = m_cluster->store().generation();
        m_spotInputsStale = false;
    }
    // Shaping a text costs microseconds, and a busy feed lays thousands of
    // tags out whenever the pointer moves: each text is measured once.
    const QFontMetricsF metrics(dialFont(DialFont::Default));
    const auto width = [this, &metrics](const QString &text) {
        if (const auto known = m_spotTagWidths.constFind(text); known != m_spotTagWidths.cend())
            return *known;
        if (m_spotTagWidths.size() > kMostSpotTagWidths)
            m_spotTagWidths.clear();
        return *m_spotTagWidths.insert(text, metrics.horizontalAdvance(text) * kTwipsPerPixel);
    };
    Frame1->setSpotTags(layoutSpotTags(m_spotInputs, keepOut, width), m_dial.colourBlind);
}

std::vector<QRectF> Form1::tagKeepOut() const
{
    std::vector<QRectF> keepOut;
    const DialElement &pointer = m_dial.face.element(m_dial.handles.pointer);
    if (pointer.visible)
        keepOut.push_back(QRectF(pointer.x1 - 2 * kTwipsPerPixel, pointer.y1, 4 * kTwipsPerPixel, pointer.y2 - pointer.y1));
    for (const QWidget *widget : {static_cast<const QWidget *>(Text1), static_cast<const QWidget *>(lblMode),
                                  static_cast<const QWidget *>(Label59)}) {
        const QRectF pixels = widget->geometry();
        const qreal scale = Frame1->scale();
        keepOut.push_back(QRectF(pixels.topLeft() / scale * kTwipsPerPixel, pixels.size() / scale * kTwipsPerPixel));
    }
    // The band-plan notes shown now: what the plan says where the radio is
    // matters more than a tag, which can go beside it.
    for (const NoteHandle &note : m_dial.handles.notes) {
        const DialElement &label = m_dial.face.element(note.element);
        if (label.visible)
            keepOut.push_back(QRectF(label.left, label.top, label.width, label.height));
    }
    return keepOut;
}

void Form1::spotTagClicked(int tag)
{
    const std::vector<SpotTag> &tags = Frame1->spotTags();
    if (tag < 0 || size_t(tag) >= tags.size() || tags[size_t(tag)].ids.empty())
        return;
    const Spot &spot = m_shownSpots[size_t(tags[size_t(tag)].ids.front())];
    const TuneRequest request = tuningForSpot(spot, shownPlan());
    const QString where = QStringLiteral("%1 at %2 kHz %3")
                              .arg(spot.call, QLocale::c().toString(spot.kHz, 'f', 1), request.mode);
    if (m_serving->tuneTo(request))
        m_spotSaid = tr("Spots: tuning to %1").arg(where);
    else
        m_spotSaid = tr("Spots: not tuned to %1: tuning is not allowed; allow it with "
                        "\"Let other programs tune the radio\" on the dial's menu or --allow-tuning").arg(where);
    m_spotLine->setText(QFontMetrics(m_spotLine->font()).elidedText(m_spotSaid, Qt::ElideRight, m_spotLine->width()));
    m_spotLine->setToolTip(m_spotSaid);
    m_spotLine->setAccessibleName(m_spotSaid);
    m_spotLine->setVisible(true);
}
