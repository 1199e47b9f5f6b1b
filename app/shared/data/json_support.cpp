#include "shared/data/json_support.h"
#include "shared/data/json.h"

#include "core/utils/app_error.h"

#include <QRegularExpression>

#include <algorithm>
#include <unordered_map>
#include <vector>
#include <cmath>
#include <cstdint>
#include <limits>

namespace json {

const Json *member(const Json &obj, const char *key)
{
    if (!obj.is_object())
        return nullptr;
    auto it = obj.find(key);
    if (it == obj.end() || it->is_null())
        return nullptr;
    return &*it;
}

namespace {

// A whole number that qint64 holds: JSON's unsigned numbers past its
// largest value would wrap round to negative ones.
bool wholeInt64(const Json &v)
{
    if (!v.is_number_integer())
        return false;
    return !v.is_number_unsigned() || v.get<std::uint64_t>() <= std::uint64_t(std::numeric_limits<qint64>::max());
}

bool integralReal(const Json &v)
{
    if (!v.is_number_float())
        return false;
    double d = v.get<double>();
    return std::isfinite(d) && std::floor(d) == d && std::fabs(d) < 9.2e18;
}

} // namespace

void typeError(const char *key, const QString &expected)
{
    throw AppError::invalidArgument(QString::fromUtf8(key), QStringLiteral("ожидается ") + expected);
}

namespace {

// Builds the ordered value itself: the library's own builder looks every
// new key up in the object's list before it appends it, which makes an
// object of n keys cost n² (100,000 keys of a login body held a worker for
// 15 s). Here each open object keeps a hash of its keys, so a key costs the
// same whatever the object's size; a repeated key replaces the earlier
// value in its place, as the library does.
class OrderedBuilder : public nlohmann::json_sax<Json> {
public:
    explicit OrderedBuilder(Json &root) : _root(root) {}

    bool null() override { return put(Json(nullptr)); }
    bool boolean(bool v) override { return put(Json(v)); }
    bool number_integer(number_integer_t v) override { return put(Json(v)); }
    bool number_unsigned(number_unsigned_t v) override { return put(Json(v)); }
    bool number_float(number_float_t v, const string_t &) override { return put(Json(v)); }
    bool string(string_t &v) override { return put(Json(std::move(v))); }
    bool binary(binary_t &v) override { return put(Json::binary(std::move(v))); }
    bool start_object(std::size_t) override
    {
        Json *made = put(Json::object());
        _open.push_back({made, {}, {}});
        return true;
    }
    bool key(string_t &k) override
    {
        _open.back().key = std::move(k);
        return true;
    }
    bool end_object() override
    {
        _open.pop_back();
        return true;
    }
    bool start_array(std::size_t) override
    {
        Json *made = put(Json::array());
        _open.push_back({made, {}, {}});
        return true;
    }
    bool end_array() override
    {
        _open.pop_back();
        return true;
    }
    // Thrown as the library's base type the error would lose its kind, so
    // the position travels in a type of its own.
    struct Malformed {
        std::size_t position;
        std::string what;
    };

    bool parse_error(std::size_t position, const std::string &, const nlohmann::detail::exception &e) override
    {
        throw Malformed{position, e.what()};
    }

private:
    struct Open {
        Json *value;
        std::string key;
        std::unordered_map<std::string, std::size_t> keys;
    };

    // Places the value where the parser stands and returns it.
    Json *put(Json &&value)
    {
        if (_open.empty()) {
            _root = std::move(value);
            return &_root;
        }
        Open &top = _open.back();
        if (top.value->is_array()) {
            top.value->push_back(std::move(value));
            return &top.value->back();
        }
        // The underlying list, so that no look-up runs before the append.
        auto &list = static_cast<std::vector<Json::object_t::value_type> &>(top.value->get_ref<Json::object_t &>());
        // A small object is searched as it is, which costs less than a hash
        // of its few keys; the hash is made once the object grows past them.
        if (list.size() < kListedKeys) {
            for (auto &member : list)
                if (member.first == top.key) {
                    member.second = std::move(value);
                    return &member.second;
                }
            return append(list, top.key, std::move(value));
        }
        if (top.keys.empty())
            for (std::size_t i = 0; i < list.size(); ++i)
                top.keys.emplace(list[i].first, i);
        const auto [at, fresh] = top.keys.try_emplace(top.key, list.size());
        if (!fresh) {
            list[at->second].second = std::move(value);
            return &list[at->second].second;
        }
        return append(list, top.key, std::move(value));
    }

    // Appends a member. A member's key is const, so the list, grown by
    // itself, would copy every member it holds, values and all: the members
    // before the large one copied it again at each growth. Grown here, the
    // values are moved and only the short keys copied.
    static Json *append(std::vector<Json::object_t::value_type> &list, std::string &key, Json &&value)
    {
        if (list.size() == list.capacity()) {
            std::vector<Json::object_t::value_type> grown;
            grown.reserve(std::max<std::size_t>(kListedKeys, list.capacity() * 2));
            for (auto &member : list)
                grown.emplace_back(member.first, std::move(member.second));
            list.swap(grown);
        }
        list.emplace_back(std::move(key), std::move(value));
        return &list.back().second;
    }

    static constexpr std::size_t kListedKeys = 8;

    Json &_root;
    // Pointers stay valid: a container's elements move only when it grows,
    // and only the innermost open container grows (an object's grown list
    // holds its values moved, and they hold their own elements in place).
    std::vector<Open> _open;
};

} // namespace

namespace {

// Line and column (both from 1, the column counted in characters) of the
// byte at `offset`, for a reader who opens the text in an editor.
std::pair<int, int> lineAndColumn(const QByteArray &utf8, std::size_t offset)
{
    const qsizetype end = qsizetype(std::min<std::size_t>(offset, std::size_t(utf8.size())));
    int line = 1;
    qsizetype lineStart = 0;
    for (qsizetype i = 0; i < end; ++i)
        if (utf8[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    // Continuation bytes of UTF-8 start no character.
    int column = 1;
    for (qsizetype i = lineStart; i < end; ++i)
        if ((static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80)
            ++column;
    return {line, column};
}

} // namespace

Json parse(const QByteArray &utf8)
{
    try {
        Json root;
        OrderedBuilder builder(root);
        Json::sax_parse(utf8.constBegin(), utf8.constEnd(), &builder);
        return root;
    } catch (const OrderedBuilder::Malformed &e) {
        // The parser counts the bytes it read, the one it stopped at included.
        const auto [line, column] = lineAndColumn(utf8, e.position > 0 ? e.position - 1 : 0);
        AppError error(QStringLiteral("Некорректный JSON: строка %1, столбец %2").arg(line).arg(column),
                       AppError::Kind::InvalidArgument);
        error.setDetail(QString::fromStdString(e.what));
        throw error;
    } catch (const Json::exception &e) {
        // A number beyond the range of a double (1e999) is the decoder's
        // out-of-range failure, not a parse error, but just as malformed.
        AppError error(QStringLiteral("Некорректный JSON: число вне допустимого диапазона"),
                       AppError::Kind::InvalidArgument);
        error.setDetail(QString::fromUtf8(e.what()));
        throw error;
    }
}

Json parse(const QString &text) { return parse(text.toUtf8()); }

QByteArray dumpCompact(const Json &value)
{
    auto s = value.dump(-1, ' ', false, Json::error_handler_t::replace);
    return QByteArray(s.data(), qsizetype(s.size()));
}

QByteArray dumpIndented(const Json &value)
{
    auto s = value.dump(2, ' ', false, Json::error_handler_t::replace);
    return QByteArray(s.data(), qsizetype(s.size()));
}

QString readString(const Json &obj, const char *key, const QString &def)
{
    auto v = member(obj, key);
    return v && v->is_string() ? v->get<QString>() : def;
}

qint64 readInt(const Json &obj, const char *key, qint64 def)
{
    auto v = member(obj, key);
    if (!v)
        return def;
    if (wholeInt64(*v))
        return v->get<qint64>();
    if (integralReal(*v))
        return qint64(v->get<double>());
    return def;
}

double readDouble(const Json &obj, const char *key, double def)
{
    auto v = member(obj, key);
    return v && v->is_number() ? v->get<double>() : def;
}

bool readBool(const Json &obj, const char *key, bool def)
{
    auto v = member(obj, key);
    return v && v->is_boolean() ? v->get<bool>() : def;
}

std::optional<qint64> readOptInt(const Json &obj, const char *key)
{
    auto v = member(obj, key);
    if (!v)
        return std::nullopt;
    if (wholeInt64(*v))
        return v->get<qint64>();
    if (integralReal(*v))
        return qint64(v->get<double>());
    return std::nullopt;
}

std::optional<QString> readOptString(const Json &obj, const char *key)
{
    auto v = member(obj, key);
    if (v && v->is_string())
        return v->get<QString>();
    return std::nullopt;
}

QStringList readStringList(const Json &obj, const char *key)
{
    QStringList out;
    auto v = member(obj, key);
    if (v && v->is_array())
        for (const auto &e : *v)
            if (e.is_string())
                out << e.get<QString>();
    return out;
}

QList<qint64> readIntList(const Json &obj, const char *key)
{
    QList<qint64> out;
    auto v = member(obj, key);
    if (v && v->is_array())
        for (const auto &e : *v) {
            if (wholeInt64(e))
                out << e.get<qint64>();
            else if (integralReal(e))
                out << qint64(e.get<double>());
        }
    return out;
}

QString strictString(const Json &obj, const char *key, const QString &def)
{
    auto v = member(obj, key);
    if (!v)
        return def;
    if (!v->is_string())
        typeError(key, QStringLiteral("строка"));
    return v->get<QString>();
}

qint64 strictInt(const Json &obj, const char *key, qint64 def)
{
    auto v = member(obj, key);
    if (!v)
        return def;
    if (wholeInt64(*v))
        return v->get<qint64>();
    typeError(key, QStringLiteral("целое число"));
}

double strictDouble(const Json &obj, const char *key, double def)
{
    auto v = member(obj, key);
    if (!v)
        return def;
    if (!v->is_number())
        typeError(key, QStringLiteral("число"));
    return v->get<double>();
}

bool strictBool(const Json &obj, const char *key, bool def)
{
    auto v = member(obj, key);
    if (!v)
        return def;
    if (!v->is_boolean())
        typeError(key, QStringLiteral("логическое значение"));
    return v->get<bool>();
}

std::optional<qint64> strictOptInt(const Json &obj, const char *key)
{
    auto v = member(obj, key);
    if (!v)
        return std::nullopt;
    if (!wholeInt64(*v))
        typeError(key, QStringLiteral("целое число"));
    return v->get<qint64>();
}

std::optional<QString> strictOptString(const Json &obj, const char *key)
{
    auto v = member(obj, key);
    if (!v)
        return std::nullopt;
    if (!v->is_string())
        typeError(key, QStringLiteral("строка"));
    return v->get<QString>();
}

std::optional<qint64> truncatedInt(const Json &value)
{
    if (value.is_number_integer())
        return wholeInt64(value) ? std::optional<qint64>(value.get<qint64>()) : std::nullopt;
    if (value.is_number_float()) {
        // Beyond the range of qint64 the conversion is undefined: such a
        // number reads as no integer at all.
        const double d = std::trunc(value.get<double>());
        if (!std::isfinite(d) || std::fabs(d) >= 9.2e18)
            return std::nullopt;
        return qint64(d);
    }
    return std::nullopt;
}

qint64 requiredInt(const Json &obj, const char *key)
{
    const Json *v = member(obj, key);
    if (!v || !wholeInt64(*v))
        typeError(key, QStringLiteral("целое число"));
    return v->get<qint64>();
}

QString requiredString(const Json &obj, const char *key)
{
    const Json *v = member(obj, key);
    if (!v || !v->is_string())
        typeError(key, QStringLiteral("строка"));
    return v->get<QString>();
}

const Json *strictObject(const Json &obj, const char *key)
{
    const Json *v = member(obj, key);
    if (v && !v->is_object())
        typeError(key, QStringLiteral("объект"));
    return v;
}

const Json *strictList(const Json &obj, const char *key)
{
    const Json *v = member(obj, key);
    if (v && !v->is_array())
        typeError(key, QStringLiteral("список"));
    return v;
}

qint64 lenientInt(const Json &obj, const char *key, qint64 def)
{
    return lenientOptInt(obj, key).value_or(def);
}

std::optional<qint64> lenientOptInt(const Json &obj, const char *key)
{
    const Json *v = member(obj, key);
    return v ? truncatedInt(*v) : std::nullopt;
}

QString textForm(const Json &obj, const char *key)
{
    const Json *v = member(obj, key);
    if (!v)
        return {};
    if (v->is_string())
        return v->get<QString>().trimmed();
    return QString::fromUtf8(v->dump()).trimmed();
}

QList<qint64> strictIntList(const Json &obj, const char *key)
{
    QList<qint64> out;
    if (const Json *list = strictList(obj, key)) {
        for (const Json &e : *list) {
            if (!wholeInt64(e))
                typeError(key, QStringLiteral("список целых чисел"));
            out.append(e.get<qint64>());
        }
    }
    return out;
}

QList<qint64> numericIntList(const Json &obj, const char *key)
{
    QList<qint64> out;
    if (const Json *list = strictList(obj, key)) {
        for (const Json &e : *list) {
            const std::optional<qint64> n = e.is_number() ? truncatedInt(e) : std::nullopt;
            if (!n)
                typeError(key, QStringLiteral("список чисел"));
            out.append(*n);
        }
    }
    return out;
}

std::optional<qint64> parseIndexText(const QString &text)
{
    static const QRegularExpression decimal(QStringLiteral("^[+-]?[0-9]+$"));
    if (!decimal.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 n = text.toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

QList<qint64> sortedSet(QList<qint64> ids)
{
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

Json intListJson(const QList<qint64> &ids)
{
    Json out = Json::array();
    for (qint64 id : ids)
        out.push_back(id);
    return out;
}

Json optionalJson(const std::optional<qint64> &value)
{
    return value ? Json(*value) : Json(nullptr);
}

Json optionalJson(const std::optional<QString> &value)
{
    return value ? Json(*value) : Json(nullptr);
}

} // namespace json
