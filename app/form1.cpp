#include "form1.h"

#include "dial.h"
#include "description.h"
#include "dialmenu.h"
#include "screenreader.h"
#include "dialog.h"
#include "dialwidget.h"
#include "face.h"
#include "fonts.h"
#include "readout.h"
#include "rigctldsource.h"
#include "serialpollsource.h"
#include "serving.h"
#include "statusline.h"
#include "twips.h"
#include "windowkeys.h"
#include "bandrows.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTimer>

#include <algorithm>
#include <cstdio>

// Off unless asked for with QT_LOGGING_RULES="tunemark.tick.debug=true": one
// line a tick, for the long runs that count how many polls got their answer.
Q_LOGGING_CATEGORY(lcTick, "tunemark.tick", QtWarningMsg)

namespace {
constexpr int kClientWidthTwips = 11040;
constexpr int kClientHeightTwips = 6855;
constexpr int kFrameMarginTwips = 100;
// The readout shrinks no further than this to fit a long text.
constexpr int kSmallestReadoutPx = 8;

// The radio's mode, right of "MHz" in the readout's font.
constexpr QRect kModeBox{7380, 3360, 2400, 375};  // twips


// Why typed text with no number cannot be a port's name, when it holds
// characters that no port's name has.
QString whatNoPortNameHolds(const QString &typed)
{
    const QString trimmed = typed.trimmed();
    if (std::any_of(trimmed.begin(), trimmed.end(), [](QChar c) {
            return c == QLatin1Char('\n') || c == QLatin1Char('\r');
        }))
        return Form1::tr(" It holds a line break, which no port's name has.");
    if (std::any_of(trimmed.begin(), trimmed.end(),
                    [](QChar c) { return c.category() == QChar::Other_Control; }))
        return Form1::tr(" It holds a control character, which no port's name has.");
    if (trimmed.contains(QLatin1Char(':')))
        return Form1::tr(" A colon belongs in a rigctld address, the machine's name before it "
                         "and the port after it, as in localhost:4532.");
    return {};
}
} // namespace

Form1::Form1(std::unique_ptr<SerialLink> link, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint
                          | Qt::WindowCloseButtonHint),
      m_link(std::move(link)), m_dialData(std::make_shared<Dial>(makeDial(usPlan()))),
      m_dial(*m_dialData), m_plans(builtInPlans())
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(tr("Transceiver Tunemark"));
    resize(twipsToWholePixels(kClientWidthTwips), twipsToWholePixels(kClientHeightTwips));
    // The margin round the frame shows the window-text colour, as the window always has.
    QPalette background = palette();
    background.setColor(QPalette::Window, palette().color(QPalette::WindowText));
    setPalette(background);
    setAutoFillBackground(true);

    // Before any of the window's widgets is seen by a screen reader.
    installScreenReaderRoles();
    // The frame shares the face alone, kept alive by the whole dial.
    Frame1 = new DialWidget(std::shared_ptr<const DialFace>(m_dialData, &m_dialData->face), this);

    Text1 = new QLineEdit(kInitialReadout, Frame1);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setGeometry(twipsToWidgetRect(4560, 3360, 1695, 495));
    Text1->setFont(dialFont(DialFont::Readout));
    Text1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QPalette readout = Text1->palette();
    readout.setColor(QPalette::Base, Qt::white);
    readout.setColor(QPalette::Text, Qt::black);
    Text1->setPalette(readout);

    Label59 = new QLabel(tr("MHz"), Frame1);
    Label59->setObjectName(QStringLiteral("Label59"));
    Label59->setGeometry(twipsToWidgetRect(6360, 3360, 975, 375));
    Label59->setFont(dialFont(DialFont::Readout));
    Label59->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QPalette caption = Label59->palette();
    caption.setColor(QPalette::WindowText, Qt::black);
    Label59->setPalette(caption);

    lblMode = new QLabel(Frame1);
    lblMode->setObjectName(QStringLiteral("lblMode"));
    lblMode->setGeometry(twipsToWidgetRect(kModeBox.left(), kModeBox.top(), kModeBox.width(), kModeBox.height()));
    lblMode->setFont(dialFont(DialFont::Readout));
    lblMode->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    m_statusLine = std::make_unique<StatusLine>(Frame1, Text1, lblMode, [this] {
        return m_dial.face.element(u"Image1").visible;
    });
    m_announcer = new Announcer(Frame1);
    m_statusLine->setAnnouncer(m_announcer);

    m_dialMenu = new DialMenu(this, Frame1);
    connect(m_dialMenu, &DialMenu::classChosen, this, [this](const QString &choice) {
        setLicenceClass(choice);
        emit licenceClassChosen(licenceClass());
    });
    connect(m_dialMenu, &DialMenu::colourBlindChosen, this, [this](bool on) {
        setColourBlindColours(on);
        emit colourBlindChosen(on);
    });
    connect(m_dialMenu, &DialMenu::clusterAsked, this, &Form1::askForCluster);
    connect(m_dialMenu, &DialMenu::wsjtxAsked, this, &Form1::askForWsjtx);
    m_dialMenu->setPlans(m_plans);

    m_serving = new Serving(Frame1, Text1, m_dialMenu->menu(), this);
    connect(m_serving, &Serving::editingChanged, this, [this](bool editing) { m_statusLine->setEditing(editing); });
    connect(m_serving, &Serving::typedRefused, this, [this](const QString &text) { m_statusLine->setRefusal(text); });

    Command1 = new QPushButton(tr("E&xit"), Frame1);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setGeometry(twipsToWidgetRect(9240, 5880, 1215, 375));
    Command1->setFont(dialFont(DialFont::Default));
    connect(Command1, &QPushButton::clicked, this, &QWidget::close);

    Command2 = new QPushButton(tr("&Lights on/off"), Frame1);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command2->setGeometry(twipsToWidgetRect(7920, 5880, 1215, 375));
    Command2->setFont(dialFont(DialFont::Default));
    // An on/off switch, so that a screen reader says whether the lights are
    // on; its state is the backlight's, whatever the click made of it.
    Command2->setCheckable(true);
    Command2->setChecked(m_dial.face.element(u"Image1").visible);
    connect(Command2, &QPushButton::clicked, this, [this] {
        toggleBacklight(m_dial.face);
        Command2->setChecked(m_dial.face.element(u"Image1").visible);
        Frame1->repaintAreas(m_dial.face.takeDirty());
        m_statusLine->show();  // its text keeps its contrast on the light's field or the frame's grey
    });

    auto *keys = new WindowKeys(this);
    keys->pressOnEnter(Command1);
    keys->pressOnEnter(Command2);
    keys->menuKeysOpen(Text1, [this] { m_dialMenu->popup(Frame1->mapToGlobal(Frame1->rect().center())); });

    // For a screen reader: the readout by name, the dial by name and in words
    // (showPrivilegeVerdict), and the dial reachable by Tab like the rest.
    Text1->setAccessibleName(tr("Frequency"));
    Frame1->setAccessibleName(tr("Dial"));
    Frame1->setFocusPolicy(Qt::TabFocus);
    describeForScreenReaders(Frame1, describeDial(m_dial, usPlan(), std::nullopt, -1, {}));
    // The readout holds the focus when the window opens.
    setTabOrder(Text1, Frame1);
    setTabOrder(Frame1, Command2);
    setTabOrder(Command2, Command1);
    Text1->setFocus(Qt::OtherFocusReason);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(kTickInterval);
    connect(Timer1, &QTimer::timeout, this, &Form1::tick);

    m_reconnect = new QTimer(this);
    m_reconnect->setInterval(kReconnectInterval);
    connect(m_reconnect, &QTimer::timeout, this, &Form1::tryReconnect);

    m_presentError = [this](const QString &message) {
        QMessageBox::critical(isVisible() ? this : nullptr, tr("Tunemark"), message);
    };

    for (QWidget *child : {static_cast<QWidget *>(Text1), static_cast<QWidget *>(Label59),
                           static_cast<QWidget *>(m_statusLine->label()), static_cast<QWidget *>(lblMode),
                           static_cast<QWidget *>(Command1), static_cast<QWidget *>(Command2),
                           static_cast<QWidget *>(m_serving->line())})
        m_scaled.add(child);
    // Never smaller than the dial as it was made; larger as the operator likes.
    setMinimumSize(size());
}

void Form1::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const QSizeF today(twipsToWholePixels(kClientWidthTwips), twipsToWholePixels(kClientHeightTwips));
    const qreal scale = std::max<qreal>(1, std::min(width() / today.width(), height() / today.height()));
    if (scale == Frame1->scale())
        return;
    Frame1->setScale(scale);
    const int margin = int(std::lround(twipsToWholePixels(kFrameMarginTwips) * scale));
    Frame1->move(margin, margin);
    m_scaled.scaleTo(scale);
    fitReadout();
    m_statusLine->show();
    m_serving->showLine();
}

Form1::~Form1()
{
    shutdown();
}

void Form1::setErrorPresenter(std::function<void(const QString &)> presenter)
{
    m_presentError = std::move(presenter);
}

QString Form1::deviceFor(const PortEntry &entry, QString *problem) const
{
#ifdef Q_OS_WIN
    const QString fix = tr("Start Tunemark again and type the number of the COM port the "
                           "radio is connected to (3 for COM3).");
#else
    const QString fix = tr("Start Tunemark again and type the number of the serial port the "
                           "radio is connected to (1 for COM1, which is /dev/ttyS0 on Linux), "
                           "or a device name such as /dev/ttyUSB0.");
#endif
    // Every argument in one pass, so that a % in what was typed stays as typed.
    switch (entry.kind) {
    case PortEntry::Kind::Device:
        return entry.device;
    case PortEntry::Kind::Overflow:
        *problem = tr("\"%1\" is not a port number Tunemark can use: it lies outside "
                      "-32768 to 32767.\n\n%2")
                       .arg(quotedForMessage(entry.text), fix);
        return {};
    case PortEntry::Kind::Number:
        if (entry.number >= 1)
            return serialDeviceForPort(entry.number);
        if (entry.text.trimmed().isEmpty())
            *problem = tr("No port was typed in the port dialog.\n\n%1").arg(fix);
        else if (entry.noNumber)
            *problem = tr("\"%1\" does not name a serial port: it is neither a port number nor "
                          "a device name.%2\n\n%3")
                           .arg(quotedForMessage(entry.text), whatNoPortNameHolds(entry.text), fix);
        else
            *problem = tr("\"%1\" does not name a serial port: port numbers start at 1 "
                          "(port %2 is not valid).\n\n%3")
                           .arg(quotedForMessage(entry.text), QString::number(entry.number), fix);
        return {};
    }
    return {};
}

std::unique_ptr<StatusSource> Form1::sourceFor(const PortEntry &entry, QString *problem)
{
    if (const std::optional<RigctldAddress> address = readRigctldAddress(entry.text)) {
        if (!address->portIsValid()) {
            *problem = tr("\"%1\" is not a rigctld address Tunemark can use: the port after "
                          "the colon must be a number from 1 to 65535.\n\nStart Tunemark again "
                          "and type the address as HOST:PORT, for example localhost:4532.")
                           .arg(quotedForMessage(entry.text));
            return {};
        }
        return std::make_unique<RigctldSource>(*address, &bandCodeForFrequency);
    }
    const QString device = deviceFor(entry, problem);
    if (device.isEmpty())
        return {};
    return std::make_unique<SerialPollSource>(*m_link, device);
}

bool Form1::start(const std::optional<QString> &port)
{
    PortEntry entry;
    if (port) {
        entry = readPortEntry(*port);
    } else {
        Dialog dialog(this);
        if (dialog.exec() != QDialog::Accepted) {
            m_startCancelled = true;
            return false;
        }
        entry = dialog.portEntry();
    }

    QString problem;
    m_source = sourceFor(entry, &problem);
    if (!m_source) {
        fail(problem);
        return false;
    }
    m_sourceThread = std::make_unique<SourceThread>(*m_source);
    connect(m_sourceThread.get(), &SourceThread::polled, this, &Form1::showPoll);
    connect(m_sourceThread.get(), &SourceThread::reopened, this, &Form1::reopened);
    connect(m_sourceThread.get(), &SourceThread::failed, this, &Form1::sourceFailed);
    try {
        m_sourceThread->open();
    } catch (const SourceError &error) {
        fail(error.message());
        return false;
    }
    setNoAnswer(silenceText());

    Timer1->start();
    m_dial.face.setVisible(u"Image1", true);
    Frame1->move(twipsToWholePixels(kFrameMarginTwips), twipsToWholePixels(kFrameMarginTwips));
    resetMarkers(m_dial, m_markers);
    // The face of the plan shown, whose segments need not be the built-in
    // plan's: a file may stand for a built-in country.
    layoutDial(m_dial.face, shownPlan());
    m_dial.face.takeDirty();  // the first paint draws everything anyway
    return true;
}

bool Form1::tick()
{
    if (!Timer1->isActive() || m_lost || m_failed || !m_sourceThread)
        return false;
    // Silence is counted in the timer's ticks since the last answer, whether
    // or not a poll could be asked in them: a radio slow to answer holds its
    // poll past the next tick, and that tick had no answer either.
    ++m_ticksWithoutAnswer;
    // A tuning asked for since the last tick goes to the radio before it is
    // read; a tick whose poll is still out lets the tuning wait for the next.
    if (m_sourceThread->isPolling()) {
        notHeard();
        if (m_statusLine->isSilent())
            m_serving->radioRead(std::nullopt);
        return false;
    }
    return m_sourceThread->poll(m_serving->tuningsForPoll());
}

void Form1::showPoll(const PollResult &result)
{
    m_serving->tuningsCarriedOut(result.tuneCodes);
    if (result.failure) {
        sourceFailed(*result.failure);
    } else if (!m_lost && !m_failed) {
        if (const std::optional<RadioStatus> &status = result.status) {
            showFrequency(status->frequencyMHz);
            applyStatus(m_dial, m_markers, *status);
            Frame1->repaintAreas(m_dial.face.takeDirty());
            if (lblMode->text() != status->mode)
                lblMode->setText(status->mode);
            m_lastStatus = status;
            // The tags keep clear of the pointer wherever it went; the dial's
            // words, said next, name the spots nearest it first.
            if (m_cluster && m_dial.face.element(m_dial.handles.pointer).x1 != m_spotsPointerX)
                placeSpots();
            showPrivilegeVerdict();
            heard();
            qCDebug(lcTick, "answer, readout %s", qPrintable(Text1->text()));
        } else {
            notHeard();
            qCDebug(lcTick, "no answer");
        }
        // Other programs read what the window shows: nothing while the radio is not heard.
        m_serving->radioRead(m_statusLine->isSilent() ? std::nullopt : m_lastStatus);
    }
    emit tickShown();
}

void Form1::heard()
{
    m_ticksWithoutAnswer = 0;
    m_lastAnswer = QTime::currentTime();
    setNoAnswer({});
}

void Form1::notHeard()
{
    if (m_lastAnswer.isNull() || m_ticksWithoutAnswer >= kSilentTicks)
        setNoAnswer(silenceText());
}

QString Form1::silenceText() const
{
    if (m_lastAnswer.isNull())
        return tr("No answer from the radio yet");
    return tr("No answer from the radio since %1")
        .arg(m_lastAnswer.toString(QStringLiteral("HH:mm:ss")));
}

void Form1::sourceFailed(const SourceError &error)
{
    if (error.isLost())
        lose(error);
    else
        fail(error.message());
}

void Form1::lose(const SourceError &error)
{
    if (m_lost || m_failed)
        return;
    m_lost = true;
    Timer1->stop();
    m_sourceThread->close();
    // One line for the loss and one for the return, however long the wait.
    std::fprintf(stderr, "tunemark: %s\n", qPrintable(error.message()));
    setNoAnswer(error.waiting());
    m_serving->radioRead(std::nullopt);
    m_reconnect->start();
}

bool Form1::tryReconnect()
{
    if (!m_lost || m_failed || !m_sourceThread)
        return false;
    // One attempt at a time: one still under way is this one.
    if (!m_sourceThread->isReopening())
        m_sourceThread->reopen();
    return true;
}

void Form1::reopened(bool open)
{
    if (open && m_lost && !m_failed) {
        m_lost = false;
        m_reconnect->stop();
        std::fprintf(stderr, "tunemark: %s is back: following the radio again\n",
                     qPrintable(m_source->place()));
        // Grey until the radio answers through it.
        m_ticksWithoutAnswer = kSilentTicks;
        setNoAnswer(silenceText());
        Timer1->start();
    }
    emit reconnectTried(open);
}

void Form1::showFrequency(double frequencyMHz)
{
    const QString text = readoutText(frequencyMHz, locale().decimalPoint().front());
    // A frequency the operator is typing stays until Enter (serving.h).
    if (Text1->text() == text || Text1->isModified())
        return;
    // A reading selected whole, ready to be typed over, stays selected.
    const bool whole = Text1->hasFocus() && !Text1->text().isEmpty() && Text1->selectedText() == Text1->text();
    Text1->setText(text);
    fitReadout();
    if (whole)
        Text1->selectAll();
}

void Form1::setNoAnswer(const QString &text)
{
    m_statusLine->setNoAnswer(text);
}

void Form1::setPrivilegeNote(const QString &text, bool warning)
{
    m_statusLine->setPrivilegeNote(text, warning);
}

void Form1::setNotice(const QString &text)
{
    m_statusLine->setNotice(text);
}

QString Form1::statusText() const
{
    return m_statusLine->text();
}

void Form1::fitReadout()
{
    // A text longer than the box (more than five decimals, or 100 MHz and
    // up) would scroll so that its end shows: "4.250005" for 14.250005 is a
    // wrong reading. Shrink the font until the whole text fits instead; the
    // normal five-decimal text keeps the full size.
    QFont font = ScaledChildren::scaled(dialFont(DialFont::Readout), Frame1->scale());
    QStyleOptionFrame panel;
    panel.initFrom(Text1);
    QStyle *style = Text1->style();
    panel.lineWidth =
        Text1->hasFrame() ? style->pixelMetric(QStyle::PM_DefaultFrameWidth, &panel, Text1) : 0;
    const QRect contents = style->subElementRect(QStyle::SE_LineEditContents, &panel, Text1)
                               .marginsRemoved(Text1->textMargins());
    // The line edit keeps this much room on either side, and one pixel for the cursor.
    constexpr int kLineEditMarginPx = 2;
    const qreal room = contents.width() - 2 * kLineEditMarginPx - 1;
    while (font.pixelSize() > kSmallestReadoutPx
           && QFontMetricsF(font).horizontalAdvance(Text1->text()) > room)
        font.setPixelSize(font.pixelSize() - 1);
    Text1->setFont(font);
    // Should even the smallest size not hold it, show the start: the MHz first.
    Text1->setCursorPosition(0);
}

void Form1::fail(const QString &message)
{
    if (m_failed)
        return;
    m_failed = true;
    // Stop first: a device that hung up would otherwise keep the event loop
    // busy while the message waits for the operator.
    shutdown();
    std::fprintf(stderr, "tunemark: %s\n", qPrintable(message));
    m_presentError(message);
    hide();
    emit fatalError(1);
}

void Form1::shutdown()
{
    Timer1->stop();
    m_reconnect->stop();
    // Closes the source on its thread, after a poll still out.
    if (m_sourceThread)
        m_sourceThread->stop();
    else if (m_source && m_source->isOpen())
        m_source->close();
}

void Form1::closeEvent(QCloseEvent *event)
{
    shutdown();
    event->accept();
}
