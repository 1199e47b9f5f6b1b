/*
 * Writes and reads the server's timestamps, converting to UTC in both directions.
 */
#include "server/server_time.h"

#include <QTimeZone>

QString isoUtc(const QDateTime &time)
{
    return time.toUTC().toString(Qt::ISODateWithMs);
}

QString isoUtcNow()
{
    return isoUtc(QDateTime::currentDateTimeUtc());
}

std::optional<QDateTime> parseIsoUtc(const QString &text)
{
    const QString t = text.trimmed();
    QDateTime dt = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (!dt.isValid())
        dt = QDateTime::fromString(t, Qt::ISODate);
    if (!dt.isValid())
        return std::nullopt;
    // Relabels the clock time without shifting it: "2024-05-01T10:00:00" becomes 10:00 UTC
    // whatever the machine's zone.
    if (dt.timeSpec() == Qt::LocalTime)
        dt.setTimeZone(QTimeZone::utc());
    return dt.toUTC();
}
