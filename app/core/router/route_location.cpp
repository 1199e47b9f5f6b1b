/*
 * Splits a location text into a path and decoded query pairs, and writes it back with the pairs
 * encoded again. Parsing normalises the path, so different spellings of one route compare equal.
 * The path itself is neither decoded nor encoded here.
 */
#include "core/router/route_location.h"

#include <QByteArray>

// Works on UTF-8 bytes, so one character can give several escapes: "é" becomes "%C3%A9" and a
// space "%20".
QString encodeUriComponent(const QString &text)
{
    static const QByteArray keep = "-_.!~*'()";
    const QByteArray utf8 = text.toUtf8();
    QString out;
    out.reserve(utf8.size());
    for (const char ch : utf8) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || keep.contains(char(c)))
            out.append(QChar(c));
        else
            out.append(QStringLiteral("%%1").arg(c, 2, 16, QChar(u'0')).toUpper());
    }
    return out;
}

QString decodeUriComponent(const QString &text)
{
    return QString::fromUtf8(QByteArray::fromPercentEncoding(text.toUtf8()));
}

// For example, "users/?q=a+b%2Bc&flag#top" gives the path "/users" and the pairs q = "a b+c" and
// flag = "".
RouteLocation RouteLocation::parse(const QString &location)
{
    RouteLocation loc;
    QString rest = location;
    // The fragment is cut first, so a "?" behind "#" never starts a query.
    const int hash = int(rest.indexOf(u'#'));
    if (hash >= 0)
        rest.truncate(hash);
    const int q = int(rest.indexOf(u'?'));
    loc.path = q >= 0 ? rest.left(q) : rest;
    if (loc.path.isEmpty())
        loc.path = QStringLiteral("/");
    if (!loc.path.startsWith(u'/'))
        loc.path.prepend(u'/');
    // A trailing slash names the same route ("/users/" is "/users").
    while (loc.path.size() > 1 && loc.path.endsWith(u'/'))
        loc.path.chop(1);
    if (q >= 0) {
        const QString qs = rest.mid(q + 1);
        for (const QString &part : qs.split(u'&', Qt::SkipEmptyParts)) {
            const int eq = int(part.indexOf(u'='));
            QString key = eq >= 0 ? part.left(eq) : part;
            QString value = eq >= 0 ? part.mid(eq + 1) : QString();
            // Plus signs turn into spaces before decoding; the other way round, an encoded "%2B"
            // would end up as a space too.
            key.replace(u'+', u' ');
            value.replace(u'+', u' ');
            loc.query.append({decodeUriComponent(key), decodeUriComponent(value)});
        }
    }
    return loc;
}

// A key parsed without "=" is written with one: "flag" comes back as "flag=".
QString RouteLocation::queryString() const
{
    QStringList parts;
    for (const auto &[k, v] : query)
        parts.append(encodeUriComponent(k) + u'=' + encodeUriComponent(v));
    return parts.join(u'&');
}

QString RouteLocation::toString() const
{
    if (query.isEmpty())
        return path;
    return path + u'?' + queryString();
}

// An absent key and a key with an empty value both read as empty; the query list tells them apart.
QString RouteLocation::queryValue(const QString &key) const
{
    for (const auto &[k, v] : query)
        if (k == key)
            return v;
    return QString();
}
