#pragma once

#include <QList>
#include <QMap>
#include <QString>

#include <utility>

// A location the router navigates to: "/path/segments?key=value&…".
struct RouteLocation {
    QString path;
    // Decoded query parameters in their written order (a key may repeat; the
    // first value counts for lookups).
    QList<std::pair<QString, QString>> query;

    static RouteLocation parse(const QString &location);
    // "/path" or "/path?k=v" with the values percent-encoded.
    QString toString() const;
    QString queryValue(const QString &key) const;
    bool hasQuery() const { return !query.isEmpty(); }
    // The query as written ("k=v&…"), encoded; empty without query.
    QString queryString() const;

    bool operator==(const RouteLocation &) const = default;
};

// Percent-encoding of one URI component (every character outside
// A-Z a-z 0-9 - _ . ! ~ * ' ( ) is encoded, as browsers' encodeURIComponent does).
QString encodeUriComponent(const QString &text);
QString decodeUriComponent(const QString &text);
