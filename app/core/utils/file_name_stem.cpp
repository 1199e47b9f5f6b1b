/*
 * Turns a name into a file stem in one pass over its trimmed, lower-cased characters, then strips
 * an underscore left at either end. For example, "Отчёт - 2024" becomes "otchyot_2024".
 */
#include "core/utils/file_name_stem.h"

namespace {

// Latin spelling of "а".."я" in alphabet order; "ё" is outside that range.
const char *const kRussianLatin[32] = {
    "a", "b", "v", "g", "d", "e", "zh", "z", "i", "y", "k", "l", "m", "n", "o", "p",
    "r", "s", "t", "u", "f", "h", "ts", "ch", "sh", "sch", "", "y", "", "e", "yu", "ya",
};

} // namespace

QString transliterateForFileName(const QString &text)
{
    QString out;
    const QString trimmed = text.trimmed();
    out.reserve(trimmed.size() * 2);
    bool lastUnderscore = false;
    auto append = [&](QLatin1StringView piece) {
        // The hard and soft signs have empty spellings. Returning before the flag is cleared keeps
        // "а ъ б" at "a_b" rather than "a__b".
        if (piece.isEmpty())
            return;
        out += piece;
        lastUnderscore = false;
    };
    for (const QChar raw : trimmed) {
        // Lowering first brings capitals, "Ё" included, into the ranges tested below.
        const QChar c = raw.toLower();
        const char16_t u = c.unicode();
        if (u >= 0x0430 && u <= 0x044F) {
            append(QLatin1StringView(kRussianLatin[u - 0x0430]));
        } else if (u == 0x0451) { // ё
            append(QLatin1StringView("yo"));
        } else if ((u >= 'a' && u <= 'z') || (u >= '0' && u <= '9')) {
            out += c;
            lastUnderscore = false;
        } else if (u == ' ' || u == '-' || u == '_' || u == '.') {
            if (!lastUnderscore)
                out += QLatin1Char('_');
            lastUnderscore = true;
        }
    }
    // Runs were already collapsed, so at most one underscore stands at each end and one removal is
    // enough.
    if (out.startsWith(QLatin1Char('_')))
        out.remove(0, 1);
    if (out.endsWith(QLatin1Char('_')))
        out.chop(1);
    return out.isEmpty() ? QStringLiteral("db") : out;
}
