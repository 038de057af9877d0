/*
 * Loads licence plans and answers questions about them. The built-in plans come from Qt resources
 * and are read once, on first use. A user's plan file is checked for its kind and size before its
 * bytes go to readPlan. plansWith merges that file's plan into the built-in list by country.
 * findClass then turns a typed class choice into indices into that merged list, so its plan index
 * only means something against the same vector.
 */
#include "plan.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>
#include <cmath>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// Each message goes through the Tunemark translation context, so the strings here can be
// translated like the rest of the program's.
QString tr(const char *text)
{
    return QCoreApplication::translate("Tunemark", text);
}

#ifdef Q_OS_UNIX
// What a path names that is not a regular file, as a message says it.
QString kindOfNonFile(mode_t mode)
{
    // Only called for a mode that S_ISREG refused, so the last return covers any kind that none of
    // these tests names.
    if (S_ISDIR(mode))
        return tr("a folder");
    if (S_ISFIFO(mode))
        return tr("a named pipe (FIFO)");
    if (S_ISSOCK(mode))
        return tr("a socket");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return tr("a device");
    return tr("a special file");
}
#endif

// A built-in plan that is missing or cannot be opened ends the program through qFatal. One that
// fails its checks throws PlanError out of readPlan.
LicencePlan builtInPlan(const QString &resource)
{
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("The built-in licence plan %s is missing", qPrintable(resource));
    return readPlan(file.readAll(), resource);
}

} // namespace

QString planCitation(const LicencePlan &plan)
{
    // Without a source there is nothing to cite, and without a valid date the source stands alone.
    // With both, the text reads "source as in force on d MMM yyyy".
    if (plan.source.isEmpty() || !plan.inForceFrom.isValid())
        return plan.source;
    // Written out in English month names whatever the system's locale, as
    // the rest of the program's text is.
    return tr("%1 as in force on %2")
        .arg(plan.source, QLocale::c().toString(plan.inForceFrom, QStringLiteral("d MMM yyyy")));
}

// Rounded to the nearest Hz, not truncated. In binary floating point, 3.525 times 1000000 may come
// out a hair under 3525000, and llround still gives 3525000, so range ends written alike compare
// equal.
qint64 hzFromMHz(double mhz)
{
    return std::llround(mhz * double(kHzPerMHz));
}

// Searches in plan order. The reader refuses duplicate ids, so the first match is the only one.
int LicencePlan::classIndex(QStringView id) const
{
    for (size_t i = 0; i < classes.size(); ++i) {
        if (classes[i].id == id)
            return int(i);
    }
    return -1;
}

// Compares the whole set, so an entry for general and extra together does not serve extra alone.
const PlanLegendEntry *LicencePlan::legendFor(ClassSet set) const
{
    for (const PlanLegendEntry &entry : legend) {
        if (entry.classes == set)
            return &entry;
    }
    return nullptr;
}

LicencePlan readPlanFile(const QString &path)
{
    const QString mend = tr("Mend the file, or start Tunemark with --plan naming another, or "
                            "with --plan none to do without a plan file.");
    // Every fault here carries the path and the advice on how to go on.
    const auto cannotRead = [&](const QString &why) {
        return PlanError(tr("The licence plan %1 cannot be read: %2.\n\n%3").arg(path, why, mend));
    };
    QFile file;
#ifdef Q_OS_UNIX
    // What the path names is looked at before it is opened: opening a named
    // pipe with no writer, or some devices, waits for ever. Opened without
    // waiting, and looked at again through the descriptor, in case the path
    // was changed in between.
    const QByteArray name = QFile::encodeName(path);
    struct stat info{};
    // stat follows symbolic links, so a link to a regular file passes.
    if (::stat(name.constData(), &info) != 0)
        throw cannotRead(qt_error_string(errno));
    if (!S_ISREG(info.st_mode))
        throw cannotRead(tr("it is %1, not a regular file").arg(kindOfNonFile(info.st_mode)));
    // O_NONBLOCK keeps open from waiting if a FIFO was put at the path after the stat. O_CLOEXEC
    // keeps the descriptor out of any child process.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        throw cannotRead(qt_error_string(errno));
    // fstat looks at the very file that was opened, so a swap between stat and open is still
    // caught.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        throw cannotRead(tr("it is %1, not a regular file").arg(kindOfNonFile(info.st_mode)));
    }
    // Once open succeeds, QFile owns the descriptor and closes it. Until then it is this code's to
    // close.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw cannotRead(file.errorString());
    }
#else
    file.setFileName(path);
    if (const QFileInfo info(path); info.exists() && !info.isFile())
        throw cannotRead(info.isDir() ? tr("it is a folder, not a regular file") : tr("it is a special file, not a regular file"));
    if (!file.open(QIODevice::ReadOnly))
        throw cannotRead(file.errorString());
#endif
    // The size first, and then no more than that is read: a file that grows
    // is not read whole either.
    const qint64 limit = kMaxPlanFileBytes;
    // With the limit of 10485760 bytes, a file reporting that size or more is not read at all.
    // Otherwise read takes at most limit bytes, so a file that grew past the limit since size()
    // was taken returns exactly limit bytes and fails the second test.
    QByteArray json = file.size() >= limit ? QByteArray() : file.read(limit);
    if (file.size() >= limit || (json.size() >= limit))
        throw PlanError(tr("The licence plan %1 is %2 MB or more: a plan is a few kilobytes, and "
                           "Tunemark reads none of %2 MB or more.\n\n%3")
                            .arg(path, QString::number(limit / (1024 * 1024)), mend));
    // A fault from readPlan already names the line and column. It is wrapped here with the path
    // and the advice.
    try {
        return readPlan(json, path);
    } catch (const PlanError &error) {
        throw PlanError(tr("The licence plan %1 cannot be used.\n\n%2\n\n%3").arg(path, error.message(), mend));
    }
}

const std::vector<LicencePlan> &builtInPlans()
{
    // A function-local static: it is built on the first call, once even if threads race, and held
    // until exit. The US plan stays first because usPlan takes front().
    static const std::vector<LicencePlan> plans{
        builtInPlan(QStringLiteral(":/plans/us.json")),
        builtInPlan(QStringLiteral(":/plans/de.json")),
    };
    return plans;
}

const LicencePlan &usPlan()
{
    return builtInPlans().front();
}

std::vector<LicencePlan> plansWith(const std::optional<LicencePlan> &filePlan)
{
    // A copy, so the built-in list is never altered by a file's plan.
    std::vector<LicencePlan> plans = builtInPlans();
    if (filePlan) {
        // Matched by country code alone. A file plan for "us" takes the built-in US plan's place
        // at index 0 and keeps every other plan's index, while a new country is appended last.
        const auto same = std::find_if(plans.begin(), plans.end(),
                                       [&](const LicencePlan &p) { return p.country == filePlan->country; });
        if (same != plans.end())
            *same = *filePlan;
        else
            plans.push_back(*filePlan);
    }
    return plans;
}

std::optional<ClassChoice> findClass(const std::vector<LicencePlan> &plans, const QString &choice)
{
    // Case and surrounding spaces are ignored: " DE:E " becomes "de:e", that is plan "de" and
    // class "e". "general" has no colon and is looked up in the "us" plan.
    const QString text = choice.trimmed().toLower();
    if (text == u"none")
        return ClassChoice{};
    const qsizetype colon = text.indexOf(u':');
    const QString country = colon < 0 ? QStringLiteral("us") : text.left(colon);
    const QString id = colon < 0 ? text : text.mid(colon + 1);
    // The first plan of that country that holds the id wins. The result indexes this very vector,
    // so it must be used against the same plans.
    for (size_t p = 0; p < plans.size(); ++p) {
        if (plans[p].country != country)
            continue;
        const int index = plans[p].classIndex(id);
        if (index >= 0)
            return ClassChoice{int(p), index};
    }
    return std::nullopt;
}
