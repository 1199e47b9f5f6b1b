#pragma once

#include "shared/data/json_support.h"

#include <QList>
#include <QString>
#include <optional>

// Reading rules shared by every wire record. A JSON null and an absent key
// read alike. "required" keys must hold the stated type; "optional" keys
// give their default when absent and fail on another type; "lenient"
// integers never fail. Every failure throws AppError (kind InvalidArgument,
// naming the key), which ends the whole mapping.
namespace wire {

[[noreturn]] void typeError(const char *key, const QString &expected);

// null: none; an integer: itself; another number: its integral part (toward
// zero); anything else (texts of digits, truth values): none.
std::optional<qint64> readJsonInt(const Json &value);

// The member, or nullptr when the key is absent or null (or obj is no object).
const Json *member(const Json &obj, const char *key);

qint64 requiredInt(const Json &obj, const char *key);
QString requiredString(const Json &obj, const char *key);

qint64 optionalInt(const Json &obj, const char *key, qint64 def);
std::optional<qint64> optionalIntOrNone(const Json &obj, const char *key);
QString optionalString(const Json &obj, const char *key, const QString &def = {});
std::optional<QString> optionalStringOrNone(const Json &obj, const char *key);
bool optionalBool(const Json &obj, const char *key, bool def);
// nullptr when absent; throws when present and not an object / not a list.
const Json *optionalObject(const Json &obj, const char *key);
const Json *optionalList(const Json &obj, const char *key);

qint64 lenientInt(const Json &obj, const char *key, qint64 def);
std::optional<qint64> lenientIntOrNone(const Json &obj, const char *key);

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

} // namespace wire
