// Reading a licence plan from JSON and checking it, with the line and column
// of every fault.
#include "jsontext.h"
#include "plan.h"
#include "planlimits.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <array>
#include <set>
#include <vector>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("Tunemark", text);
}

// Holds the document's bytes and the name used in messages while one read() turns them into a
// LicencePlan. Every check goes through fail or failAtOffset, which throw PlanError with a line
// and column, so read() either returns a fully checked plan or throws at the first fault. The
// parts are read in a fixed order: classes, then privileges and legend, which look class ids up,
// then notes.
class PlanReader
{
public:
    // m_text is a view of json, so the caller's array must outlive the reader; the temporary in
    // readPlan does.
    PlanReader(const QByteArray &json, const QString &fileName)
        : m_text(json), m_fileName(fileName)
    {
        // Places are counted from after the mark, as an editor counts them.
        if (m_text.startsWith(kByteOrderMark))
            m_text = m_text.sliced(kByteOrderMark.size());
    }

    LicencePlan read()
    {
        QJsonParseError parseError;
        // fromRawData wraps the view's bytes without copying them.
        const QJsonDocument document = QJsonDocument::fromJson(
            QByteArray::fromRawData(m_text.data(), m_text.size()), &parseError);
        const bool wellFormed = parseError.error == QJsonParseError::NoError;
        // A negative result means no raw control character was found inside a string.
        const qsizetype control = controlCharacterInString(m_text);
        // Whichever fault comes first in the text is reported. A raw control character at or
        // before the parse error's offset, or anywhere in an otherwise well-formed document, is
        // named ahead of the parser's own message.
        if (control >= 0 && (wellFormed || control <= parseError.offset))
            failAtOffset(control, tr("a text holds the control character U+%1, which JSON wants "
                                     "written as an escape such as \\n or \\u0000")
                                      .arg(int(uchar(m_text[control])), 4, 16, QLatin1Char('0')));
        if (!wellFormed)
            failAtOffset(parseError.offset, tr("this is not JSON: %1").arg(parseError.errorString()));
        // From here on, fail can find a value's place from its path, as the text is known to
        // parse.
        m_wellFormed = true;
        if (!document.isObject())
            fail(QString(), tr("a plan is a JSON object, { ... }"));
        const QJsonObject top = document.object();

        LicencePlan plan;
        // A required text that is absent fails as missing before the pattern check runs.
        plan.country = text(top, u"country", true);
        static const QRegularExpression countryCode(QStringLiteral("^[a-z]{2,3}$"));
        if (!countryCode.match(plan.country).hasMatch())
            fail(QStringLiteral("country"), tr("\"country\" must be a country code of two or three lower-case letters, such as \"us\" or \"de\""));
        plan.name = text(top, u"name", true);
        if (plan.name.trimmed().isEmpty())
            fail(QStringLiteral("name"), tr("\"name\" must name the country, as the menu is to show it"));
        plan.source = text(top, u"source", false);
        plan.sourceNotes = text(top, u"sourceNotes", false);
        const QString inForce = text(top, u"inForceFrom", false);
        if (!inForce.isEmpty()) {
            // A date as ISO 8601 writes it, and a day that exists.
            static const QRegularExpression isoDate(QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2}$"));
            plan.inForceFrom = QDate::fromString(inForce, Qt::ISODate);
            // The pattern holds the text to exactly four, two and two digits. isValid then refuses
            // a day that does not exist, such as a 30th of February, which the pattern alone would
            // pass.
            if (!isoDate.match(inForce).hasMatch() || !plan.inForceFrom.isValid())
                fail(QStringLiteral("inForceFrom"), tr("\"inForceFrom\" must be the day the plan's texts "
                                                       "stand from, written YYYY-MM-DD, such as 2024-06-24, not \"%1\"")
                                                        .arg(inForce));
        }
        // Order matters. Privileges and legend look class ids up in plan.classes, and the legend's
        // coverage sweep needs every privilege already read.
        readClasses(top, plan);
        readPrivileges(top, plan);
        readLegend(top, plan);
        readNotes(top, plan);
        return plan;
    }

private:
    [[noreturn]] void failAtOffset(qsizetype offset, const QString &what) const
    {
        // lineAndColumn turns the byte offset into the place an editor shows, counted from after
        // any byte-order mark, since the constructor dropped it.
        const auto [line, column] = lineAndColumn(m_text, offset);
        throw PlanError(tr("%1, line %2, column %3: %4")
                            .arg(m_fileName, QString::number(line), QString::number(column), what));
    }
    [[noreturn]] void fail(const QString &path, const QString &what) const
    {
        // path is a slash-joined JSON path such as privileges/3/from. Before the text is known to
        // parse, no path can be looked up, so such a fault points at offset 0.
        failAtOffset(m_wellFormed ? jsonValueOffset(m_text, path) : 0, what);
    }

    QJsonValue member(const QJsonObject &object, QStringView key, const QString &path, bool required) const
    {
        const QJsonValue value = object.value(key);
        // A missing required member is reported at the containing object's path, since the member
        // itself has no place in the text.
        if (required && value.isUndefined())
            fail(path, tr("\"%1\" is missing").arg(key));
        return value;
    }
    static QString join(const QString &path, QStringView key)
    {
        // A top-level key has an empty path and gives just the key; join("classes/2", "id") gives
        // "classes/2/id".
        return path.isEmpty() ? key.toString() : path + u'/' + key.toString();
    }
    QString text(const QJsonObject &object, QStringView key, bool required, const QString &path = {}) const
    {
        const QJsonValue value = member(object, key, path, required);
        // An absent optional text comes back empty, so callers cannot tell it from one written as
        // empty. A present value of another type, such as a number, is refused.
        if (value.isUndefined())
            return {};
        if (!value.isString())
            fail(join(path, key), tr("\"%1\" must be a text in double quotes").arg(key));
        return value.toString();
    }
    QJsonArray array(const QJsonObject &object, QStringView key, bool required) const
    {
        // Only used for top-level members, so the key alone is the path.
        const QJsonValue value = member(object, key, {}, required);
        if (value.isUndefined())
            return {};
        if (!value.isArray())
            fail(key.toString(), tr("\"%1\" must be a list, [ ... ]").arg(key));
        return value.toArray();
    }
    QJsonObject entry(const QJsonArray &list, int i, const QString &path, const QString &what) const
    {
        // i must lie within list. The fault points at the entry itself.
        if (!list[i].isObject())
            fail(path, tr("%1 must be an object, { ... }").arg(what));
        return list[i].toObject();
    }
    qint64 frequency(const QJsonObject &object, QStringView key, const QString &path) const
    {
        const QJsonValue value = member(object, key, path, true);
        const double mhz = value.toDouble();
        // Refuses a non-number, a value that is not finite, a negative value and anything past
        // kMaxPlanMHz, which keeps the Hz from hzFromMHz well inside a qint64.
        if (!value.isDouble() || !std::isfinite(mhz) || mhz < 0 || mhz > kMaxPlanMHz)
            fail(join(path, key), tr("\"%1\" must be a frequency in MHz from 0 to %2, a number such as 3.525")
                                      .arg(key, QString::number(kMaxPlanMHz)));
        return hzFromMHz(mhz);
    }
    quint32 colour(const QJsonObject &object, QStringView key, const QString &path, bool required) const
    {
        const QString value = text(object, key, required, path);
        // An absent optional colour is 0. A required one that is missing was already refused by
        // text, and an empty string then fails the pattern.
        if (value.isEmpty() && !required)
            return 0;
        static const QRegularExpression rgb(QStringLiteral("^#[0-9A-Fa-f]{6}$"));
        if (!rgb.match(value).hasMatch())
            fail(join(path, key), tr("\"%1\" must be a colour written #RRGGBB, such as #00FF00, not \"%2\"").arg(key, value));
        // Drops the # and reads the six digits as hex: "#00FF00" gives 0x00FF00, which is 65280.
        return value.mid(1).toUInt(nullptr, 16);
    }
    ClassSet classSet(const QJsonObject &object, const QString &path, const LicencePlan &plan) const
    {
        const QJsonValue value = member(object, u"classes", path, true);
        const QJsonArray ids = value.toArray();
        // toArray() on a non-array gives an empty list, so this one test covers both a wrong type
        // and an empty list.
        if (!value.isArray() || ids.isEmpty())
            fail(join(path, u"classes"), tr("\"classes\" must be a list of one or more of the plan's class ids"));
        ClassSet set = 0;
        for (int i = 0; i < ids.size(); ++i) {
            const QJsonValue id = ids[i];
            // A non-string id gets -1 and so the same fault, named "this" in the message since it
            // has no text.
            const int index = id.isString() ? plan.classIndex(id.toString()) : -1;
            if (index < 0)
                fail(join(path, u"classes") + u'/' + QString::number(i),
                     tr("\"%1\" is not one of the plan's classes (%2)")
                         .arg(id.isString() ? id.toString() : tr("this"), classIds(plan)));
            // A repeated id only sets the same bit again. Bits follow class order: with classes
            // general then extra, ["extra"] gives 2.
            set |= classBit(index);
        }
        return set;
    }
    static QString classIds(const LicencePlan &plan)
    {
        // Lists the ids in plan order for the fault message.
        QStringList ids;
        for (const PlanClass &c : plan.classes)
            ids << c.id;
        return ids.join(QStringLiteral(", "));
    }

    void readClasses(const QJsonObject &top, LicencePlan &plan) const
    {
        const QJsonArray list = array(top, u"classes", true);
        if (list.isEmpty())
            fail(QStringLiteral("classes"), tr("\"classes\" must name at least one licence class"));
        // More than 32 classes could not each have a bit in a 32-bit ClassSet.
        if (list.size() > kMaxClasses)
            fail(QStringLiteral("classes"), tr("a plan has at most %1 classes").arg(kMaxClasses));
        static const QRegularExpression id(QStringLiteral("^[a-z0-9][a-z0-9_-]*$"));
        for (int i = 0; i < list.size(); ++i) {
            const QString path = QStringLiteral("classes/%1").arg(i);
            const QJsonObject c = entry(list, i, path, tr("a class"));
            PlanClass planClass{text(c, u"id", true, path), text(c, u"name", true, path)};
            if (planClass.name.trimmed().isEmpty())
                fail(path + QStringLiteral("/name"), tr("a class's \"name\" must say how the menu and the warning are to name it"));
            // "none" is refused because findClass reads that word as no class at all, so a class
            // with that id could never be chosen.
            if (!id.match(planClass.id).hasMatch() || planClass.id == u"none")
                fail(path + QStringLiteral("/id"), tr("a class id is written in lower-case letters, digits, - and _, and is not \"none\": \"%1\"").arg(planClass.id));
            // Checked against the classes read so far, so the second of two equal ids is the one
            // reported.
            if (plan.classIndex(planClass.id) >= 0)
                fail(path + QStringLiteral("/id"), tr("the class \"%1\" is named twice").arg(planClass.id));
            plan.classes.push_back(std::move(planClass));
        }
    }

    void readPrivileges(const QJsonObject &top, LicencePlan &plan) const
    {
        const QJsonArray list = array(top, u"privileges", true);
        plan.privileges.reserve(size_t(list.size()));
        for (int i = 0; i < list.size(); ++i) {
            const QString path = QStringLiteral("privileges/%1").arg(i);
            const QJsonObject p = entry(list, i, path, tr("a privilege"));
            PlanPrivilege privilege;
            privilege.range = {frequency(p, u"from", path), frequency(p, u"to", path)};
            // Equal ends are allowed, so a row may cover a single frequency.
            if (privilege.range.from > privilege.range.to)
                fail(path + QStringLiteral("/from"), tr("the range begins above its end: \"from\" %1 MHz is more than \"to\" %2 MHz")
                                          .arg(p.value(u"from").toDouble()).arg(p.value(u"to").toDouble()));
            privilege.classes = classSet(p, path, plan);
            const QJsonValue emissions = member(p, u"emissions", path, true);
            // A non-array also gives an empty toArray(), so one test catches both.
            if (!emissions.isArray() || emissions.toArray().isEmpty())
                fail(path + QStringLiteral("/emissions"), tr("\"emissions\" must be a list of one or more of cw, data and phone"));
            const QJsonArray names = emissions.toArray();
            for (int e = 0; e < names.size(); ++e) {
                // A non-string name becomes an empty string and falls to the fault branch. A
                // repeated name only sets its bit again.
                const QString name = names[e].toString();
                if (name == u"cw")
                    privilege.emissions |= emissionBit(Emission::Cw);
                else if (name == u"data")
                    privilege.emissions |= emissionBit(Emission::Data);
                else if (name == u"phone")
                    privilege.emissions |= emissionBit(Emission::Phone);
                else
                    fail(QStringLiteral("%1/emissions/%2").arg(path).arg(e),
                         tr("\"%1\" is not an emission: use cw, data (RTTY and data) or phone (phone and image)")
                             .arg(names[e].isString() ? name : tr("this")));
            }
            privilege.band = text(p, u"band", false, path);
            privilege.source = text(p, u"source", false, path);
            // Called after the emissions are set, since the limits are checked against them. The
            // lambda routes faults through this reader's fail, so they carry a line and column.
            readPrivilegeLimits(p, path, privilege, [this](const QString &at, const QString &what) { fail(at, what); });
            plan.privileges.push_back(std::move(privilege));
        }
    }

    void readLegend(const QJsonObject &top, LicencePlan &plan) const
    {
        const QJsonArray list = array(top, u"legend", true);
        if (list.size() > kMaxLegendEntries)
            fail(QStringLiteral("legend/%1").arg(kMaxLegendEntries),
                 tr("the legend has room for %1 entries, and this plan has %2").arg(kMaxLegendEntries).arg(list.size()));
        for (int i = 0; i < list.size(); ++i) {
            const QString path = QStringLiteral("legend/%1").arg(i);
            const QJsonObject l = entry(list, i, path, tr("a legend entry"));
            PlanLegendEntry legend;
            legend.classes = classSet(l, path, plan);
            // legendFor searches the entries already pushed, so each set of classes ends up with
            // at most one entry.
            if (plan.legendFor(legend.classes))
                fail(path + QStringLiteral("/classes"), tr("two legend entries are for the same set of classes"));
            legend.colour = colour(l, u"colour", path, true);
            // Once the key is present it is required, so an empty lineColour fails the pattern
            // rather than falling back.
            legend.lineColour = l.contains(u"lineColour") ? colour(l, u"lineColour", path, true) : legend.colour;
            legend.caption = text(l, u"caption", true, path);
            legend.key = text(l, u"key", false, path);
            if (legend.key.isEmpty())
                legend.key = QStringLiteral("l%1").arg(i + 1);
            plan.legend.push_back(std::move(legend));
        }
        // Every set of classes that some stretch of the bands has needs its
        // colour: the dial could not draw that stretch otherwise. One sweep
        // over the ranges' ends, in order, keeping how many rows give each
        // class the stretch from here to the next end.
        struct End
        {
            qint64 hz;
            bool opens;
            ClassSet classes;
        };
        std::vector<End> ends;
        ends.reserve(2 * plan.privileges.size());
        // Each row gives an opening end at from and a closing end at to.
        for (const PlanPrivilege &p : plan.privileges) {
            ends.push_back({p.range.from, true, p.classes});
            ends.push_back({p.range.to, false, p.classes});
        }
        // Only hz is compared. All ends at one frequency are applied together below, so their
        // order among themselves does not change the counts.
        std::sort(ends.begin(), ends.end(), [](const End &a, const End &b) { return a.hz < b.hz; });
        // rowsGiving[c] counts the rows that give class c the stretch just past here. Only the
        // first plan.classes.size() places are used.
        std::array<int, kMaxClasses> rowsGiving{};
        // For a general row 3.5 to 4.0 and an extra row 3.6 to 4.0: at 3.5 the set is general
        // alone, and at 3.6 it is general and extra, so each needs an entry. At 4.0 both counts
        // fall to 0 and no end follows.
        for (size_t i = 0; i < ends.size();) {
            const qint64 here = ends[i].hz;
            // Every end at this frequency is applied before the set is taken, so a row closing
            // where another opens is counted as a handover.
            for (; i < ends.size() && ends[i].hz == here; ++i) {
                for (size_t c = 0; c < plan.classes.size(); ++c) {
                    if (ends[i].classes & classBit(int(c)))
                        rowsGiving[c] += ends[i].opens ? 1 : -1;
                }
            }
            ClassSet classes = 0;
            for (size_t c = 0; c < plan.classes.size(); ++c) {
                if (rowsGiving[c] > 0)
                    classes |= classBit(int(c));
            }
            // Past the last end no stretch is left, a stretch no row covers needs no colour, and a
            // set with its own entry is already drawn.
            if (i == ends.size() || classes == 0 || plan.legendFor(classes))
                continue;
            QStringList ids;
            for (size_t c = 0; c < plan.classes.size(); ++c) {
                if (classes & classBit(int(c)))
                    ids << plan.classes[c].id;
            }
            // Names the stretch from here to the next end, which the inner loop left at ends[i].
            fail(QStringLiteral("legend"),
                 tr("the legend has no entry for the classes %1, which share %2-%3 MHz")
                     .arg(ids.join(QStringLiteral(", ")), QString::number(mhzFromHz(here)),
                          QString::number(mhzFromHz(ends[i].hz))));
        }
    }

    bool flag(const QJsonObject &object, QStringView key, bool otherwise, const QString &path) const
    {
        // An absent flag takes the given default. A present one must be a JSON boolean, so "true"
        // in quotes or 1 is refused.
        const QJsonValue value = object.value(key);
        if (value.isUndefined())
            return otherwise;
        if (!value.isBool())
            fail(join(path, key), tr("\"%1\" must be true or false").arg(key));
        return value.toBool();
    }
    int twips(const QJsonObject &object, QStringView key, int otherwise, const QString &path) const
    {
        const QJsonValue value = object.value(key);
        if (value.isUndefined())
            return otherwise;
        // The dial is 10815 twips wide.
        if (!value.isDouble() || value.toDouble() != std::floor(value.toDouble())
            || value.toDouble() < 0 || value.toDouble() > 20000)
            fail(join(path, key), tr("\"%1\" must be a whole number of twips from 0 to 20000").arg(key));
        return value.toInt();
    }

    void readNotes(const QJsonObject &top, LicencePlan &plan) const
    {
        // Notes are optional. An absent list reads as empty, and the plan then has none.
        const QJsonArray list = array(top, u"notes", false);
        std::set<QString> noteNames;
        for (int i = 0; i < list.size(); ++i) {
            const QString path = QStringLiteral("notes/%1").arg(i);
            const QJsonObject n = entry(list, i, path, tr("a note"));
            PlanNote note;
            // These calls only check. The bounds are stored as the written doubles, not whole Hz,
            // so PlanNote::holds compares a reading with the value as written.
            frequency(n, u"from", path);  // checked as every frequency is
            frequency(n, u"to", path);
            note.fromMHz = n.value(u"from").toDouble();
            note.toMHz = n.value(u"to").toDouble();
            if (note.fromMHz > note.toMHz)
                fail(path + QStringLiteral("/from"), tr("the range begins above its end: \"from\" %1 MHz is more than \"to\" %2 MHz")
                                                        .arg(note.fromMHz).arg(note.toMHz));
            note.fromIncluded = flag(n, u"fromIncluded", true, path);
            note.toIncluded = flag(n, u"toIncluded", true, path);
            note.text = text(n, u"text", true, path);
            note.name = text(n, u"name", false, path);
            // The dial's element for the note takes this name. The dial's own
            // labels are named Label.., lblLegend.., lblScale.. and lblNote..
            // (a note without a name), its lines and shapes otherwise: a name
            // of this form clashes with none of them.
            static const QRegularExpression noteName(QStringLiteral("^lbl(?!Legend|Scale|Note)[A-Za-z0-9]+$"));
            if (!note.name.isEmpty() && !noteName.match(note.name).hasMatch())
                fail(path + QStringLiteral("/name"), tr("a note's \"name\" is lbl and letters or digits, not lblLegend, lblScale or lblNote: \"%1\"").arg(note.name));
            // insert reports false for a name already seen. Unnamed notes are not entered, so any
            // number of notes may go without a name.
            if (!note.name.isEmpty() && !noteNames.insert(note.name).second)
                fail(path + QStringLiteral("/name"), tr("two notes are named \"%1\"").arg(note.name));
            note.left = twips(n, u"left", -1, path);
            note.width = twips(n, u"width", 0, path);
            const QString align = text(n, u"align", false, path);
            if (!align.isEmpty() && align != u"centre" && align != u"left")
                fail(path + QStringLiteral("/align"), tr("\"align\" is \"left\" or \"centre\", not \"%1\"").arg(align));
            // An absent align means left.
            note.centred = align == u"centre";
            note.underLines = flag(n, u"under", false, path);
            plan.notes.push_back(std::move(note));
        }
    }

    // A view into the caller's array, with any byte-order mark cut off the front.
    QByteArrayView m_text;
    QString m_fileName;
    // Set once parsing has succeeded.
    bool m_wellFormed = false;
};

} // namespace

LicencePlan readPlan(const QByteArray &json, const QString &fileName)
{
    // A fresh reader for each call, so no state carries over from one plan to the next.
    return PlanReader(json, fileName).read();
}
