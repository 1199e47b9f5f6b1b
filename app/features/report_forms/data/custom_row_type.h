#pragma once

#include <QString>
#include <optional>

// The kind of a custom row or column; stored and sent as its word.
enum class CustomRowType { global, miac, user };

inline QString customRowTypeDbValue(CustomRowType type)
{
    switch (type) {
    case CustomRowType::global:
        return QStringLiteral("global");
    case CustomRowType::miac:
        return QStringLiteral("miac");
    case CustomRowType::user:
        break;
    }
    return QStringLiteral("user");
}

// The member whose word equals the text exactly (case counts); none for an
// empty or unknown text.
inline std::optional<CustomRowType> customRowTypeFromDb(const QString &text)
{
    for (CustomRowType t : {CustomRowType::global, CustomRowType::miac, CustomRowType::user})
        if (customRowTypeDbValue(t) == text)
            return t;
    return std::nullopt;
}
