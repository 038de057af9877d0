#include "serving.h"

#include "fonts.h"
#include "readout.h"
#include "twips.h"

#include <QAction>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QTimer>

#include <utility>

#include <chrono>
#include <cmath>
#include <cstdio>

namespace {
using namespace std::chrono_literals;

// The serving line: one line of the row captions' font right of the 160 m
// row, which ends at 2.0 MHz; below the title, above the 80 m row's notes.
constexpr QRect kLineBox{5100, 555, 5400, 255};  // twips
// A message about a typed entry stands this long, then the line says again where it serves.
constexpr std::chrono::milliseconds kSayFor = 6s;
// An entry left unfinished this long gives the readout back to the radio.
constexpr std::chrono::milliseconds kEntryIdle = 15s;
constexpr double kHzPerMHz = 1e6;
} // namespace

Serving::Serving(QWidget *frame, QLineEdit *readout, QMenu *dialMenu, QObject *parent)
    : QObject(parent), m_readout(readout)
{
    m_line = new QLabel(frame);
    m_line->setObjectName(QStringLiteral("lblServe"));
    m_line->setGeometry(twipsToWidgetRect(kLineBox.left(), kLineBox.top(), kLineBox.width(), kLineBox.height()));
    m_line->setFont(dialFont(DialFont::RowCaption));
    m_line->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_line->hide();

    dialMenu->addSeparator();
    m_serveAction = dialMenu->addAction(tr("Serve the radio to other programs"));
    m_serveAction->setObjectName(QStringLiteral("serveAction"));
    m_serveAction->setCheckable(true);
    connect(m_serveAction, &QAction::triggered, this, [this](bool on) {
        if (on)
            serve(m_menuAddress);
        else
            stopServing();
        emit servingChosen(isServing(), m_menuAddress.text());
    });
    m_tuneAction = dialMenu->addAction(tr("Let other programs tune the radio"));
    m_tuneAction->setObjectName(QStringLiteral("tuneAction"));
    m_tuneAction->setCheckable(true);
    connect(m_tuneAction, &QAction::triggered, this, [this](bool on) {
        allowTuning(on);
        emit tuningChosen(on);
    });

    m_sayFor = new QTimer(this);
    m_sayFor->setSingleShot(true);
    m_sayFor->setInterval(kSayFor);
    connect(m_sayFor, &QTimer::timeout, this, [this] {
        m_said.clear();
        showLine();
        if (std::exchange(m_refused, false))
            emit typedRefused({});
    });
    m_entryIdle = new QTimer(this);
    m_entryIdle->setSingleShot(true);
    m_entryIdle->setInterval(kEntryIdle);
    connect(m_entryIdle, &QTimer::timeout, this, [this] {
        restoreReadout();
    });
    connect(m_readout, &QLineEdit::textEdited, m_entryIdle, qOverload<>(&QTimer::start));
    connect(m_readout, &QLineEdit::textEdited, this, [this] { setEditing(true); });
    connect(m_readout, &QLineEdit::returnPressed, this, &Serving::typedFrequency);
    m_readout->installEventFilter(this);
    connect(&m_server, &RigServer::clientCountChanged, this, &Serving::showLine);
    // A program told "no" has only an error code to show (WSJT-X: "Rig
    // Control Error"); the line tells the operator who asked and why.
    connect(&m_server, &RigServer::settingRefused, this, &Serving::say);

    m_reading = m_readout->text();
    allowTuning(false);
}

void Serving::restoreReadout()
{
    m_readout->setModified(false);
    m_readout->setText(m_reading);
    // Focus stays: the next digits typed replace the reading again.
    if (m_readout->hasFocus() && tuningAllowed())
        m_readout->selectAll();
    setEditing(false);
}

void Serving::setEditing(bool editing)
{
    if (m_editing == editing)
        return;
    m_editing = editing;
    emit editingChanged(editing);
}

void Serving::refuse(const QString &text)
{
    say(text);
    m_refused = true;
    emit typedRefused(text);
}

bool Serving::serve(const ServeAddress &address)
{
    m_menuAddress = address;
    m_problem.clear();
    QString problem;
    const bool ok = m_server.listen(address, &problem);
    if (!ok) {
        m_problem = problem;
        std::fprintf(stderr, "tunemark: %s\n", qPrintable(problem));
    }
    m_serveAction->setChecked(ok);
    showLine();
    return ok;
}

void Serving::stopServing()
{
    m_server.close();
    m_problem.clear();
    m_serveAction->setChecked(false);
    showLine();
}

void Serving::allowTuning(bool allowed)
{
    m_server.setTuningAllowed(allowed);
    m_tuneAction->setChecked(allowed);
    // Without tuning the readout only shows: no caret, and keys change nothing.
    m_readout->setReadOnly(!allowed);
    // The focus starts in the readout: allowed, its reading is ready to be typed over.
    if (allowed && m_readout->hasFocus() && !m_readout->isModified())
        m_readout->selectAll();
    if (!allowed) {
        m_typed.reset();
        if (m_readout->isModified())
            restoreReadout();
    }
    showLine();
}

bool Serving::eventFilter(QObject *watched, QEvent *event)
{
    // A readout being destroyed still sends events, when it is a line edit no
    // more: nothing of it may be asked then.
    if (watched != m_readout || !qobject_cast<QLineEdit *>(watched))
        return QObject::eventFilter(watched, event);
    // Into the readout, with tuning allowed, the whole reading is selected,
    // so that typing 14.074 replaces it: Qt's line edit does so for Tab, but
    // a click puts the caret among the digits when the button comes up.
    if (watched == m_readout && tuningAllowed() && !m_readout->isModified()) {
        if (event->type() == QEvent::FocusIn) {
            m_selectOnRelease = static_cast<QFocusEvent *>(event)->reason() == Qt::MouseFocusReason;
            if (!m_selectOnRelease)
                QTimer::singleShot(0, m_readout, [this] {
                    if (m_readout->hasFocus() && !m_readout->isModified())
                        m_readout->selectAll();
                });
        } else if (event->type() == QEvent::MouseButtonRelease && std::exchange(m_selectOnRelease, false)
                   && !m_readout->hasSelectedText()) {
            m_readout->selectAll();
        }
    }
    if (watched == m_readout && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape && m_readout->isModified()) {
        m_entryIdle->stop();
        restoreReadout();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void Serving::typedFrequency()
{
    if (!tuningAllowed())
        return;
    const QString typed = m_readout->text().trimmed();
    QString number = typed;
    if (number.endsWith(u"MHz", Qt::CaseInsensitive))
        number.chop(3);
    number = number.trimmed();
    // Either decimal sign: the one the readout shows, and the point.
    number.replace(u',', u'.');
    bool ok = false;
    const double mhz = number.toDouble(&ok);
    m_entryIdle->stop();
    restoreReadout();
    if (!ok || !std::isfinite(mhz) || mhz <= 0) {
        refuse(tr("\"%1\" is not a frequency: type it in MHz, for example 14.074, then Enter.").arg(typed));
        return;
    }
    if (!m_heard) {
        refuse(tr("Not tuned to %1 MHz: the radio is not answering.").arg(number));
        return;
    }
    TuneRequest request;
    request.frequencyHz = std::llround(mhz * kHzPerMHz);
    m_typed = request;
}

bool Serving::tuneTo(const TuneRequest &request)
{
    if (!tuningAllowed())
        return false;
    m_typed = request;
    return true;
}

std::vector<TuneRequest> Serving::tuningsForPoll()
{
    if (m_typed) {
        m_typedHandedOut = std::exchange(m_typed, std::nullopt);
        return {*m_typedHandedOut};
    }
    if (std::optional<TuneRequest> request = m_server.takeTuning()) {
        m_clientTuningHandedOut = true;
        return {*request};
    }
    return {};
}

void Serving::tuningsCarriedOut(const std::vector<int> &codes)
{
    if (codes.empty())
        return;
    const int code = codes.front();
    if (const std::optional<TuneRequest> request = std::exchange(m_typedHandedOut, std::nullopt)) {
        const QString mhz = QLocale::c().toString(double(*request->frequencyHz) / kHzPerMHz, 'f', 5);
        if (code == hamlib::kInvalid)
            refuse(tr("Not tuned to %1 MHz: the radio cannot tune there.").arg(mhz));
        else if (code != hamlib::kOk)
            refuse(tr("Not tuned to %1 MHz: the radio could not be told (error %2).").arg(mhz, QString::number(code)));
    } else if (std::exchange(m_clientTuningHandedOut, false)) {
        m_server.tuningCarriedOut(code);
    }
}

void Serving::radioRead(const std::optional<RadioStatus> &heard)
{
    m_heard = heard.has_value();
    if (heard)
        m_reading = readoutText(heard->frequencyMHz, m_readout->locale().decimalPoint().front());
    m_server.setRadio(heard);
}

void Serving::say(const QString &text)
{
    m_said = text;
    m_sayFor->start();
    showLine();
}

QString Serving::lineText() const
{
    if (!m_said.isEmpty())
        return m_said;
    if (!m_problem.isEmpty())
        return tr("Not serving: %1 is taken or not this machine's").arg(m_menuAddress.text());
    if (!isServing())
        return {};
    const int count = m_server.clientCount();
    const QString reading = count == 1 ? tr("1 program reading") : tr("%1 programs reading").arg(count);
    return tr("Serving on %1: %2%3")
        .arg(m_server.address().text(), reading,
             tuningAllowed() ? tr(", tuning allowed") : QString());
}

void Serving::showLine()
{
    const QString text = lineText();
    m_line->setText(QFontMetrics(m_line->font()).elidedText(text, Qt::ElideRight, m_line->width()));
    m_line->setToolTip(m_problem.isEmpty() || !m_said.isEmpty() ? text : m_problem);
    m_line->setAccessibleName(text);
    m_line->setVisible(!text.isEmpty());
}
