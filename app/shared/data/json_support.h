#pragma once

// JSON for the whole program: nlohmann::ordered_json keeps key order (the
// settings file and journals are written in a fixed order) and tells integers
// from reals. QString converts to and from JSON strings directly.

#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>
#include <optional>

using Json = nlohmann::ordered_json;

namespace nlohmann {
template <>
struct adl_serializer<QString> {
    static void to_json(ordered_json &j, const QString &s) { j = s.toStdString(); }
    static void to_json(json &j, const QString &s) { j = s.toStdString(); }
    static void from_json(const ordered_json &j, QString &s) { s = QString::fromStdString(j.get<std::string>()); }
    static void from_json(const json &j, QString &s) { s = QString::fromStdString(j.get<std::string>()); }
};
} // namespace nlohmann

namespace json {

// Parses UTF-8 JSON text; throws AppError with the parser's reason on failure.
Json parse(const QByteArray &utf8);
Json parse(const QString &text);
// Compact UTF-8 text (no blanks), non-ASCII kept as UTF-8.
QByteArray dumpCompact(const Json &value);
// Indented text with two blanks, no final newline.
QByteArray dumpIndented(const Json &value);

// The member of an object, or nullptr when the value is not an object, the
// key is missing or its value is null.
const Json *member(const Json &obj, const char *key);

// Tolerant readers: a missing key, a null or a value of another type gives
// the default. Integers accept a real with no fraction.
QString readString(const Json &obj, const char *key, const QString &def = {});
qint64 readInt(const Json &obj, const char *key, qint64 def = 0);
double readDouble(const Json &obj, const char *key, double def = 0.0);
bool readBool(const Json &obj, const char *key, bool def = false);
std::optional<qint64> readOptInt(const Json &obj, const char *key);
std::optional<QString> readOptString(const Json &obj, const char *key);
QStringList readStringList(const Json &obj, const char *key);
QList<qint64> readIntList(const Json &obj, const char *key);

// Strict readers: a missing key or null gives the default, any other type
// throws AppError naming the key.
QString strictString(const Json &obj, const char *key, const QString &def = {});
qint64 strictInt(const Json &obj, const char *key, qint64 def = 0);
double strictDouble(const Json &obj, const char *key, double def = 0.0);
bool strictBool(const Json &obj, const char *key, bool def = false);
std::optional<qint64> strictOptInt(const Json &obj, const char *key);
std::optional<QString> strictOptString(const Json &obj, const char *key);

} // namespace json
