/*
 * Scans a format code once and moves its literal texts into a list, leaving one placeholder
 * character for each, whose offset from the base is the text's index in that list.
 */
#include "worksheet/core/models/format_literals.h"

namespace worksheet {

// Replaces quoted texts and backslash-escaped characters by placeholders.
QString extractFormatLiterals(QStringView in, QStringList *literals)
{
    if (!in.contains(u'"') && !in.contains(u'\\'))
        return in.toString();
    QString out;
    out.reserve(in.size());
    const qsizetype n = in.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = in[i];
        if (c == u'"') {
            const qsizetype close = in.indexOf(u'"', i + 1);
            // An unclosed quote, or one met when the list is full, stays as an ordinary character
            // and the scan goes on right behind it.
            if (close < 0 || literals->size() >= 255) {
                out += c;
                continue;
            }
            literals->append(in.mid(i + 1, close - i - 1).toString());
            // With an empty list, 0" kg" becomes 0 followed by U+E000, and entry 0 holds " kg".
            out += QChar(char16_t(kFormatLiteralBase + literals->size() - 1));
            i = close;
        } else if (c == u'\\' && i + 1 < n && literals->size() < 255) {
            literals->append(QString(in[i + 1]));
            out += QChar(char16_t(kFormatLiteralBase + literals->size() - 1));
            ++i;
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace worksheet
