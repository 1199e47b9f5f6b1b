#pragma once

// The whole JSON library, for the files that read or build JSON values;
// headers that only name the type include "shared/data/json_support.h".

#include "shared/data/json_support.h"

#include <QString>
#include <nlohmann/json.hpp>
#include <string_view>
#include <vector>

// QString converts to and from JSON strings directly.
namespace nlohmann {
template <>
struct adl_serializer<QString> {
    static void to_json(ordered_json &j, const QString &s) { j = s.toStdString(); }
    static void to_json(json &j, const QString &s) { j = s.toStdString(); }
    static void from_json(const ordered_json &j, QString &s) { s = text(j.get_ref<const std::string &>()); }
    static void from_json(const json &j, QString &s) { s = text(j.get_ref<const std::string &>()); }

    // Qt's UTF-8 decoding drops a leading U+FEFF; a JSON text keeps every
    // character it holds, so that a login "\ufeffanna" is refused as holding
    // an invisible character instead of read as "anna".
    static QString text(std::string_view utf8)
    {
        QString out;
        std::size_t i = 0;
        while (utf8.substr(i, 3) == "\xEF\xBB\xBF") {
            out += QChar(0xFEFF);
            i += 3;
        }
        out += QString::fromUtf8(utf8.data() + i, qsizetype(utf8.size() - i));
        return out;
    }
};
} // namespace nlohmann

namespace json {

// A list of records read by `read`; elements that are not objects are
// skipped. Not a list at all fails.
template <typename T, typename Read>
QList<T> objectList(const Json &list, const char *what, Read read)
{
    if (list.is_null())
        return {};
    if (!list.is_array())
        typeError(what, QStringLiteral("список"));
    QList<T> out;
    for (const Json &e : list)
        if (e.is_object())
            out.append(read(e));
    return out;
}

// The object elements of "children", read by `read`.
template <typename T, typename Read>
QList<T> childList(const Json &obj, Read read)
{
    QList<T> out;
    if (const Json *children = strictList(obj, "children")) {
        for (const Json &e : *children)
            if (e.is_object())
                out.append(read(e));
    }
    return out;
}

// The member list of an object, for a writer that appends members it knows
// are new: the library's operator[] looks each key up in the list first,
// which makes an object of n members cost n² to build.
inline std::vector<Json::object_t::value_type> &memberList(Json &object)
{
    return static_cast<std::vector<Json::object_t::value_type> &>(object.get_ref<Json::object_t &>());
}

template <typename Node, typename Write>
Json childrenJson(const QList<Node> &children, Write write)
{
    Json out = Json::array();
    for (const Node &n : children)
        out.push_back(write(n));
    return out;
}

} // namespace json
