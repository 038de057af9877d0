#pragma once

#include "dial.h"
#include "scaledchildren.h"
#include "dialface.h"
#include "markers.h"
#include "plan.h"
#include "portentry.h"
#include "radiostatus.h"
#include "seriallink.h"
#include "sourcethread.h"
#include "spotstore.h"
#include "spottags.h"
#include "statussource.h"

#include <QHash>
#include <QTime>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class ClusterClient;
class WsjtxListener;
struct Transmission;
struct WsjtxAddress;
struct ClusterAddress;
class Announcer;
class DialMenu;
class DialWidget;
class Dialog;
class Serving;
class StatusLine;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

// "Transceiver Tunemark": the main window. It owns the source of the radio's
// status (a serial port or a rigctld), the timer, the dial and the memory of
// where the operator was, for the program's whole life. Start-up, the 100 ms
// tick, the buttons and shutdown run on the window thread; the source is
// read on a thread of its own (SourceThread), so that nothing here waits for
// the radio.
class Form1 final : public QWidget
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kTickInterval{100};
    // Ticks without an answer before the window says the radio is not heard:
    // one second. A single lost or late answer is no news to the operator.
    static constexpr int kSilentTicks = 10;
    // How often a lost port or daemon is opened again.
    static constexpr std::chrono::milliseconds kReconnectInterval{1000};

    // The port comes from the caller so that tests can hand in a scripted one.
    explicit Form1(std::unique_ptr<SerialLink> link, QWidget *parent = nullptr);
    ~Form1() override;

    // Start-up, before the window is first shown: asks for the port (unless
    // one is given, from the command line), opens it, enables the timer, shows
    // the backlight, places the frame, resets the memory markers and lays out
    // the dial. The port text picks the source of the radio's status: a number
    // or a device name is a serial port, HOST:PORT a rigctld. Returns false
    // when the source could not be opened; the operator has then been told why.
    // Also false, with nothing opened and nothing said, when the operator
    // cancelled the port dialog: startCancelled() then says so.
    bool start(const std::optional<QString> &port = std::nullopt);
    bool startCancelled() const { return m_startCancelled; }

    // One tick: ask the source's thread for a poll (with the tuning due, if
    // any) and return at once; a tick whose poll is still out does nothing.
    // The poll's result, when it comes, moves the display in the tick's
    // order (showPoll), and tickShown() follows.
    // Before the first answer, and once kSilentTicks ticks have passed without
    // one, the status line says so ("No answer from the radio since 21:04:17").
    // A port or daemon that goes away is waited for (see tryReconnect).
    // True when a poll was asked for.
    bool tick();
    // The finished poll: the tunings' codes, then the readout, pointer, notes
    // and markers from the status, and what the server tells its clients.
    void showPoll(const PollResult &result);

    // While the port or daemon is lost: one attempt to open it again, on the
    // source's thread, as its timer makes about once a second. Back, the
    // ticks go on. True when an attempt was started or is under way;
    // reconnectTried() says how it went.
    bool tryReconnect();
    bool isWaitingForSource() const { return m_lost; }

    // How an error is put to the operator; a message box unless replaced.
    void setErrorPresenter(std::function<void(const QString &)> presenter);

    void showFrequency(double frequencyMHz);

    // The window's one status line, and the readout's look with it
    // (statusline.h): "No answer ...", a privilege note or warning ("Outside
    // ..." turns the readout's box the warning colour), a notice about the
    // settings.
    void setNoAnswer(const QString &text);
    void setPrivilegeNote(const QString &text, bool warning);
    void setNotice(const QString &text);
    QString statusText() const;

    // The licence plans to choose a class from (the built-in ones unless
    // told), listed by country in the dial's menu.
    void setPlans(std::vector<LicencePlan> plans);
    // The operator's licence class: "de:e" (a plan's country and class id; a
    // bare class is the US one) or "none", the first start's choice, with
    // which the dial looks as it always has. The dial shows the chosen class's
    // plan: its segments, legend and notes. The dial's menu offers the same;
    // a choice no plan has is none.
    void setLicenceClass(const QString &choice);
    QString licenceClass() const;

    // Sharing the radio with other programs, and tuning it (serving.h).
    Serving &serving() const { return *m_serving; }
    // "Colour-blind friendly colours" on the dial's menu: the segments, the
    // legend, the markers and the pointer in the palette of palette.h; off,
    // the face is exactly its own. Remembered by main through colourBlindChosen.
    void setColourBlindColours(bool on);
    bool colourBlindColours() const { return m_dial.colourBlind; }

    // What a screen reader is told as it happens (screenreader.h).
    const Announcer &announcer() const { return *m_announcer; }
    const DialFace &dial() const { return m_dial.face; }
    // Spots from a DX-cluster node on the dial (spotsview.h), logged in as
    // call; nothing: no node, and the dial is exactly its face. Spots older
    // than minutes are removed; they fade before.
    void setCluster(const std::optional<ClusterAddress> &address, const QString &call);
    void setSpotMinutes(int minutes);
    int spotMinutes() const { return m_spotMinutes; }
    // "Spots from a DX cluster..." on the dial's menu: a dialog for the node
    // and the call, open beside the window while the ticks go on; "OK" sets
    // the node (setCluster) and emits clusterChosen.
    void askForCluster();
    // The node's client, made by the first setCluster with a node; nullptr before.
    ClusterClient *cluster() const { return m_cluster; }
    // Lays the spots' tags out again from the store, the class and the
    // pointer, and tells a screen reader the spots on the pointer's band
    // when their words changed.
    void showSpots();
    // What a click on a tag does: tunes the radio to its first station
    // through the serving's tuning path when tuning is allowed, else says how.
    void spotTagClicked(int tag);
    QString spotLineText() const;
    const MarkerMemory &markerMemory() const { return m_markers; }
    // WSJT-X's messages, listened for at address (nothing: not listened for).
    // While a WSJT-X's dial agrees with the radio's, its transmitted tones
    // are what the warning judges (transmission.h). False, with why in
    // *problem, when the port cannot be had; nothing is listened for then.
    bool setWsjtx(const std::optional<WsjtxAddress> &address, QString *problem);
    WsjtxListener *wsjtx() const { return m_wsjtx; }
    // "WSJT-X's messages..." on the dial's menu: a dialog for the UDP
    // Server's address, open beside the window while the ticks go on; "OK"
    // listens there (setWsjtx; an address that cannot be had is said in the
    // dialog, and the one before is listened on again) and emits wsjtxChosen.
    void askForWsjtx();
    // The stations WSJT-X decoded, as marks on the dial and in its
    // description ("Decodes: K1ABC -10 dB at 14.0752 MHz, ..."), laid out
    // again from the listener; a beat calls it while WSJT-X is listened for.
    void showDecodes();

signals:
    // The source failed while the program ran in a way that waiting cannot
    // mend (something that does not talk as rigctld does): the operator has
    // been told, the timer is stopped and the port closed; the program ends
    // with this code. A port or daemon that goes away is waited for instead.
    void fatalError(int exitCode);
    // The operator chose a licence class from the dial's menu.
    void licenceClassChosen(const QString &choice);
    void colourBlindChosen(bool on);
    // The operator chose a node and a call in the dialog (address empty: no node).
    void clusterChosen(const QString &address, const QString &call);
    // The operator chose where WSJT-X is listened for in the dialog
    // ("127.0.0.1:2237"; empty: not listened for).
    void wsjtxChosen(const QString &address);
    // A poll's result has been shown (or found empty): one a tick.
    void tickShown();
    // An attempt to reopen a lost source has ended.
    void reconnectTried(bool back);

protected:
    void closeEvent(QCloseEvent *event) override;
    // The dial grows with the window, keeping its proportions (scaledchildren.h).
    void resizeEvent(QResizeEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void fail(const QString &message);
    void sourceFailed(const SourceError &error);
    void heard();
    void notHeard();
    QString silenceText() const;
    void lose(const SourceError &error);
    void reopened(bool open);
    void shutdown();
    QString deviceFor(const PortEntry &entry, QString *problem) const;
    std::unique_ptr<StatusSource> sourceFor(const PortEntry &entry, QString *problem);
    void fitReadout();
    void showPrivilegeVerdict();
    // Where the radio transmits, when elsewhere than where it listens: the
    // second pointer, "TX 14.160.00" by the readout and the description's words.
    void showTransmission(const std::optional<Transmission> &transmission);
    // The dial's accessible description, from what it shows now.
    void describeTheDial();
    // The spots' tags and words, laid out again; showSpots() also says them.
    void placeSpots();
    // Where a spot's or a decode's tag may not go, in twips: the pointer, the
    // readout and its captions, and the band-plan notes shown.
    std::vector<QRectF> tagKeepOut() const;
    const LicencePlan &shownPlan() const;

    std::unique_ptr<SerialLink> m_link;
    std::unique_ptr<StatusSource> m_source;  // uses m_link when it is a serial port
    // Reads m_source; goes before it and the link.
    std::unique_ptr<SourceThread> m_sourceThread;
    // Shared with Frame1, a child widget that Qt deletes only after these
    // members are gone: the dial must not go before the frame that paints it.
    std::shared_ptr<Dial> m_dialData;
    Dial &m_dial;
    MarkerMemory m_markers;
    std::function<void(const QString &)> m_presentError;
    bool m_failed = false;
    std::vector<LicencePlan> m_plans;
    int m_planIndex = 0;    // the plan the dial shows: the chosen class's, or the US plan
    int m_classIndex = -1;  // the plan's class, or -1 for none
    std::optional<RadioStatus> m_lastStatus;
    ClusterClient *m_cluster = nullptr;
    WsjtxListener *m_wsjtx = nullptr;
    std::optional<QString> m_wsjtxAddress;  // where m_wsjtx listens, as WsjtxAddress::text() gives it
    QTimer *m_decodeBeat = nullptr;
    QString m_decodesWords;                  // "Decodes: ...", for the dial's description
    // "TX 14.160.00" by the readout while the radio transmits elsewhere; made when first needed.
    QLabel *m_txReadout = nullptr;
    QString m_transmitWords;                 // "Listening on ..., transmitting on ...", for the description
    QTimer *m_spotAgeing = nullptr;
    QLabel *m_spotLine = nullptr;
    int m_spotMinutes = 10;
    QString m_clusterCall;                   // the call last given, also with no node
    // Copies, since the store moves a station that is spotted again; the tags' ids index these.
    std::vector<Spot> m_shownSpots;
    QString m_spotsWords;                    // "Spots on 20 m: ...", for the dial's description
    float m_spotsPointerX = -1;              // the pointer's x the tags were laid out for
    // The tags' inputs (each spot judged, its words made) as last gathered
    // from the store: a pointer that moves lays the same tags out again.
    std::vector<SpotTagInput> m_spotInputs;
    qint64 m_spotsGatheredMs = 0;
    quint64 m_spotsGeneration = 0;
    bool m_spotInputsStale = true;           // the class, the plan or the beat asks for them afresh
    QHash<QString, qreal> m_spotTagWidths;   // a tag's text, measured once, in twips
    QString m_spotSaid;                      // a passing word about a click
    // Silence: the timer's ticks since the last answer, and when it came
    // (null before the first).
    int m_ticksWithoutAnswer = 0;
    QTime m_lastAnswer;
    bool m_lost = false;  // the port or daemon went away; m_reconnect runs
    bool m_startCancelled = false;

    DialWidget *Frame1 = nullptr;
    QLineEdit *Text1 = nullptr;
    QLabel *Label59 = nullptr;
    QLabel *lblMode = nullptr;
    std::unique_ptr<StatusLine> m_statusLine;
    Announcer *m_announcer = nullptr;
    DialMenu *m_dialMenu = nullptr;
    ScaledChildren m_scaled;
    QPushButton *Command1 = nullptr;
    QPushButton *Command2 = nullptr;
    QTimer *Timer1 = nullptr;
    QTimer *m_reconnect = nullptr;
    Serving *m_serving = nullptr;
};
