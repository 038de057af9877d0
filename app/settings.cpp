#include "settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTemporaryFile>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

const QString Settings::kLicenceKey = QStringLiteral("licence/class");
const QString Settings::kPlanKey = QStringLiteral("licence/plan");
const QString Settings::kServeKey = QStringLiteral("serve/address");
const QString Settings::kTuningKey = QStringLiteral("serve/tuning");
const QString Settings::kClusterKey = QStringLiteral("spots/cluster");
const QString Settings::kCallKey = QStringLiteral("spots/call");
const QString Settings::kSpotMinutesKey = QStringLiteral("spots/minutes");
const QString Settings::kWsjtxKey = QStringLiteral("wsjtx/address");
const QString Settings::kColourBlindKey = QStringLiteral("dial/colourBlind");
const QString Settings::kWindowSizeKey = QStringLiteral("window/size");
const QString Settings::kMaximisedKey = QStringLiteral("window/maximised");

namespace {
QString tr(const char *text)
{
    return QCoreApplication::translate("Tunemark", text);
}

// Where QSettings keeps the program's settings, found without reading them:
// constructing a QSettings reads the whole file. On Unix it is the INI file
// below the generic configuration folder; elsewhere (the Windows registry)
// QSettings can say so itself, at no cost.
QString settingsPlace()
{
#ifdef Q_OS_UNIX
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QCoreApplication::organizationName() + u'/' + QCoreApplication::applicationName()
                  + QStringLiteral(".conf"));
#else
    return QSettings().fileName();
#endif
}


// Whether the file's permissions let this process read it, as the system
// decides when it opens the file: by the effective user, which QFileInfo's
// isReadable() does not ask for.
bool readableForUs(const QString &path)
{
#ifdef Q_OS_UNIX
    return ::faccessat(AT_FDCWD, QFile::encodeName(path).constData(), R_OK, AT_EACCESS) == 0;
#else
    return QFileInfo(path).isReadable();
#endif
}

// The byte-order mark a Windows editor puts before UTF-8 text.
constexpr char kUtf8Bom[] = "\xEF\xBB\xBF";

// Why the file at PATH cannot be taken as the program's settings, with the
// fix; empty when it can, or when there is none (a first run). What is not
// taken is not written either: QSettings would write what it made of it over
// it, and the operator's choices in it would be lost.
QString whyNotSettings(const QString &path)
{
    const auto notRead = [&path](const QString &why, const QString &fix) {
        return tr("The settings file is not read: %1 %2.\n\nTunemark starts as on its first run, and "
                  "nothing you choose now is remembered: the file is left as it is.\n\n%3")
            .arg(path, why, fix);
    };
    const QString moveAway = tr("Move it away or delete it to have your choices remembered again.");
    const QFileInfo file(path);
#ifdef Q_OS_UNIX
    // A link that leads round in a circle: QSettings finds nothing behind it
    // and then writes a plain file in the link's place. A link to a file not
    // there yet is no fault: QSettings writes the file it names.
    struct stat target {};
    if (file.isSymLink() && ::stat(QFile::encodeName(path).constData(), &target) != 0 && errno == ELOOP)
        return notRead(tr("is a symbolic link that leads round in a loop, to no file"), moveAway);
#endif
    if (!file.exists())
        return {};
    if (!file.isFile())
        return notRead(tr("is not a regular file"), moveAway);
    // Reading a huge one would hold the window back for seconds.
    const QString tooLarge = tr("is %1 bytes, more than the %2 bytes (1 MiB) Tunemark reads; its settings "
                                "are a few lines");
    if (file.size() > Settings::kMaxBytes)
        return notRead(tooLarge.arg(file.size()).arg(Settings::kMaxBytes), moveAway);

    QFile input(path);
    const QString mendOrMove = tr("Give yourself leave to read and write it (chmod u+rw \"%1\"), or move it "
                                  "away, then start Tunemark again.").arg(path);
    if (!input.open(QIODevice::ReadOnly))
        return notRead(readableForUs(path) ? tr("cannot be opened (%1)").arg(input.errorString())
                                           : tr("is not readable for you"),
                       mendOrMove);
    QByteArray text = input.read(Settings::kMaxBytes + 1);
    if (input.error() != QFileDevice::NoError)
        return notRead(tr("cannot be read (%1)").arg(input.errorString()), mendOrMove);
    if (text.size() > Settings::kMaxBytes)  // it grew since it was looked at
        return notRead(tooLarge.arg(text.size()).arg(Settings::kMaxBytes), moveAway);

    const QString mend = tr("Mend it (it is a text file of [section] and key=value lines, in UTF-8) or move "
                            "it away, then start Tunemark again.");
    const bool bom = text.startsWith(kUtf8Bom);
    if (bom)
        text.remove(0, 3);
    // A NUL or a byte that is not UTF-8 would come back from QSettings as
    // something else, or not at all.
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString decoded = utf8.decode(text);  // decoding happens here, in the conversion
    if (text.contains('\0') || utf8.hasError())
        return notRead(tr("holds bytes that are not text (binary data, or text in another encoding than UTF-8)"),
                       mend);
    // Qt's own reading decides, since it is Qt's reading that the program
    // gets and Qt's writing that would follow. Qt 6 reads a file with a
    // byte-order mark whole but reports a format error for the mark alone,
    // so what it judges is the text after the mark. Line ends, LF or CR LF,
    // are Qt's business.
    QTemporaryFile copy;
    QString judged = path;
    if (copy.open() && copy.write(text) == text.size() && copy.flush())
        judged = copy.fileName();
    else if (bom)
        return {};  // no place to judge it: read it as Qt reads it
    QSettings reading(judged, QSettings::IniFormat);
    (void)reading.allKeys();  // a section's lines are read when first needed
    if (reading.status() == QSettings::FormatError)
        return notRead(tr("does not read as settings: it has lines that are neither a [section] nor a "
                          "key=value"),
                       mend);
    return {};
}
} // namespace

Settings::Settings() : m_place(settingsPlace()), m_notRead(whyNotSettings(m_place)) {}

QString Settings::licence() const
{
    if (!m_notRead.isEmpty())
        return QStringLiteral("none");
    return QSettings().value(kLicenceKey, QStringLiteral("none")).toString();
}

QString Settings::planFile() const
{
    if (!m_notRead.isEmpty())
        return {};
    return QSettings().value(kPlanKey).toString();
}

bool Settings::colourBlind() const
{
    return m_notRead.isEmpty() && QSettings().value(kColourBlindKey, false).toBool();
}

// The size as "WIDTHxHEIGHT", as a person reading the file would write it.
WindowSize Settings::windowSize() const
{
    if (!m_notRead.isEmpty())
        return {};
    const QSettings settings;
    const QStringList parts = settings.value(kWindowSizeKey).toString().split(u'x');
    if (parts.size() != 2)
        return {};
    const QSize size(parts[0].toInt(), parts[1].toInt());
    return {size.isValid() && !size.isEmpty() ? size : QSize(), settings.value(kMaximisedKey, false).toBool()};
}

QString Settings::rememberColourBlind(bool on)
{
    return keep(kColourBlindKey, on ? QStringLiteral("true") : QStringLiteral("false"));
}

QString Settings::rememberWindowSize(const WindowSize &window)
{
    const QString problem = keep(kWindowSizeKey, QStringLiteral("%1x%2").arg(window.size.width()).arg(window.size.height()));
    return problem.isEmpty() ? keep(kMaximisedKey, window.maximised ? QStringLiteral("true") : QStringLiteral("false"))
                             : problem;
}

QString Settings::rememberLicence(const QString &choice)
{
    return keep(kLicenceKey, choice);
}

QString Settings::rememberPlanFile(const QString &path)
{
    return keep(kPlanKey, path);
}

QString Settings::keep(const QString &key, const QString &value)
{
    const QString fix = tr("Make the folder and the file writable for you, or set "
                           "XDG_CONFIG_HOME to a folder you may write.");
    if (!m_notRead.isEmpty())
        return tr("Your choice cannot be remembered: the settings file %1 was not read, and is "
                  "not written either.\n\nTunemark goes on with what you chose, for this run only.")
            .arg(m_place);
    QSettings settings;
    if (value.isEmpty())
        settings.remove(key);
    else
        settings.setValue(key, value);
    settings.sync();
    // An access error is a file that could not be written; isWritable()
    // catches a folder that could not be made, where QSettings says nothing.
    // A format error is the reading's, not the writing's: the file was read
    // as settings at start, and Qt reports one for a byte-order mark alone.
    if (settings.status() != QSettings::AccessError && settings.isWritable())
        return {};
    return tr("Your choice cannot be remembered: Tunemark cannot write %1.\n\n%2. Tunemark goes on "
              "with what you chose, for this run only.\n\n%3")
        .arg(settings.fileName(), whyNotWritable(), fix);
}

// Why the settings file cannot be written, from what the file system says of
// it and of the folders above it.
QString Settings::whyNotWritable() const
{
    QFileInfo file(m_place);
    if (file.exists())
        return file.isWritable() ? tr("The system refused it") : tr("The file is read-only for you");
    // The nearest of the folders above it that is there.
    QString path = file.absolutePath();
    while (!QFileInfo::exists(path) && QFileInfo(path).absolutePath() != path)
        path = QFileInfo(path).absolutePath();
    const QFileInfo above(path);
    if (!above.isDir())
        return tr("%1 is a file, not a folder").arg(path);
    if (!above.isWritable())
        return tr("The folder %1 is read-only for you").arg(path);
    return tr("The system refused it");
}

QString Settings::serving() const
{
    if (!m_notRead.isEmpty())
        return {};
    return QSettings().value(kServeKey).toString();
}

bool Settings::tuning() const
{
    if (!m_notRead.isEmpty())
        return false;
    return QSettings().value(kTuningKey, false).toBool();
}

QString Settings::rememberServing(const QString &address)
{
    return keep(kServeKey, address);
}

QString Settings::rememberTuning(bool allowed)
{
    return keep(kTuningKey, allowed ? QStringLiteral("true") : QStringLiteral("false"));
}

QString Settings::cluster() const
{
    return m_notRead.isEmpty() ? QSettings().value(kClusterKey).toString() : QString();
}

QString Settings::call() const
{
    return m_notRead.isEmpty() ? QSettings().value(kCallKey).toString() : QString();
}

int Settings::spotMinutes() const
{
    return m_notRead.isEmpty() ? QSettings().value(kSpotMinutesKey, 0).toInt() : 0;
}

QString Settings::rememberCluster(const QString &address)
{
    return keep(kClusterKey, address);
}

QString Settings::rememberCall(const QString &call)
{
    return keep(kCallKey, call);
}

QString Settings::rememberSpotMinutes(int minutes)
{
    return keep(kSpotMinutesKey, QString::number(minutes));
}

QString Settings::wsjtx() const
{
    return m_notRead.isEmpty() ? QSettings().value(kWsjtxKey).toString() : QString();
}

QString Settings::rememberWsjtx(const QString &address)
{
    return keep(kWsjtxKey, address);
}

QSize windowSizeWithin(const QSize &remembered, const QSize &minimum, const QSize &available)
{
    return remembered.boundedTo(available).expandedTo(minimum);
}
