/*
 * Turns arbitrary text into file stems, worksheet names and XML text by replacing or dropping the
 * characters each target forbids. The worksheet cleaner first applies the XML cleaner, and the
 * unique-name allocator builds on the worksheet cleaner. The only state is the caller's set of
 * used names, which must be the same set for all sheets of one workbook.
 */
#include "shared/services/export/export_text_cleaners.h"

QString sanitizeExportFileStem(const QString &text, const QString &fallback, int maxLength)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return fallback;
    static const QString forbidden = QStringLiteral("\\/:*?\"<>|");
    QString out;
    out.reserve(trimmed.size());
    // "a:/b*" becomes "a_b_" here, and the trimming below makes it "a_b".
    for (const QChar c : trimmed) {
        const bool bad = c.unicode() < 0x20 || forbidden.contains(c);
        const QChar mapped = bad ? QChar(u'_') : c;
        // Runs of "_" (typed or produced) collapse into one.
        if (mapped == u'_' && !out.isEmpty() && out.back() == u'_')
            continue;
        out.append(mapped);
    }
    int start = 0;
    int end = out.size();
    while (start < end && out.at(start) == u'_')
        ++start;
    while (end > start && out.at(end - 1) == u'_')
        --end;
    out = out.mid(start, end - start);
    // Text made only of forbidden characters, such as "***", ends up empty here. The fallback is
    // returned as given, neither cleaned nor shortened.
    if (out.isEmpty())
        return fallback;
    // A negative maxLength switches the limit off.
    if (maxLength >= 0 && out.size() > maxLength)
        out.truncate(maxLength);
    return out;
}

QString sanitizeExcelWorksheetName(const QString &text)
{
    QString name = sanitizeOfficeOpenXmlText(text);
    static const QString forbidden = QStringLiteral(":\\/?*[]");
    for (QChar &c : name) {
        if (forbidden.contains(c))
            c = u'_';
    }
    name = name.trimmed();
    if (name.isEmpty())
        return QStringLiteral("Sheet1");
    if (name.size() > 31)
        name.truncate(31);
    return name;
}

QString allocateUniqueExcelWorksheetName(const QString &text, QSet<QString> &usedNames)
{
    const QString name = sanitizeExcelWorksheetName(text);
    QString result = name;
    // Excel compares sheet names without case, so "Data" and "data" collide and the set holds
    // lower-case forms.
    if (usedNames.contains(name.toLower())) {
        for (int n = 2; n <= 9999; ++n) {
            const QString suffix = QStringLiteral("_") + QString::number(n);
            // The base is cut to make room for the suffix within 31 units: a full-length name
            // keeps 29 units before "_2" and 28 before "_10".
            const int room = 31 - int(suffix.size());
            const QString base = name.size() > room ? name.left(room) : name;
            const QString candidate = base + suffix;
            if (!usedNames.contains(candidate.toLower())) {
                result = candidate;
                break;
            }
        }
    }
    usedNames.insert(result.toLower());
    return result;
}

QString sanitizeOfficeOpenXmlText(const QString &text)
{
    if (text.isEmpty())
        return text;
    QString out;
    out.reserve(text.size());
    const int n = int(text.size());
    for (int i = 0; i < n; ++i) {
        const char16_t u = text.at(i).unicode();
        // A complete surrogate pair is copied as two units and the index skips its second half. A
        // lone half is dropped, so the range test below sees only single-unit characters.
        if (QChar::isHighSurrogate(u)) {
            if (i + 1 < n && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
                out.append(text.at(i));
                out.append(text.at(i + 1));
                ++i;
            }
            continue;
        }
        if (QChar::isLowSurrogate(u))
            continue;
        const bool allowed = u == 0x09 || u == 0x0A || u == 0x0D || (u >= 0x20 && u <= 0xD7FF)
            || (u >= 0xE000 && u <= 0xFFFD);
        if (allowed)
            out.append(QChar(u));
    }
    return out;
}
