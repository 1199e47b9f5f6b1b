#pragma once

#include "core/utils/app_error.h"
#include "shared/data/json.h"

#include <QList>

namespace json {

// The list under key, each element read by T::fromJson; missing or null is
// empty, anything but an array of objects throws.
template <typename T>
QList<T> strictObjectList(const Json &j, const char *key)
{
    QList<T> out;
    if (!j.is_object() || !j.contains(key) || j.at(key).is_null())
        return out;
    const Json &v = j.at(key);
    if (!v.is_array())
        throw AppError::invalidArgument(QString::fromUtf8(key), QStringLiteral("ожидается список"));
    for (const auto &e : v) {
        if (!e.is_object())
            throw AppError::invalidArgument(QString::fromUtf8(key), QStringLiteral("ожидается список объектов"));
        out << T::fromJson(e);
    }
    return out;
}

template <typename T>
Json objectListJson(const QList<T> &items)
{
    Json out = Json::array();
    for (const auto &item : items)
        out.push_back(item.toJson());
    return out;
}

// An object member read by T::fromJson; missing or not an object throws.
template <typename T>
T strictObject(const Json &j, const char *key)
{
    if (!j.is_object() || !j.contains(key) || !j.at(key).is_object())
        throw AppError::invalidArgument(QString::fromUtf8(key), QStringLiteral("ожидается объект"));
    return T::fromJson(j.at(key));
}

} // namespace json
