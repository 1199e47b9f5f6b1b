#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

// Times the server stores: ISO-8601 in UTC with milliseconds and "Z".
QString isoUtc(const QDateTime &time);
QString isoUtcNow();
// A text without an offset is taken as UTC. None when it does not read.
std::optional<QDateTime> parseIsoUtc(const QString &text);
