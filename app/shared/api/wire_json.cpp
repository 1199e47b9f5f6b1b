#include "shared/api/wire_json.h"

#include "core/utils/app_error.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace wire {

void typeError(const char *key, const QString &expected)
{
    throw AppError::invalidArgument(QString::fromUtf8(key), QStringLiteral("ожидается ") + expected);
}

std::optional<qint64> readJsonInt(const Json &value)
{
    if (value.is_number_integer())
        return value.get<qint64>();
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

const Json *member(const Json &obj, const char *key)
{
    return json::member(obj, key);
}

qint64 requiredInt(const Json &obj, const char *key)
{
    const Json *v = member(obj, key);
    if (!v || !v->is_number_integer())
        typeError(key, QStringLiteral("целое число"));
    return v->get<qint64>();
}

QString requiredString(const Json &obj, const char *key)
{
    const Json *v = member(obj, key);
    if (!v || !v->is_string())
        typeError(key, QStringLiteral("текст"));
    return v->get<QString>();
}

qint64 optionalInt(const Json &obj, const char *key, qint64 def)
{
    const Json *v = member(obj, key);
    if (!v)
        return def;
    if (!v->is_number_integer())
        typeError(key, QStringLiteral("целое число"));
    return v->get<qint64>();
}

std::optional<qint64> optionalIntOrNone(const Json &obj, const char *key)
{
    if (!member(obj, key))
        return std::nullopt;
    return optionalInt(obj, key, 0);
}

QString optionalString(const Json &obj, const char *key, const QString &def)
{
    const Json *v = member(obj, key);
    if (!v)
        return def;
    if (!v->is_string())
        typeError(key, QStringLiteral("текст"));
    return v->get<QString>();
}

std::optional<QString> optionalStringOrNone(const Json &obj, const char *key)
{
    if (!member(obj, key))
        return std::nullopt;
    return optionalString(obj, key);
}

bool optionalBool(const Json &obj, const char *key, bool def)
{
    const Json *v = member(obj, key);
    if (!v)
        return def;
    if (!v->is_boolean())
        typeError(key, QStringLiteral("логическое значение"));
    return v->get<bool>();
}

const Json *optionalObject(const Json &obj, const char *key)
{
    const Json *v = member(obj, key);
    if (v && !v->is_object())
        typeError(key, QStringLiteral("объект"));
    return v;
}

const Json *optionalList(const Json &obj, const char *key)
{
    const Json *v = member(obj, key);
    if (v && !v->is_array())
        typeError(key, QStringLiteral("список"));
    return v;
}

qint64 lenientInt(const Json &obj, const char *key, qint64 def)
{
    return lenientIntOrNone(obj, key).value_or(def);
}

std::optional<qint64> lenientIntOrNone(const Json &obj, const char *key)
{
    const Json *v = member(obj, key);
    return v ? readJsonInt(*v) : std::nullopt;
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
    if (const Json *list = optionalList(obj, key)) {
        for (const Json &e : *list) {
            if (!e.is_number_integer())
                typeError(key, QStringLiteral("список целых чисел"));
            out.append(e.get<qint64>());
        }
    }
    return out;
}

QList<qint64> numericIntList(const Json &obj, const char *key)
{
    QList<qint64> out;
    if (const Json *list = optionalList(obj, key)) {
        for (const Json &e : *list) {
            const std::optional<qint64> n = e.is_number() ? readJsonInt(e) : std::nullopt;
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

} // namespace wire
