// The operator's licence class in the main window: the dial's menu of
// classes by country, the plan the dial shows, and the judgement of the
// radio's signal against the chosen class.
#include "form1.h"

#include "description.h"
#include "dial.h"
#include "dialmenu.h"
#include "dialwidget.h"
#include "fonts.h"
#include "pointer.h"
#include "screenreader.h"
#include "statusline.h"
#include "transmission.h"
#include "wsjtxlistener.h"

#include <QContextMenuEvent>
#include <QLabel>

#include <algorithm>
#include <cmath>

namespace {
// "TX 14.160.00": the transmit frequency as the radio's own display groups
// it, MHz, kHz and tens of Hz, right of the 17 m row and left of the readout,
// where the face has no caption.
constexpr QRect kTxReadoutBox{2760, 3480, 1740, 255};  // twips

QString txReadoutText(double frequencyMHz)
{
    const auto tensOfHz = std::llround(frequencyMHz * 1e5);
    return QStringLiteral("TX %1.%2.%3")
        .arg(tensOfHz / 100000)
        .arg((tensOfHz / 100) % 1000, 3, 10, QLatin1Char('0'))
        .arg(tensOfHz % 100, 2, 10, QLatin1Char('0'));
}
} // namespace

void Form1::setPlans(std::vector<LicencePlan> plans)
{
    const QString choice = licenceClass();
    m_plans = std::move(plans);
    m_planIndex = -1;  // the dial is made anew for the plans' own
    m_classIndex = -1;
    m_dialMenu->setPlans(m_plans);
    setLicenceClass(choice);
}

const LicencePlan &Form1::shownPlan() const
{
    return m_plans[size_t(m_planIndex)];
}

void Form1::setLicenceClass(const QString &choice)
{
    const ClassChoice found = findClass(m_plans, choice).value_or(ClassChoice{});
    // With no class the dial shows the US plan, as it always has.
    const int planIndex = std::max(found.plan, 0);
    if (planIndex != m_planIndex) {
        m_planIndex = planIndex;
        changePlan(m_dial, shownPlan(), m_lastStatus);
        Frame1->faceReplaced();
    }
    m_classIndex = found.classIndex;
    m_dialMenu->showClass(licenceClass());
    showClassPrivileges(m_dial, m_classIndex);
    Frame1->repaintAreas(m_dial.face.takeDirty());
    showPrivilegeVerdict();
    showSpots();  // judged by the new class
}

QString Form1::licenceClass() const
{
    if (m_classIndex < 0)
        return kNoLicenceClass.toString();
    return shownPlan().country + u':' + shownPlan().classes[size_t(m_classIndex)].id;
}

void Form1::contextMenuEvent(QContextMenuEvent *event)
{
    // What reaches the window comes from the dial: its children with menus of
    // their own (the readout) keep them.
    m_dialMenu->popup(event->globalPos());
    event->accept();
}

void Form1::showTransmission(const std::optional<Transmission> &transmission)
{
    // The second pointer, the TX readout and the words follow one another.
    const bool elsewhere = transmission && m_lastStatus && txPointerPlace(*m_lastStatus, *transmission);
    if (m_lastStatus && transmission)
        placeTxPointer(m_dial, *m_lastStatus, *transmission);
    else
        m_dial.face.setVisible(m_dial.handles.txPointer, false);
    Frame1->repaintAreas(m_dial.face.takeDirty());
    m_transmitWords = transmission && m_lastStatus && transmission->elsewhere()
                          ? QStringLiteral("Listening on %1, %2.")
                                .arg(megahertzText(m_lastStatus->frequencyMHz), transmissionText(*transmission))
                          : QString();
    if (!elsewhere) {
        if (m_txReadout)
            m_txReadout->hide();
        return;
    }
    if (!m_txReadout) {
        m_txReadout = new QLabel(Frame1);
        m_txReadout->setObjectName(QStringLiteral("lblTx"));
        m_txReadout->setGeometry(twipsToWidgetRect(kTxReadoutBox.left(), kTxReadoutBox.top(), kTxReadoutBox.width(),
                                                   kTxReadoutBox.height()));
        m_txReadout->setFont(dialFont(DialFont::RowCaption));
        m_txReadout->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    const QString text = txReadoutText(transmission->frequencyMHz);
    m_txReadout->setText(text);
    m_txReadout->setAccessibleName(m_transmitWords);
    m_txReadout->show();
}

void Form1::showPrivilegeVerdict()
{
    std::optional<Transmission> transmission;
    if (m_lastStatus)
        transmission = transmissionOf(*m_lastStatus, m_wsjtx ? m_wsjtx->statusFor(m_lastStatus->frequencyMHz)
                                                               : std::nullopt);
    showTransmission(transmission);
    if (m_classIndex < 0 || !m_lastStatus) {
        setPrivilegeNote({}, false);
    } else {
        const double radioMHz = m_lastStatus->frequencyMHz;
        const PrivilegeVerdict verdict = judgeTransmission(shownPlan(), m_classIndex, *transmission);
        QString text = verdict.text;
        // A WSJT-X tuned elsewhere says nothing of this radio's signal: say
        // why its offset is not used, where the line has room.
        if (const std::optional<WsjtxStatus> elsewhere = m_wsjtx ? m_wsjtx->disagreeingStatus(radioMHz) : std::nullopt;
            elsewhere && text.isEmpty())
            text = QStringLiteral("WSJT-X's dial %1 is not the radio's: its Tx offset is not used")
                       .arg(megahertzText(double(elsewhere->dialHz) / 1e6));
        m_statusLine->setPrivilegeNote(text, verdict.kind == PrivilegeVerdict::Kind::Outside,
                                       transmission->transmitting);
    }
    describeTheDial();
}

void Form1::describeTheDial()
{
    // The dial in words, after everything it says has moved. The screen
    // reader is told only when the words change.
    QStringList sentences{m_transmitWords, m_spotsWords, m_decodesWords};
    sentences.removeAll(QString());
    describeForScreenReaders(Frame1, describeDial(m_dial, shownPlan(), m_lastStatus, m_classIndex,
                                                m_statusLine->privilegeNote(),
                                                sentences.join(u' ')));
}

void Form1::setColourBlindColours(bool on)
{
    m_dialMenu->showColourBlind(on);
    if (on == m_dial.colourBlind)
        return;
    // Made anew either way: the way back is the face's own colours, exactly.
    m_dial.colourBlind = on;
    changePlan(m_dial, shownPlan(), m_lastStatus);
    showClassPrivileges(m_dial, m_classIndex);
    m_dial.face.takeDirty();
    Frame1->faceReplaced();
}
