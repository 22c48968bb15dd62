/*
 * Turns a Checkout into a JSON document and back. Saving builds the whole document in memory and
 * hands its text to the file writer. Loading parses the bytes, checks the format name and the
 * version, and only then reads the fields through Reader, which knows where in the document it
 * stands. A wrong field throws Bad with that place, and one handler turns it into a
 * CheckoutFileError with the file's name, so a caller gets a full Checkout or an exception.
 */
#include "checkout/CheckoutFile.h"

#include "files/RegisterMapCsv.h"

#include <QFile>
#include <QFileInfo>

namespace tarvek::checkout {

using ordered_json = nlohmann::ordered_json;

namespace {

std::string str(const QString& s) {
    return s.toStdString();
}

// An invalid time becomes an empty text. Reader::time accepts that only for a point's "when", so
// created, updated and the observation times have to be valid for the file to load again.
std::string timeText(const QDateTime& t) {
    return t.isValid() ? t.toUTC().toString(Qt::ISODateWithMs).toStdString() : std::string();
}

// These words are part of the file format. checkoutFromJson finds a type by comparing the text
// with this function's result for each type, so both directions share one spelling; a new type
// also needs a place in the list it loops over.
const char* typeKey(iocheck::IoPointType t) {
    switch (t) {
    case iocheck::IoPointType::coil:
        return "coil";
    case iocheck::IoPointType::discreteInput:
        return "discreteInput";
    case iocheck::IoPointType::inputRegister:
        return "inputRegister";
    case iocheck::IoPointType::holdingRegister:
        return "holdingRegister";
    }
    return "";
}

// A field problem while reading: where (a path like points[3].state) and what.
struct Bad {
    QString where;
    QString what;
};

// Looks at one JSON object and remembers its path, so that an error names the exact field. Values
// go through at(), which checks them before anything is converted; a nested object gets a Reader
// of its own with the longer path.
class Reader {
public:
    explicit Reader(const ordered_json& j, QString where) : m_j(j), m_where(std::move(where)) {}

    const ordered_json& at(const char* key, ordered_json::value_t want) const {
        const QString where = path(key);
        // Blames this element itself, not the key: a bare number in the list gives "points[3]: not
        // an object".
        if (!m_j.is_object())
            throw Bad{m_where, QStringLiteral("not an object")};
        const auto it = m_j.find(key);
        if (it == m_j.end())
            throw Bad{where, QStringLiteral("missing")};
        // The parser stores 5 as unsigned and -5 as signed, so comparing the type alone would
        // refuse 5 as a whole number; is_number_integer() takes both. Where a number is wanted, 4
        // is as good as 4.0.
        const bool ok =
            want == ordered_json::value_t::number_integer
                ? it->is_number_integer()
                : (want == ordered_json::value_t::number_float ? it->is_number() : it->type() == want);
        if (!ok)
            throw Bad{where, QStringLiteral("not %1").arg(kind(want))};
        return *it;
    }
    QString string(const char* key) const {
        return QString::fromStdString(at(key, ordered_json::value_t::string).get<std::string>());
    }
    int integer(const char* key) const {
        return int(at(key, ordered_json::value_t::number_integer).get<long long>());
    }
    // A missing key and null both mean no value; anything else that is not a number is refused, so
    // "low": "4" throws.
    std::optional<double> optionalNumber(const char* key) const {
        if (!m_j.contains(key) || m_j.at(key).is_null())
            return std::nullopt;
        return at(key, ordered_json::value_t::number_float).get<double>();
    }
    bool boolean(const char* key) const { return at(key, ordered_json::value_t::boolean).get<bool>(); }
    // An empty text gives an invalid time when mayBeEmpty is set and is an error otherwise. A text
    // without a UTC offset is taken by Qt as local time; the result is in UTC either way.
    QDateTime time(const char* key, bool mayBeEmpty) const {
        const QString text = string(key);
        if (text.isEmpty() && mayBeEmpty)
            return QDateTime();
        QDateTime t = QDateTime::fromString(text, Qt::ISODateWithMs);
        if (!t.isValid())
            throw Bad{path(key), QStringLiteral("\"%1\" is not a time").arg(text)};
        return t.toUTC();
    }
    Reader object(const char* key) const { return Reader(at(key, ordered_json::value_t::object), path(key)); }
    const ordered_json& array(const char* key) const { return at(key, ordered_json::value_t::array); }
    // Joins with a dot below the root: "points[3]" and "state" give "points[3].state", while the
    // root's empty path gives just "plant".
    QString path(const char* key) const {
        return m_where.isEmpty() ? QString::fromLatin1(key)
                                 : m_where + QLatin1Char('.') + QString::fromLatin1(key);
    }

private:
    static QString kind(ordered_json::value_t t) {
        switch (t) {
        case ordered_json::value_t::string:
            return QStringLiteral("a text");
        case ordered_json::value_t::number_integer:
            return QStringLiteral("a whole number");
        case ordered_json::value_t::number_float:
            return QStringLiteral("a number");
        case ordered_json::value_t::boolean:
            return QStringLiteral("true or false");
        case ordered_json::value_t::object:
            return QStringLiteral("an object");
        case ordered_json::value_t::array:
            return QStringLiteral("a list");
        default:
            return QStringLiteral("of the right kind");
        }
    }
    // Only a reference: the JSON must outlive the Reader and must not change while it is in use.
    const ordered_json& m_j;
    QString m_where;
};

} // namespace

ordered_json checkoutToJson(const Checkout& c) {
    ordered_json j;
    j["format"] = checkoutFormatName;
    j["version"] = Checkout::formatVersion;
    j["plant"] = str(c.plant);
    j["project"] = str(c.project);
    j["person"] = str(c.person);
    j["created"] = timeText(c.created);
    j["updated"] = timeText(c.updated);
    j["coupler"] = {{"alias", str(c.coupler.alias)},
                    {"ip", str(c.coupler.ip)},
                    {"mac", str(c.coupler.mac)},
                    {"firmware", str(c.coupler.firmware)}};
    // Has to start as a list: an untouched ordered_json is null, and a checkout without settings
    // would then be refused on loading as "not a list".
    ordered_json system = ordered_json::array();
    for (const compare::Setting& s : c.system)
        system.push_back({{"option", str(s.option)}, {"value", str(s.value)}});
    j["system"] = system;
    ordered_json modules = ordered_json::array();
    for (const QString& m : c.modules)
        modules.push_back(str(m));
    ordered_json slots;
    // c.station holds JSON as text; parsing it puts the slots into the document as real JSON
    // instead of one escaped string. Text that does not parse is replaced by an empty list, since
    // loading insists on a list here.
    try {
        slots = ordered_json::parse(c.station.toStdString());
    } catch (const nlohmann::json::exception&) {
        slots = ordered_json::array();
    }
    j["station"] = {{"modules", modules},
                    {"file", str(c.stationFile)},
                    {"sha256", str(c.stationSha256)},
                    {"slots", slots}};
    ordered_json points = ordered_json::array();
    for (const CheckoutPoint& p : c.points) {
        ordered_json o;
        o["tag"] = str(p.entry.tag);
        o["description"] = str(p.entry.description);
        o["slot"] = p.entry.slot;
        o["channel"] = p.entry.channel;
        o["direction"] = p.entry.output ? "output" : "input";
        // A missing limit is written as null, which optionalNumber() reads back as no value. Both
        // branches are wrapped because ?: needs one common type.
        o["low"] = p.entry.low ? ordered_json(*p.entry.low) : ordered_json(nullptr);
        o["high"] = p.entry.high ? ordered_json(*p.entry.high) : ordered_json(nullptr);
        o["unit"] = str(p.entry.unit);
        o["normal"] = str(normalName(p.entry.normal));
        o["line"] = p.entry.line;
        o["model"] = str(p.model);
        o["type"] = typeKey(p.type);
        o["address"] = p.address;
        // Not read back: on loading, the type and the address above are what count.
        o["register"] = str(p.registerText());
        o["state"] = str(stateName(p.state));
        o["manual"] = p.manual;
        o["flag"] = str(p.flag);
        ordered_json obs = ordered_json::array();
        for (const Observation& ob : p.observations)
            obs.push_back({{"time", timeText(ob.time)}, {"event", str(ob.event)}, {"value", str(ob.value)}});
        o["observations"] = obs;
        o["note"] = str(p.note);
        o["who"] = str(p.who);
        o["when"] = timeText(p.when);
        points.push_back(o);
    }
    j["points"] = points;
    return j;
}

// The order of the checks decides the message: the version is looked at before the fields, so a
// newer file is reported as newer and not as damaged because some field is missing or changed.
Checkout checkoutFromJson(const QByteArray& bytes, const QString& name) {
    ordered_json j;
    try {
        j = ordered_json::parse(bytes.toStdString());
    } catch (const nlohmann::json::parse_error& e) {
        // e.byte counts from 1, and running out of input is reported one past the end: 200 bytes
        // cut inside an object fail at byte 201. An error on the very last byte also counts as
        // cut.
        const bool cut = e.byte >= size_t(bytes.size());
        throw CheckoutFileError(
            cut ? QStringLiteral("%1 is damaged: it ends in the middle (cut short?)").arg(name)
                : QStringLiteral("%1 is damaged: not valid JSON at byte %2").arg(name).arg(e.byte));
    } catch (const nlohmann::json::exception& e) {
        throw CheckoutFileError(QStringLiteral("%1 is damaged: %2").arg(name, QString::fromUtf8(e.what())));
    }
    // The tests depend on their order: j[...] throws on a list, and on an object without the key
    // it would insert a null.
    if (!j.is_object() || !j.contains("format") || j["format"] != checkoutFormatName)
        throw CheckoutFileError(QStringLiteral("%1 is not a checkout file").arg(name));
    if (!j.contains("version") || !j["version"].is_number_integer())
        throw CheckoutFileError(
            QStringLiteral("%1 is damaged: version: missing or not a whole number").arg(name));
    const long long version = j["version"].get<long long>();
    if (version > Checkout::formatVersion)
        throw CheckoutFileError(
            QStringLiteral("%1 was written by a newer version of TARVEK Configurator (checkout "
                           "file format %2; this program reads format %3)")
                .arg(name)
                .arg(version)
                .arg(Checkout::formatVersion));
    if (version < 1)
        throw CheckoutFileError(
            QStringLiteral("%1 is damaged: version: %2 is not a format").arg(name).arg(version));
    Checkout c;
    try {
        const Reader r(j, QString());
        c.plant = r.string("plant");
        c.project = r.string("project");
        c.person = r.string("person");
        c.created = r.time("created", false);
        c.updated = r.time("updated", false);
        const Reader coupler = r.object("coupler");
        c.coupler = CouplerIdentity{coupler.string("alias"), coupler.string("ip"), coupler.string("mac"),
                                    coupler.string("firmware")};
        const ordered_json& system = r.array("system");
        for (size_t i = 0; i < system.size(); ++i) {
            const Reader s(system[i], QStringLiteral("system[%1]").arg(i));
            c.system.push_back({s.string("option"), s.string("value")});
        }
        const Reader station = r.object("station");
        const ordered_json& modules = station.array("modules");
        for (size_t i = 0; i < modules.size(); ++i) {
            // The modules are plain texts, not objects, so Reader cannot be used and the path is
            // built by hand.
            if (!modules[i].is_string())
                throw Bad{QStringLiteral("station.modules[%1]").arg(i), QStringLiteral("not a text")};
            c.modules << QString::fromStdString(modules[i].get<std::string>());
        }
        c.stationFile = station.string("file");
        c.stationSha256 = station.string("sha256");
        // Back to text for Checkout, indented by 4. Beyond being a list, the slots are not checked
        // here.
        c.station = QString::fromStdString(station.array("slots").dump(4));
        const ordered_json& points = r.array("points");
        for (size_t i = 0; i < points.size(); ++i) {
            const Reader p(points[i], QStringLiteral("points[%1]").arg(i));
            CheckoutPoint cp;
            cp.entry.tag = p.string("tag");
            if (cp.entry.tag.isEmpty())
                throw Bad{p.path("tag"), QStringLiteral("empty")};
            // cp joins c.points only at the end of the pass, so a match is an earlier point.
            if (c.indexOf(cp.entry.tag) >= 0)
                throw Bad{p.path("tag"), QStringLiteral("\"%1\" appears twice").arg(cp.entry.tag)};
            cp.entry.description = p.string("description");
            cp.entry.slot = p.integer("slot");
            cp.entry.channel = p.integer("channel");
            const QString direction = p.string("direction");
            if (direction != QLatin1String("input") && direction != QLatin1String("output"))
                throw Bad{p.path("direction"),
                          QStringLiteral("\"%1\" is not input or output").arg(direction)};
            cp.entry.output = direction == QLatin1String("output");
            cp.entry.low = p.optionalNumber("low");
            cp.entry.high = p.optionalNumber("high");
            cp.entry.unit = p.string("unit");
            // An empty text is allowed and leaves entry.normal at its default.
            const QString normal = p.string("normal");
            if (normal == QLatin1String("open"))
                cp.entry.normal = NormalState::open;
            else if (normal == QLatin1String("closed"))
                cp.entry.normal = NormalState::closed;
            else if (!normal.isEmpty())
                throw Bad{p.path("normal"), QStringLiteral("\"%1\" is not open or closed").arg(normal)};
            cp.entry.line = p.integer("line");
            cp.model = p.string("model");
            const QString type = p.string("type");
            bool typeKnown = false;
            for (auto t : {iocheck::IoPointType::coil, iocheck::IoPointType::discreteInput,
                           iocheck::IoPointType::inputRegister, iocheck::IoPointType::holdingRegister})
                if (type == QLatin1String(typeKey(t))) {
                    cp.type = t;
                    typeKnown = true;
                }
            if (!typeKnown)
                throw Bad{p.path("type"), QStringLiteral("\"%1\" is not a point type").arg(type)};
            // Coils and holding registers are outputs, the other two types inputs. With direction
            // "input" and type "coil" the left side is false and the right side true, so the file
            // is refused.
            if (cp.entry.output !=
                (cp.type == iocheck::IoPointType::coil || cp.type == iocheck::IoPointType::holdingRegister))
                throw Bad{p.path("type"), QStringLiteral("\"%1\" is not an %2 type").arg(type, direction)};
            cp.address = p.integer("address");
            if (cp.address < 0 || cp.address > 65535)
                throw Bad{p.path("address"), QStringLiteral("%1 is not 0..65535").arg(cp.address)};
            const QString stateText = p.string("state");
            const auto state = stateFromName(stateText);
            if (!state)
                throw Bad{
                    p.path("state"),
                    QStringLiteral("\"%1\" is not unchecked, passed, failed or skipped").arg(stateText)};
            cp.state = *state;
            cp.manual = p.boolean("manual");
            cp.flag = p.string("flag");
            const ordered_json& obs = p.array("observations");
            for (size_t k = 0; k < obs.size(); ++k) {
                const Reader o(obs[k], p.path("observations") + QStringLiteral("[%1]").arg(k));
                cp.observations.push_back({o.time("time", false), o.string("event"), o.string("value")});
            }
            cp.note = p.string("note");
            cp.who = p.string("who");
            // May be empty here because an unchecked point can be without a time; the next check
            // demands one for the other states.
            cp.when = p.time("when", true);
            if (cp.state != PointState::unchecked && !cp.when.isValid())
                throw Bad{p.path("when"), QStringLiteral("missing for a %1 point").arg(stateText)};
            c.points.push_back(cp);
        }
    } catch (const Bad& bad) {
        // Bad ends here and gets the file's name. arg() with three texts fills all places in one
        // pass, so a %2 inside the file name is left alone.
        throw CheckoutFileError(QStringLiteral("%1 is damaged: %2: %3").arg(name, bad.where, bad.what));
    }
    return c;
}

Checkout readCheckoutFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw CheckoutFileError(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
    const QByteArray bytes = file.readAll();
    // readAll() returns what it got and does not signal a failure. Without this check a read that
    // broke off would be reported as a damaged, cut file.
    if (file.error() != QFileDevice::NoError)
        throw CheckoutFileError(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
    return checkoutFromJson(bytes, path);
}

// No value means success; the error text comes from writeTextFileWhole unchanged. The JSON text is
// complete before the writer is called.
std::optional<QString> writeCheckoutFile(const QString& path, const Checkout& checkout) {
    return writeTextFileWhole(path,
                              QString::fromStdString(checkoutToJson(checkout).dump(2)) + QLatin1Char('\n'));
}

} // namespace tarvek::checkout
