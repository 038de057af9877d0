#pragma once

#include <QSize>
#include <QString>

// The program's remembered choices: the operator's licence class, as
// Form1::setLicenceClass takes it ("us:general", or "none" when nothing is
// kept), the plan file it may come from (an absolute path, or empty), the
// dial's colour-blind friendly colours, and the window's size.
// QSettings under the program's organisation and application name: on Linux
// ~/.config/Tunemark/Tunemark.conf, below $XDG_CONFIG_HOME when set.
//
// A choice that cannot be kept is never dropped in silence: every write is
// checked, and says why it failed, naming the file and the fix.
// The main window's size (its size when not maximised) and whether it was
// maximised.
struct WindowSize
{
    QSize size;  // invalid when nothing is kept
    bool maximised = false;
};

// The size the window opens at, from the remembered one: kept within the
// AVAILABLE part of the screen it opens on (a size remembered on a larger
// screen, or edited by hand, must not open a window past the screen's
// edges), and never below the window's MINIMUM, which wins on a screen too
// small for it.
QSize windowSizeWithin(const QSize &remembered, const QSize &minimum, const QSize &available);

class Settings
{
public:
    // Looks at the settings file before anything reads it. One that cannot
    // be taken as settings is neither read nor written in this run, so that
    // nothing in it is lost, and notRead() says why and what to do; the
    // program then starts as on its first run. Not taken: a file larger than
    // kMaxBytes (its reading would hold the window back), one that is no
    // regular file or a symbolic link in a loop, one that cannot be opened
    // or read, and one that does not read as settings (bytes that are not
    // UTF-8 text, lines Qt's reader does not take). A UTF-8 byte-order mark
    // and CR LF line ends are taken: Qt reads such a file whole.
    Settings();

    static constexpr qint64 kMaxBytes = 1024 * 1024;  // bytes: 1 MiB is read, a byte more is not

    // The settings file, as messages name it.
    QString place() const { return m_place; }
    // Why the file was set aside unread, with the fix; empty when it was read.
    QString notRead() const { return m_notRead; }

    QString licence() const;   // "none" when nothing is kept
    QString planFile() const;  // empty when nothing is kept
    bool colourBlind() const;  // false when nothing is kept
    WindowSize windowSize() const;

    // Keeps a choice for the next start. Returns an empty string when it is
    // kept, or, when it cannot be, why not: the file, the reason and the fix.
    QString rememberLicence(const QString &choice);
    QString rememberPlanFile(const QString &path);  // empty: forget it
    QString rememberColourBlind(bool on);
    QString rememberWindowSize(const WindowSize &window);

    // Sharing the radio with other programs: the [ADDRESS:]PORT served on
    // (empty when not serving), and whether they may tune it.
    QString serving() const;
    bool tuning() const;
    QString rememberServing(const QString &address);  // empty: not serving
    QString rememberTuning(bool allowed);

    // Spots from a DX-cluster node: its HOST:PORT as typed (empty when
    // none), the call it is logged in with (empty when none), and the
    // minutes a spot stays on the dial (0 when nothing is kept). As kept:
    // the caller checks them, since a hand-edited file may hold anything.
    QString cluster() const;
    QString call() const;
    int spotMinutes() const;
    QString rememberCluster(const QString &address);  // empty: forget the node
    QString rememberCall(const QString &call);        // empty: forget the call
    QString rememberSpotMinutes(int minutes);

    // WSJT-X's UDP messages: the [ADDRESS:]PORT listened on (empty when not
    // listened for), as kept: the caller checks it.
    QString wsjtx() const;
    QString rememberWsjtx(const QString &address);  // empty: not listened for

    // The keys, as messages name them.
    static const QString kLicenceKey;
    static const QString kPlanKey;
    static const QString kServeKey;
    static const QString kTuningKey;
    static const QString kClusterKey;
    static const QString kCallKey;
    static const QString kSpotMinutesKey;
    static const QString kWsjtxKey;
    static const QString kColourBlindKey;
    static const QString kWindowSizeKey;
    static const QString kMaximisedKey;

private:
    QString keep(const QString &key, const QString &value);
    QString whyNotWritable() const;

    QString m_place;
    QString m_notRead;
};
