// WSJT-X beside the main window: its messages listened for, and its
// transmitted signal judged with the radio's (form1licence.cpp).
#include "form1.h"

#include "dialwidget.h"
#include "fonts.h"
#include "transmission.h"
#include "twips.h"
#include "wsjtxdialog.h"
#include "wsjtxlistener.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {
// Decodes come in bursts at the end of each T/R period; a beat lays them
// out, at most twice a second, however many datagrams come.
constexpr std::chrono::milliseconds kDecodeBeat{500};
// The stations a screen reader is told, nearest the radio first.
constexpr size_t kDecodesSaid = 8;

// To 100 Hz, which tells stations apart on a band; "14.0752 MHz".
QString decodeMHz(std::uint64_t hz)
{
    return megahertzText(std::round(double(hz) / 100.0) / 1e4);
}

// "K1ABC -10 dB at 14.0752 MHz", "W1AW +3 dB at 14.0761 MHz".
QString decodeWords(const HeardStation &station)
{
    return QStringLiteral("%1 %2%3 dB at %4")
        .arg(station.call, station.snrDb > 0 ? QStringLiteral("+") : QString(), QString::number(station.snrDb),
             decodeMHz(station.frequencyHz));
}
} // namespace

bool Form1::setWsjtx(const std::optional<WsjtxAddress> &address, QString *problem)
{
    delete m_wsjtx;
    m_wsjtx = nullptr;
    m_wsjtxAddress.reset();
    if (address) {
        auto *listener = new WsjtxListener({}, this);
        if (!listener->listen(*address, problem)) {
            delete listener;
            showPrivilegeVerdict();
            return false;
        }
        m_wsjtx = listener;
        m_wsjtxAddress = address->text();
        if (!m_decodeBeat) {
            m_decodeBeat = new QTimer(this);
            connect(m_decodeBeat, &QTimer::timeout, this, [this] {
                // Shown marks also fade with age, and move off a pointer that moved.
                if (m_wsjtx && (m_wsjtx->takeChanged() || !Frame1->decodeTags().empty()))
                    showDecodes();
            });
        }
        m_decodeBeat->start(kDecodeBeat);
    } else if (m_decodeBeat) {
        m_decodeBeat->stop();
    }
    showDecodes();
    showPrivilegeVerdict();
    return true;
}

void Form1::askForWsjtx()
{
    const WsjtxDialog::Listen listen = [this](const std::optional<WsjtxAddress> &address, QString *problem) {
        const std::optional<QString> before = m_wsjtxAddress;
        if (setWsjtx(address, problem))
            return true;
        // The port that was listened on before is still the operator's
        // choice until another can be had.
        if (before) {
            QString ignored;
            setWsjtx(parseWsjtxAddress(*before, &ignored), &ignored);
        }
        return false;
    };
    auto *dialog = new WsjtxDialog(m_wsjtxAddress.value_or(QString()), listen, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, [this, dialog] {
        emit wsjtxChosen(dialog->address() ? dialog->address()->text() : QString());
    });
    // Window-modal, not exec(): the ticks go on while the operator types.
    dialog->open();
}

void Form1::showDecodes()
{
    std::vector<const HeardStation *> heard;
    std::vector<std::uint32_t> periodS;
    if (m_wsjtx) {
        for (const WsjtxInstance &instance : m_wsjtx->instances()) {
            for (const HeardStation &station : instance.heard) {
                heard.push_back(&station);
                periodS.push_back(instance.status ? wsjtxPeriodS(*instance.status) : 60);
            }
        }
    }
    const qint64 steadyNow = m_wsjtx ? m_wsjtx->nowMs() : 0;
    std::vector<SpotTagInput> inputs;
    inputs.reserve(heard.size());
    for (size_t i = 0; i < heard.size(); ++i) {
        const HeardStation &station = *heard[i];
        const double keptMs = 2.0 * periodS[i] * 1000.0;
        SpotTagInput input;
        input.id = int(i);
        input.call = station.call;
        input.kHz = double(station.frequencyHz) / 1000.0;
        input.age = std::clamp(double(steadyNow - station.heardMs) / keptMs, 0.0, 1.0);
        input.tooltip = decodeWords(station);
        inputs.push_back(input);
    }

    // Never over the pointer, the readout, the notes shown or the spots' tags.
    std::vector<QRectF> keepOut = tagKeepOut();
    for (const SpotTag &tag : Frame1->spotTags())
        keepOut.push_back(tag.box);
    const QFontMetricsF metrics(dialFont(DialFont::Default));
    Frame1->setDecodeTags(layoutSpotTags(inputs, keepOut, [&metrics](const QString &text) {
        return metrics.horizontalAdvance(text) * kTwipsPerPixel;
    }));

    // The words: nearest the radio's frequency first.
    QString words;
    if (!heard.empty()) {
        const double radioHz = m_lastStatus ? m_lastStatus->frequencyMHz * 1e6 : 0.0;
        std::vector<const HeardStation *> nearest = heard;
        std::stable_sort(nearest.begin(), nearest.end(), [radioHz](const HeardStation *a, const HeardStation *b) {
            return std::abs(double(a->frequencyHz) - radioHz) < std::abs(double(b->frequencyHz) - radioHz);
        });
        QStringList said;
        for (size_t i = 0; i < std::min(nearest.size(), kDecodesSaid); ++i)
            said << decodeWords(*nearest[i]);
        words = QStringLiteral("Decodes: %1%2.")
                    .arg(said.join(QStringLiteral(", ")),
                         nearest.size() > kDecodesSaid ? QStringLiteral(" and %1 more").arg(nearest.size() - kDecodesSaid)
                                                       : QString());
    }
    if (words != m_decodesWords) {
        m_decodesWords = words;
        describeTheDial();
    }
}
