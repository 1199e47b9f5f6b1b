#pragma once

#include <QString>

// The report-year stamp at the end of a control comment or an indicator
// title ("_2025a"): what a structural edit or the comment generator writes,
// and what comparisons of comments leave out.
namespace AxisMutationControlCommentStamp {

// The text without its last stamp ("-", "_" or a blank, four digits, an
// optional lower-case Latin letter, then only blanks) and trailing blanks.
QString stripYearSuffix(const QString &text);
// The stripped text followed by "_<year>a", or the stamp alone.
QString apply(const QString &text, int year);
// The stamp's letter: the first of the trimmed, lower-cased text when it is
// a to z, otherwise "a".
QChar normalizeLetter(const QString &letter);

} // namespace AxisMutationControlCommentStamp
