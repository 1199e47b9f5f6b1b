#pragma once

// JSON for the whole program: nlohmann::ordered_json keeps key order (the
// settings file and journals are written in a fixed order) and tells integers
// from reals. This header names the type and the readers; headers that only
// pass JSON along include it, and parse the library's forward declarations
// alone.

#include <QString>
#include <QList>
#include <QStringList>
#include <nlohmann/json_fwd.hpp>
#include <optional>

// Only the name of the type: a file that reads or builds JSON includes
// "shared/data/json.h" (the full library and the QString conversion).
using Json = nlohmann::ordered_json;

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

// Wire reading rules, shared by every record that crosses the wire. A JSON
// null and an absent key read alike; "required" keys must hold the stated
// type; "strict" keys (above) give their default when absent and fail on
// another type; "lenient" integers never fail. Every failure throws AppError
// (kind InvalidArgument, naming the key), which ends the whole mapping.
[[noreturn]] void typeError(const char *key, const QString &expected);

// null: none; an integer: itself; another number: its integral part (toward
// zero); anything else (texts of digits, truth values): none.
std::optional<qint64> truncatedInt(const Json &value);

qint64 requiredInt(const Json &obj, const char *key);
QString requiredString(const Json &obj, const char *key);
// nullptr when absent; throws when present and not an object / not a list.
const Json *strictObject(const Json &obj, const char *key);
const Json *strictList(const Json &obj, const char *key);

qint64 lenientInt(const Json &obj, const char *key, qint64 def);
std::optional<qint64> lenientOptInt(const Json &obj, const char *key);

// Any value as its text, trimmed (a number as its decimal text); "" when absent.
QString textForm(const Json &obj, const char *key);

// Only JSON integers; any other element fails.
QList<qint64> strictIntList(const Json &obj, const char *key);
// Any JSON number cut to its integral part; any other element fails.
QList<qint64> numericIntList(const Json &obj, const char *key);

// A decimal integer text (optional sign); none otherwise.
std::optional<qint64> parseIndexText(const QString &text);

// Sorted ascending without repeats.
QList<qint64> sortedSet(QList<qint64> ids);
Json intListJson(const QList<qint64> &ids);
Json optionalJson(const std::optional<qint64> &value);
Json optionalJson(const std::optional<QString> &value);

} // namespace json
