/*
 * Implements a JSON value as a shared tree plus a pointer to one place in it. Reading a member or
 * element shares the tree and points further in, so nothing is copied and a sub-value keeps the
 * whole tree alive. Changes go through ownNode(), which first makes sure that the value has a tree
 * nobody else uses.
 */
#include "json_value.h"

#include "shared/data/json.h"
#include "shared/data/json_holder.h"

#include <ostream>
#include <stdexcept>

struct JsonValue::Node {
    Json value;
};

namespace {

// Stands in for values without a tree. It is static, so the address node() returns stays valid.
const Json &nullJson()
{
    static const Json null;
    return null;
}

// Turns the library's type errors into std::invalid_argument, so callers need not know its
// exceptions. Number kinds still convert: 2.5 read as long long gives 2.
template <typename T>
T read(const Json &j)
{
    try {
        return j.get<T>();
    } catch (const Json::exception &e) {
        throw std::invalid_argument(e.what());
    }
}

} // namespace

JsonValue::JsonValue(std::shared_ptr<Node> root, const void *at) : _root(std::move(root)), _at(at)
{
}

const void *JsonValue::node() const
{
    return _at ? _at : &nullJson();
}

// Copies unless this value is the sole owner of its tree and points at the root. After v = j["a"],
// v.set(...) therefore changes v and leaves j as it was. The copy is made before _root is
// replaced, because _at may point into the old tree.
void *JsonValue::ownNode()
{
    if (!_root || _root.use_count() > 1 || _at != &_root->value) {
        auto own = std::make_shared<Node>(Node{*static_cast<const Json *>(node())});
        _root = std::move(own);
        _at = &_root->value;
    }
    return &_root->value;
}

#define JSON_OF(v) (*static_cast<const Json *>((v).node()))

JsonValue::JsonValue() = default;
JsonValue::JsonValue(std::nullptr_t) {}

// Every scalar goes through one constructor body: a root of its own.
#define JSON_VALUE_FROM(type)                                                                                          \
    JsonValue::JsonValue(type value) : _root(std::make_shared<Node>(Node{Json(value)})), _at(&_root->value) {}
// _at is taken from _root, which works because the class declares _root first and members are
// initialised in that order.
JSON_VALUE_FROM(bool)
JSON_VALUE_FROM(int)
JSON_VALUE_FROM(long)
JSON_VALUE_FROM(long long)
JSON_VALUE_FROM(unsigned)
JSON_VALUE_FROM(unsigned long)
JSON_VALUE_FROM(unsigned long long)
JSON_VALUE_FROM(double)
JSON_VALUE_FROM(const char *)
JSON_VALUE_FROM(const std::string &)
JSON_VALUE_FROM(const QString &)
#undef JSON_VALUE_FROM

JsonValue::JsonValue(std::string_view text) : JsonValue(std::string(text)) {}
JsonValue::JsonValue(const JsonValue &other) = default;
JsonValue::JsonValue(JsonValue &&other) noexcept = default;
JsonValue &JsonValue::operator=(const JsonValue &other) = default;
JsonValue &JsonValue::operator=(JsonValue &&other) noexcept = default;
JsonValue::~JsonValue() = default;

// A value owning its own root.
JsonValue JsonValue::holding(Json &&value)
{
    auto root = std::make_shared<Node>(Node{std::move(value)});
    const void *at = &root->value;
    return JsonValue(std::move(root), at);
}

JsonValue JsonValue::parse(std::string_view text)
{
    // The parser is told not to throw and marks bad text as discarded; the error then quotes at
    // most its first 200 characters.
    Json parsed = Json::parse(text, nullptr, false);
    if (parsed.is_discarded())
        throw std::invalid_argument("not JSON: " + std::string(text.substr(0, 200)));
    return holding(std::move(parsed));
}

JsonValue JsonValue::parseOrNull(std::string_view text)
{
    Json parsed = Json::parse(text, nullptr, false);
    if (parsed.is_discarded())
        return JsonValue();
    return holding(std::move(parsed));
}

// Values are copied into the new tree, so later changes to the arguments don't reach it. A key
// given twice keeps the last value.
JsonValue JsonValue::object(std::initializer_list<std::pair<std::string_view, JsonValue>> members)
{
    Json out = Json::object();
    for (const auto &[key, value] : members)
        out[std::string(key)] = JSON_OF(value);
    return holding(std::move(out));
}

JsonValue JsonValue::array(std::initializer_list<JsonValue> elements)
{
    Json out = Json::array();
    for (const JsonValue &value : elements)
        out.push_back(JSON_OF(value));
    return holding(std::move(out));
}

bool JsonValue::is_null() const { return JSON_OF(*this).is_null(); }
bool JsonValue::is_object() const { return JSON_OF(*this).is_object(); }
bool JsonValue::is_array() const { return JSON_OF(*this).is_array(); }
bool JsonValue::is_string() const { return JSON_OF(*this).is_string(); }
bool JsonValue::is_number() const { return JSON_OF(*this).is_number(); }
bool JsonValue::is_number_integer() const { return JSON_OF(*this).is_number_integer(); }
bool JsonValue::is_boolean() const { return JSON_OF(*this).is_boolean(); }

bool JsonValue::contains(std::string_view key) const
{
    const Json &j = JSON_OF(*this);
    return j.is_object() && j.contains(key);
}

std::size_t JsonValue::size() const { return JSON_OF(*this).size(); }
bool JsonValue::empty() const { return JSON_OF(*this).empty(); }

JsonValue JsonValue::operator[](std::string_view key) const
{
    const Json &j = JSON_OF(*this);
    if (!j.is_object())
        return JsonValue();
    const auto it = j.find(key);
    // The view shares _root, so it may outlive the JsonValue it came from.
    return it == j.end() ? JsonValue() : JsonValue(_root, &*it);
}

JsonValue JsonValue::operator[](std::size_t index) const
{
    const Json &j = JSON_OF(*this);
    // A negative int index arrives here as a huge size_t and so answers null.
    if (!j.is_array() || index >= j.size())
        return JsonValue();
    return JsonValue(_root, &j[index]);
}

JsonValue JsonValue::at(std::string_view key) const
{
    const Json &j = JSON_OF(*this);
    if (!j.is_object() || !j.contains(key))
        throw std::out_of_range("no member " + std::string(key) + " in " + j.dump());
    return (*this)[key];
}

JsonValue JsonValue::at(std::size_t index) const
{
    const Json &j = JSON_OF(*this);
    if (!j.is_array() || index >= j.size())
        throw std::out_of_range("no element " + std::to_string(index) + " in " + j.dump());
    return (*this)[index];
}

namespace {

// Stricter than operator[]: asking anything but an object throws, and so does a member of an
// unsuitable type, null included. Only a missing key gives the fallback: {"n":null} read with key
// n and fallback 5 throws, while {} gives 5.
template <typename T>
T member(const Json &j, std::string_view key, T fallback)
{
    if (!j.is_object())
        throw std::invalid_argument("not an object: " + j.dump());
    const auto it = j.find(key);
    return it == j.end() ? fallback : read<T>(*it);
}

} // namespace

std::string JsonValue::value(std::string_view key, const char *fallback) const
{
    return member<std::string>(JSON_OF(*this), key, fallback);
}

std::string JsonValue::value(std::string_view key, const std::string &fallback) const
{
    return member<std::string>(JSON_OF(*this), key, fallback);
}

long long JsonValue::value(std::string_view key, long long fallback) const
{
    return member<long long>(JSON_OF(*this), key, fallback);
}

double JsonValue::value(std::string_view key, double fallback) const
{
    return member<double>(JSON_OF(*this), key, fallback);
}

bool JsonValue::value(std::string_view key, bool fallback) const
{
    return member<bool>(JSON_OF(*this), key, fallback);
}

// Unlike the typed overloads, this one gives the fallback for a non-object too instead of
// throwing; a member that is present but null is returned as null.
JsonValue JsonValue::value(std::string_view key, const JsonValue &fallback) const
{
    return contains(key) ? (*this)[key] : fallback;
}

// Covers only the types listed below; a new one needs a line here and its specialisation declared
// in the header.
#define JSON_VALUE_GET(type)                                                                                           \
    template <>                                                                                                        \
    type JsonValue::get<type>() const                                                                                  \
    {                                                                                                                  \
        return read<type>(JSON_OF(*this));                                                                             \
    }
JSON_VALUE_GET(std::string)
JSON_VALUE_GET(QString)
JSON_VALUE_GET(long long)
JSON_VALUE_GET(long)
JSON_VALUE_GET(int)
JSON_VALUE_GET(unsigned long)
JSON_VALUE_GET(double)
JSON_VALUE_GET(bool)
JSON_VALUE_GET(std::vector<long long>)
JSON_VALUE_GET(std::vector<std::string>)
#undef JSON_VALUE_GET

std::vector<JsonValue> JsonValue::elements() const
{
    std::vector<JsonValue> out;
    const Json &j = JSON_OF(*this);
    if (j.is_array())
        for (const Json &element : j)
            out.push_back(JsonValue(_root, &element));
    return out;
}

std::vector<std::string> JsonValue::keys() const
{
    std::vector<std::string> out;
    const Json &j = JSON_OF(*this);
    if (j.is_object())
        for (auto it = j.begin(); it != j.end(); ++it)
            out.push_back(it.key());
    return out;
}

std::string JsonValue::dump(int indent) const { return JSON_OF(*this).dump(indent); }

// If the value shares this tree, as in j.set("self", j), ownNode() detaches first, so the old j is
// stored. Null becomes an object, which lets a default value be filled directly; on a list or
// scalar the library's own type error comes through, not std::invalid_argument.
JsonValue &JsonValue::set(std::string_view key, JsonValue value)
{
    Json copy = JSON_OF(value);
    Json &own = *static_cast<Json *>(ownNode());
    if (own.is_null())
        own = Json::object();
    own[std::string(key)] = std::move(copy);
    return *this;
}

// Null becomes a list here; pushing onto an object or scalar throws the library's type error.
JsonValue &JsonValue::push_back(JsonValue value)
{
    Json copy = JSON_OF(value);
    Json &own = *static_cast<Json *>(ownNode());
    if (own.is_null())
        own = Json::array();
    own.push_back(std::move(copy));
    return *this;
}

// A missing key, or a value that is no object, leaves the content unchanged.
JsonValue &JsonValue::erase(std::string_view key)
{
    Json &own = *static_cast<Json *>(ownNode());
    if (own.is_object())
        own.erase(std::string(key));
    return *this;
}

// Compares content, not identity, so values from different trees can be equal, and the integer 1
// equals 1.0.
bool operator==(const JsonValue &a, const JsonValue &b) { return JSON_OF(a) == JSON_OF(b); }

void PrintTo(const JsonValue &value, std::ostream *out) { *out << value.dump(); }

std::ostream &operator<<(std::ostream &out, const JsonValue &value) { return out << value.dump(); }

JsonHolder JsonValue::holder() const { return JsonHolder(JSON_OF(*this)); }
