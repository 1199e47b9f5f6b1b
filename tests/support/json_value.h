#pragma once

// A JSON value for tests that read answers or build request bodies without
// the whole JSON library in their own file: parsing that library's header
// costs more build time than most tests take to run. It reads the way the
// library does (same parsing, same equality, same text from dump()), so an
// assertion written against it means what it meant against the library.
// Sub-values are views into the parsed answer; set()/push_back() copy a
// shared value before they change it.

#include "shared/data/json_support.h"

#include <QString>

#include <cstddef>
#include <initializer_list>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class JsonHolder;

class JsonValue {
public:
    JsonValue(); // null
    JsonValue(std::nullptr_t);
    JsonValue(bool value);
    JsonValue(int value);
    JsonValue(long value);
    JsonValue(long long value);
    JsonValue(unsigned value);
    JsonValue(unsigned long value);
    JsonValue(unsigned long long value);
    JsonValue(double value);
    JsonValue(const char *text);
    JsonValue(std::string_view text);
    JsonValue(const std::string &text);
    JsonValue(const QString &text);
    JsonValue(const JsonValue &other);
    JsonValue(JsonValue &&other) noexcept;
    JsonValue &operator=(const JsonValue &other);
    JsonValue &operator=(JsonValue &&other) noexcept;
    ~JsonValue();

    // The text parsed; throws std::invalid_argument when it is not JSON.
    static JsonValue parse(std::string_view text);
    // The text parsed, or a null value when it is not JSON.
    static JsonValue parseOrNull(std::string_view text);
    static JsonValue object(std::initializer_list<std::pair<std::string_view, JsonValue>> members = {});
    static JsonValue array(std::initializer_list<JsonValue> elements = {});

    bool is_null() const;
    bool is_object() const;
    bool is_array() const;
    bool is_string() const;
    bool is_number() const;
    bool is_number_integer() const;
    bool is_boolean() const;

    bool contains(std::string_view key) const;
    // Members of an object, elements of a list; 0 for null, 1 for any other value.
    std::size_t size() const;
    bool empty() const;

    // A member, or null when the object lacks it (or this is no object).
    JsonValue operator[](std::string_view key) const;
    JsonValue operator[](const char *key) const { return (*this)[std::string_view(key)]; }
    // An element, or null past the end (or when this is no list).
    JsonValue operator[](std::size_t index) const;
    JsonValue operator[](int index) const { return (*this)[std::size_t(index)]; }
    // The same, but throwing std::out_of_range where those answer null.
    JsonValue at(std::string_view key) const;
    JsonValue at(std::size_t index) const;

    // A member's value, or the fallback when the object lacks it; throws
    // std::invalid_argument when the member holds another type.
    std::string value(std::string_view key, const char *fallback) const;
    std::string value(std::string_view key, const std::string &fallback) const;
    long long value(std::string_view key, long long fallback) const;
    long long value(std::string_view key, long fallback) const { return value(key, (long long)fallback); }
    long long value(std::string_view key, int fallback) const { return value(key, (long long)fallback); }
    double value(std::string_view key, double fallback) const;
    bool value(std::string_view key, bool fallback) const;
    JsonValue value(std::string_view key, const JsonValue &fallback) const;

    // The value as T (std::string, QString, long long, long, int, unsigned
    // long, double, bool, std::vector<long long>, std::vector<std::string>); throws
    // std::invalid_argument when it holds another type.
    template <typename T>
    T get() const;

    // A list's elements, and an object's keys in the order the text has them
    // (objects compare in that order too, as the program's own JSON does).
    std::vector<JsonValue> elements() const;
    std::vector<std::string> keys() const;

    // The value as JSON text; indent >= 0 prints it on several lines.
    std::string dump(int indent = -1) const;

    JsonValue &set(std::string_view key, JsonValue value);
    JsonValue &push_back(JsonValue value);
    JsonValue &erase(std::string_view key);

    friend bool operator==(const JsonValue &a, const JsonValue &b);
    template <typename T>
    friend bool operator==(const JsonValue &a, const T &b)
    {
        return a == JsonValue(b);
    }

    // The same value for the API client's calls that take a body in a
    // holder (include "shared/data/json_holder.h" to use it).
    JsonHolder holder() const;

private:
    struct Node;
    JsonValue(std::shared_ptr<Node> root, const void *at);
    static JsonValue holding(Json &&value);
    const void *node() const;
    void *ownNode();

    std::shared_ptr<Node> _root;
    const void *_at = nullptr; // inside _root
};

template <> std::string JsonValue::get<std::string>() const;
template <> QString JsonValue::get<QString>() const;
template <> long long JsonValue::get<long long>() const;
template <> long JsonValue::get<long>() const;
template <> int JsonValue::get<int>() const;
template <> unsigned long JsonValue::get<unsigned long>() const;
template <> double JsonValue::get<double>() const;
template <> bool JsonValue::get<bool>() const;
template <> std::vector<long long> JsonValue::get<std::vector<long long>>() const;
template <> std::vector<std::string> JsonValue::get<std::vector<std::string>>() const;

void PrintTo(const JsonValue &value, std::ostream *out);
std::ostream &operator<<(std::ostream &out, const JsonValue &value);
