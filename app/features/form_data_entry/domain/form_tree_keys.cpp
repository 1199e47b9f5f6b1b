/*
 * Writes the text keys of tree nodes and reads them back; parseFormTreeKey undoes the two key
 * builders, so a prefix or separator must change on both sides together.
 */
#include "features/form_data_entry/domain/form_tree_keys.h"

#include <QStringList>

namespace {

std::optional<qint64> integer(const QString &text)
{
    // toLongLong returns 0 on failure, so without the flag bad text would pass for id 0.
    bool ok = false;
    const qint64 v = text.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return v;
}

} // namespace

QString formTreeKey(qint64 formId)
{
    return QStringLiteral("f%1").arg(formId);
}

QString tableTreeKey(qint64 formId, qint64 tableId)
{
    return QStringLiteral("t_%1_%2").arg(formId).arg(tableId);
}

std::optional<FormTreeKey> parseFormTreeKey(const QString &key)
{
    if (key.startsWith(QLatin1String("t_"))) {
        const QStringList parts = key.split(QLatin1Char('_'));
        // split keeps empty parts, so "t_5_" passes this count and is rejected only when its empty
        // third part fails to parse.
        if (parts.size() != 3)
            return std::nullopt;
        const auto form = integer(parts[1]);
        const auto table = integer(parts[2]);
        if (!form || !table)
            return std::nullopt;
        return FormTreeKey{*form, *table};
    }
    if (key.startsWith(QLatin1Char('f'))) {
        const auto form = integer(key.mid(1));
        if (!form)
            return std::nullopt;
        return FormTreeKey{*form, std::nullopt};
    }
    return std::nullopt;
}
