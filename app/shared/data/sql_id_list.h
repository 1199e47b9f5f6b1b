#pragma once

#include <QList>
#include <QString>

// A list of ids bound as one JSON text and read back through json_each: a
// statement over any number of organisations or tables binds one parameter,
// and its text is prepared once per connection whatever the list's length.
inline QString jsonIds(const QList<qint64> &ids)
{
    QString out;
    out.reserve(ids.size() * 6 + 2);
    out += QLatin1Char('[');
    for (qsizetype i = 0; i < ids.size(); ++i) {
        if (i)
            out += QLatin1Char(',');
        out += QString::number(ids[i]);
    }
    out += QLatin1Char(']');
    return out;
}

// What `IN` reads a jsonIds parameter through.
inline const QString kInIds = QStringLiteral("(SELECT value FROM json_each(?))");
