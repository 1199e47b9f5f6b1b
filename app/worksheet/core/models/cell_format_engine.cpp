/*
 * Turns a cell value and a spreadsheet format code into display text and, at times, a colour.
 * formatRich picks a renderer by format kind and value type. The section path splits the code at
 * semicolons, strips leading bracket tags, chooses one section by condition or sign, and fills its
 * digit pattern through formatNumericCode. While a section is rewritten, its literals wait in a
 * list with private-use characters in their place, and they go back last. The string views used on
 * the way point into the caller's code, which must stay alive during the call.
 */
#include "worksheet/core/models/cell_format_engine.h"

#include "worksheet/core/models/date_time_formatter.h"
#include "worksheet/core/models/format_literals.h"
#include "core/utils/number_text.h"

#include <QStringList>
#include <cmath>
#include <numeric>

namespace worksheet {

namespace {

// Literal number n is held in the text as the character kLiteralBase + n. The fill marker bounds
// that range from above, so isPlaceholder has to stop short of it.
constexpr char16_t kLiteralBase = kFormatLiteralBase;
constexpr char16_t kFillMarker = 0xE100;
// Assumed width of one character in logical pixels; the length of a fill is estimated with it, not
// measured from a font.
constexpr double kFillCharWidth = 8.4;

bool isPlaceholder(QChar c) { return c.unicode() >= kLiteralBase && c.unicode() < kFillMarker; }
bool isDigitPlaceholder(QChar c) { return c == u'0' || c == u'#' || c == u'?'; }
bool isAsciiDigit(QChar c) { return c.unicode() >= u'0' && c.unicode() <= u'9'; }

enum class Op { gt, lt, ge, le, eq, ne };

struct Condition {
    Op op;
    double number;

    bool evaluate(double x) const
    {
        // Only "<>" holds for NaN, the same answer that plain comparison of doubles gives.
        if (std::isnan(x))
            return op == Op::ne;
        switch (op) {
        case Op::gt: return x > number;
        case Op::lt: return x < number;
        case Op::ge: return x >= number;
        case Op::le: return x <= number;
        case Op::eq: return x == number;
        case Op::ne: return x != number;
        }
        return false;
    }
};

// What the leading bracket tags of one section say, plus the body left after them. The views own
// no text, so they are valid only while the format code lives.
struct SectionMetadata {
    std::optional<Argb> color;
    std::optional<Condition> condition;
    QStringView localeCode;
    bool hasLocale = false;
    QStringView currencySymbol;
    QStringView body;
};

// Cuts the code at every ";" outside double quotes; the last section counts
// even when empty.
int splitSections(QStringView code, QStringView *sections, int capacity)
{
    // "0;(0);" gives three sections, the third empty, and an empty code gives one. Once the
    // capacity is reached, further sections are dropped.
    int count = 0;
    bool quoted = false;
    qsizetype start = 0;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        if (c == u'"') {
            quoted = !quoted;
        } else if (c == u';' && !quoted) {
            if (count < capacity)
                sections[count++] = code.mid(start, i - start);
            start = i + 1;
        }
    }
    if (count < capacity)
        sections[count++] = code.mid(start);
    return count;
}

std::optional<Argb> namedColor(QStringView tag)
{
    static const struct {
        const char16_t *name;
        Argb color;
    } names[] = {{u"black", 0xFF000000}, {u"blue", 0xFF0000FF},  {u"cyan", 0xFF00FFFF},  {u"green", 0xFF008000},
                 {u"magenta", 0xFFFF00FF}, {u"red", 0xFFFF0000}, {u"white", 0xFFFFFFFF}, {u"yellow", 0xFFFFFF00}};
    // The names have three to seven letters, so other lengths are turned away before the
    // comparisons.
    if (tag.size() < 3 || tag.size() > 7)
        return std::nullopt;
    for (const auto &entry : names)
        if (tag.compare(QStringView(entry.name), Qt::CaseInsensitive) == 0)
            return entry.color;
    return std::nullopt;
}

// Keeps two failures apart: a tag that is no condition leaves isConditionTag false, while an
// operator with an unreadable number sets it and still returns nothing. The caller can then
// swallow the second kind instead of leaving it in the body.
std::optional<Condition> parseCondition(QStringView tag, bool *isConditionTag)
{
    *isConditionTag = false;
    Op op;
    // The two-character operators are tried first; otherwise ">=5" would be taken as ">" followed
    // by the text "=5".
    qsizetype length = 2;
    if (tag.startsWith(u">="))
        op = Op::ge;
    else if (tag.startsWith(u"<="))
        op = Op::le;
    else if (tag.startsWith(u"<>"))
        op = Op::ne;
    else {
        length = 1;
        if (tag.startsWith(u'>'))
            op = Op::gt;
        else if (tag.startsWith(u'<'))
            op = Op::lt;
        else if (tag.startsWith(u'='))
            op = Op::eq;
        else
            return std::nullopt;
    }
    if (tag.size() <= length)
        return std::nullopt;
    *isConditionTag = true;
    double number = 0;
    if (!numtext::gridParseDouble(tag.mid(length).trimmed(), &number))
        return std::nullopt;
    return Condition{op, number};
}

// Reads tags from the front until one is unknown or unclosed; that one stays in the body.
// "[Red][>100]0.0" gives red, the condition > 100 and the body "0.0". A later tag of the same kind
// replaces the earlier one.
SectionMetadata parseBracketMetadata(QStringView section)
{
    SectionMetadata meta;
    QStringView rest = section;
    while (rest.startsWith(u'[')) {
        const qsizetype close = rest.indexOf(u']');
        if (close < 0)
            break;
        const QStringView tag = rest.mid(1, close - 1);
        bool consumed = true;
        bool isCondition = false;
        const std::optional<Condition> condition = parseCondition(tag, &isCondition);
        if (const auto color = namedColor(tag)) {
            meta.color = color;
        } else if (tag.size() > 5 && (tag[0] == u'C' || tag[0] == u'c') && tag.mid(1, 4) == u"olor") {
            const QStringView digits = tag.mid(5);
            bool allDigits = !digits.isEmpty();
            for (QChar c : digits)
                allDigits = allDigits && isAsciiDigit(c);
            // At most three digits are converted; a longer number becomes index 0, which has no
            // colour. A numbered tag outside the palette is still consumed, just without effect.
            if (!allDigits) {
                consumed = false;
            } else if (const auto color = CellFormatEngine::paletteColor(digits.size() > 3 ? 0 : digits.toInt())) {
                meta.color = color;
            }
        } else if (isCondition) {
            // A condition whose number does not read is dropped.
            if (condition)
                meta.condition = condition;
        } else if (tag.startsWith(u'$')) {
            // "[$€-407]" splits into the symbol "€" and the locale "407"; "[$-407]" carries a
            // locale alone and "[$€]" a symbol alone.
            const QStringView text = tag.mid(1);
            const qsizetype dash = text.indexOf(u'-');
            if (dash == 0) {
                meta.localeCode = text.mid(1);
                meta.hasLocale = true;
            } else if (dash > 0) {
                meta.currencySymbol = text.left(dash);
                meta.localeCode = text.mid(dash + 1);
                meta.hasLocale = true;
            } else if (!text.isEmpty()) {
                meta.currencySymbol = text;
            }
        } else {
            consumed = false;
        }
        if (!consumed)
            break;
        rest = rest.mid(close + 1);
    }
    meta.body = rest;
    return meta;
}


void restoreLiterals(QString &text, const QStringList &literals)
{
    if (literals.isEmpty())
        return;
    QString out;
    out.reserve(text.size() + 16);
    for (QChar c : std::as_const(text)) {
        // A character in the placeholder range with no matching literal is kept as it is.
        if (isPlaceholder(c) && c.unicode() - kLiteralBase < literals.size())
            out += literals[c.unicode() - kLiteralBase];
        else
            out += c;
    }
    text = out;
}

// "_x" becomes one blank; "*x" becomes the fill marker, the character after
// the last asterisk being the fill character.
void applyUnderscoreAndAsterisk(QString &s, QChar *fillChar)
{
    // The blank pass goes first, so in "_*x" the asterisk is used up by the blank and does not
    // start a fill. A placeholder after either sign is left alone, since swallowing it would lose
    // the literal it stands for.
    if (s.contains(u'_')) {
        for (qsizetype i = 0; i + 1 < s.size(); ++i)
            if (s[i] == u'_' && !isPlaceholder(s[i + 1]))
                s.replace(i, 2, QChar(u' '));
    }
    if (s.contains(u'*')) {
        for (qsizetype i = 0; i + 1 < s.size(); ++i) {
            if (s[i] == u'*' && !isPlaceholder(s[i + 1])) {
                *fillChar = s[i + 1];
                s.replace(i, 2, QChar(kFillMarker));
            }
        }
    }
}

// Needs the text with its number already in place, because the fill takes the room the other
// characters leave. At width 100 with five characters beside the marker, 100 - 42 leaves 58, and
// 58 / 8.4 gives six fill characters. Without a positive width a single blank is used; with no
// room left the marker disappears.
void applyRepeatFill(QString &s, QChar fillChar, std::optional<double> width)
{
    if (!s.contains(QChar(kFillMarker)))
        return;
    QString fill;
    if (width && *width > 0) {
        const double room = *width - kFillCharWidth * double(s.size() - s.count(QChar(kFillMarker)));
        if (room > 0)
            fill = QString(qsizetype(std::floor(room / kFillCharWidth)), fillChar);
    } else {
        fill = QStringLiteral(" ");
    }
    s.replace(QChar(kFillMarker), fill);
}

// "[?#] blanks* / blanks* [?#0-9]" anywhere in the body.
bool hasFractionPattern(QStringView s)
{
    // An earlier slash may belong to other text, so the search goes on past one that does not fit.
    // A 0 just before the slash does not make a fraction, though a digit after it may.
    for (qsizetype slash = s.indexOf(u'/'); slash >= 0; slash = s.indexOf(u'/', slash + 1)) {
        qsizetype before = slash - 1;
        while (before >= 0 && s[before].isSpace())
            --before;
        qsizetype after = slash + 1;
        while (after < s.size() && s[after].isSpace())
            ++after;
        if (before >= 0 && (s[before] == u'?' || s[before] == u'#') && after < s.size()
            && (s[after] == u'?' || s[after] == u'#' || isAsciiDigit(s[after])))
            return true;
    }
    return false;
}

// Removes the commas that directly follow the last digit placeholder and
// answers the divisor they stand for.
double takeCommaScaler(QString &s)
{
    // "0.0,," becomes "0.0" with the divisor 1000000. In "#,##0" the comma lies before the last
    // placeholder, so it stays as the grouping mark and the divisor is 1.
    qsizetype last = -1;
    for (qsizetype i = s.size() - 1; i >= 0; --i) {
        if (isDigitPlaceholder(s[i])) {
            last = i;
            break;
        }
    }
    if (last < 0)
        return 1;
    qsizetype end = last + 1;
    while (end < s.size() && s[end] == u',')
        ++end;
    const qsizetype commas = end - last - 1;
    if (commas == 0)
        return 1;
    s.remove(last + 1, commas);
    return std::pow(1000.0, double(commas));
}

// First run of "[#0][#0,]*\.?[0#?]*".
bool findNumericRun(QStringView s, qsizetype *start, qsizetype *length)
{
    const qsizetype n = s.size();
    for (qsizetype i = 0; i < n; ++i) {
        // A "?" cannot open a run, only continue one. "$#,##0.00" gives start 1 and length 8.
        if (s[i] != u'#' && s[i] != u'0')
            continue;
        qsizetype j = i + 1;
        while (j < n && (s[j] == u'#' || s[j] == u'0' || s[j] == u','))
            ++j;
        if (j < n && s[j] == u'.')
            ++j;
        while (j < n && isDigitPlaceholder(s[j]))
            ++j;
        *start = i;
        *length = j - i;
        return true;
    }
    return false;
}

// Builds the text of one section around its number. formatWithSections passes a magnitude, so no
// minus is written here in the middle of the text.
QString applyFormatSection(QStringView sectionBody, std::optional<double> width, const FormatLocale &locale,
                           QStringView currencySymbol, double value)
{
    // Plain codes such as "#,##0.00" need none of the rewriting steps below:
    // render the numeric run straight from the code.
    bool plain = currencySymbol.isEmpty();
    qsizetype lastPlaceholder = -1;
    for (qsizetype i = 0; plain && i < sectionBody.size(); ++i) {
        const QChar c = sectionBody[i];
        plain = !(c == u'"' || c == u'\\' || c == u'_' || c == u'*' || c == u'?' || c == u'$');
        if (c == u'0' || c == u'#')
            lastPlaceholder = i;
    }
    // A comma right after the last placeholder needs the full path: the run found in "0.0," ends
    // before that comma, which would then show up as text.
    if (plain && !(lastPlaceholder >= 0 && lastPlaceholder + 1 < sectionBody.size() && sectionBody[lastPlaceholder + 1] == u',')) {
        qsizetype runStart = 0;
        qsizetype runLength = 0;
        // A section without digit placeholders, such as a lone "-" for zero, is shown as its own
        // text.
        if (!findNumericRun(sectionBody, &runStart, &runLength))
            return sectionBody.toString();
        QString rendered = CellFormatEngine::formatNumericCode(sectionBody.mid(runStart, runLength), locale, value);
        if (runStart == 0 && runLength == sectionBody.size())
            return rendered;
        return sectionBody.left(runStart).toString() + rendered + sectionBody.mid(runStart + runLength).toString();
    }

    QStringList literals;
    // Literals leave first so that the steps below cannot rewrite a quoted "*" or "?"; for the
    // same reason restoreLiterals must come last.
    QString s = extractFormatLiterals(sectionBody, &literals);
    QChar fillChar;
    applyUnderscoreAndAsterisk(s, &fillChar);
    // Outside a fraction a "?" turns into a blank here, so it no longer counts as a decimal place
    // when the run is rendered.
    if (s.contains(u'?') && !hasFractionPattern(s))
        s.replace(u'?', u' ');
    // Recorded before the replacement, because afterwards the body no longer tells whether the
    // symbol has found its place. Without a "$" in the body the symbol goes in front.
    const bool bodyHasDollar = s.contains(u'$');
    if (!currencySymbol.isEmpty() && bodyHasDollar)
        s.replace(QStringLiteral("$"), currencySymbol.toString());
    // The scaling commas go before the run is looked up, so they do not remain behind as text.
    // 1234567 under "0.0,," becomes 1.234567 and reads "1.2".
    value /= takeCommaScaler(s);
    qsizetype runStart = 0;
    qsizetype runLength = 0;
    if (findNumericRun(s, &runStart, &runLength)) {
        QString rendered = CellFormatEngine::formatNumericCode(QStringView(s).mid(runStart, runLength), locale, value);
        if (runStart == 0 && runLength == s.size())
            s = std::move(rendered);
        else
            s.replace(runStart, runLength, rendered);
    }
    if (!currencySymbol.isEmpty() && !bodyHasDollar)
        s.prepend(currencySymbol);
    // Runs once the number and the currency symbol are in, as both take room from the fill.
    if (!fillChar.isNull())
        applyRepeatFill(s, fillChar, width);
    restoreLiterals(s, literals);
    return s;
}

// For NaN and the infinities only: callers test isfinite first, since a finite value would be
// named an infinity too.
QString nonFiniteText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    return value < 0 ? QStringLiteral("-Infinity") : QStringLiteral("Infinity");
}

// A code without a point has no decimals. Question marks count only on request: formatNumericCode
// asks for them, the percentage and scientific renderers do not.
int countAfterFirstDot(QStringView code, bool countQuestionMarks)
{
    const qsizetype dot = code.indexOf(u'.');
    if (dot < 0)
        return 0;
    int count = 0;
    for (qsizetype i = dot + 1; i < code.size(); ++i) {
        const QChar c = code[i];
        if (c == u'0' || c == u'#' || (countQuestionMarks && c == u'?'))
            ++count;
    }
    return count;
}

} // namespace

// Palette numbers start at 1 and the table at 0, hence the shift by one. Index 3 reads the third
// entry and gets a full alpha byte, giving 0xFFFF0000.
std::optional<Argb> CellFormatEngine::paletteColor(int index)
{
    static const quint32 palette[56] = {
        0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF, 0x800000, 0x008000, 0x000080, 0x808000,
        0x800080, 0x008080, 0xC0C0C0, 0x808080, 0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF, 0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF,
        0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000, 0x008080, 0x0000FF, 0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99,
        0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99, 0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696,
        0x003366, 0x339966, 0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333};
    if (index < 1 || index > 56)
        return std::nullopt;
    return Argb(0xFF000000u | palette[index - 1]);
}

// Writes the magnitude as plain digits first, then copies them out with separators added. The code
// sets the number of decimals and whether to group; the locale supplies the separator characters.
// With "," and "." as separators, 1234.5 under "#,##0.00" reads "1,234.50".
QString CellFormatEngine::formatNumericCode(QStringView codeView, const FormatLocale &locale, double value)
{
    if (!std::isfinite(value))
        return nonFiniteText(value);
    double magnitude = std::fabs(value);
    // Copy the code only when it carries scaling commas to strip.
    QString scaled;
    QStringView code = codeView;
    qsizetype lastPlaceholder = codeView.size() - 1;
    while (lastPlaceholder >= 0 && !isDigitPlaceholder(codeView[lastPlaceholder]))
        --lastPlaceholder;
    // A caller may pass a code such as "#,##0," directly, so this public function has to take
    // scaling commas by itself.
    if (lastPlaceholder >= 0 && lastPlaceholder + 1 < codeView.size() && codeView[lastPlaceholder + 1] == u',') {
        scaled = codeView.toString();
        magnitude /= takeCommaScaler(scaled);
        code = scaled;
    }
    const int decimals = countAfterFirstDot(code, true);
    // The largest double has 309 integer digits, which leaves 111 places for the point and the
    // decimals.
    char digits[420];
    const int length = numtext::fixedMagnitude(magnitude, decimals, digits, int(sizeof digits));
    int intDigits = 0;
    while (intDigits < length && digits[intDigits] != '.')
        ++intDigits;
    // Checked on the stripped code, where a comma still present is a grouping mark and no longer a
    // scaling one.
    const bool grouped = code.contains(u',');
    const bool pointed = grouped || code.contains(u'.');
    QString out;
    out.reserve(length + length / 3 + 2);
    if (value < 0)
        out += u'-';
    // A separator goes where a multiple of three digits is still to come: for 1234567 before the
    // second and the fifth digit, giving 1,234,567.
    for (int i = 0; i < intDigits; ++i) {
        if (grouped && intDigits >= 4 && i > 0 && (intDigits - i) % 3 == 0)
            out += locale.thousandsSeparator;
        out += QLatin1Char(digits[i]);
    }
    if (intDigits < length) {
        out += pointed ? locale.decimalSeparator : QChar(u'.');
        for (int i = intDigits + 1; i < length; ++i)
            out += QLatin1Char(digits[i]);
    }
    return out;
}

// Renders the magnitude and puts any minus in front of the finished text, so a negative amount
// reads "-$5.00" and not "$-5.00". With several sections and no conditions, the negative section
// carries its own mark: -5 under "0;(0)" reads "(5)".
CellFormatResult CellFormatEngine::formatWithSections(QStringView code, double value, std::optional<double> width)
{
    constexpr int maxSections = 8;
    QStringView sections[maxSections];
    const int count = splitSections(code, sections, maxSections);
    SectionMetadata metas[maxSections];
    bool anyCondition = false;
    const FormatLocale *locale = nullptr;
    QStringView currency;
    // The first locale and the first currency symbol found in any section serve the whole format,
    // so a tag in the first section also reaches the negative one.
    for (int i = 0; i < count; ++i) {
        metas[i] = parseBracketMetadata(sections[i]);
        anyCondition = anyCondition || metas[i].condition.has_value();
        if (!locale && metas[i].hasLocale && !metas[i].localeCode.isEmpty())
            locale = &FormatLocale::fromLcid(metas[i].localeCode);
        if (currency.isEmpty() && !metas[i].currencySymbol.isEmpty())
            currency = metas[i].currencySymbol;
    }
    if (!locale)
        locale = &FormatLocale::enUs();

    const double magnitude = std::fabs(value);
    int chosen = 0;
    double rendered = magnitude;
    bool minus = false;
    if (anyCondition) {
        // Conditions test the signed value, and the first one that holds wins. If none holds, the
        // first section without a condition is used, or section 0 when each has one.
        int held = -1;
        for (int i = 0; i < count && held < 0; ++i)
            if (metas[i].condition && metas[i].condition->evaluate(value))
                held = i;
        if (held >= 0) {
            chosen = held;
        } else {
            chosen = 0;
            for (int i = 0; i < count; ++i) {
                if (!metas[i].condition) {
                    chosen = i;
                    break;
                }
            }
            // Under "[>100]0.0;0" a -5 falls through to the unconditional second section, which
            // needs the minus added to read "-5".
            minus = value < 0 && !metas[chosen].condition;
        }
    } else if (count == 1) {
        minus = value < 0;
    } else if (count == 2) {
        // Zero goes with the positive values here; it gets a section of its own from three
        // sections on.
        chosen = value < 0 ? 1 : 0;
    } else {
        if (value > 0) {
            chosen = 0;
        } else if (value < 0) {
            chosen = 1;
        } else {
            chosen = 2;
            rendered = 0;
        }
    }
    QString text = applyFormatSection(metas[chosen].body, width, *locale, currency, rendered);
    if (minus)
        text.prepend(u'-');
    return CellFormatResult{text, metas[chosen].color};
}

// Cuts the code at the percent sign, as only the decimals before it count, and then appends one
// sign to the number. 0.1234 under "0.0%" becomes 12.34 and reads "12.3%".
QString CellFormatEngine::formatPercentage(QStringView code, double value)
{
    const qsizetype percent = code.indexOf(u'%');
    if (percent > 0)
        code = code.left(percent);
    const int decimals = countAfterFirstDot(code, false);
    const double scaled = value * 100;
    // Tested after the multiplication, which can overflow: 1e307 * 100 exceeds the range of a
    // double and reads "Infinity%".
    if (!std::isfinite(scaled))
        return nonFiniteText(scaled) + u'%';
    QString text = numtext::gridFixed(std::fabs(scaled), decimals) + u'%';
    if (value < 0)
        text.prepend(u'-');
    return text;
}

// Finds the exponent e for which 10^e is the largest power not above the magnitude, then prints
// magnitude / 10^e. 12345 under "0.00E+00" gives exponent 4 and mantissa 1.2345, so "1.23E+04".
// The letter is copied from the code, which keeps a lower-case "e".
QString CellFormatEngine::formatScientific(QStringView code, double value)
{
    qsizetype letterAt = -1;
    for (qsizetype i = 0; i < code.size(); ++i) {
        if (code[i] == u'E' || code[i] == u'e') {
            letterAt = i;
            break;
        }
    }
    const QChar letter = letterAt >= 0 ? code[letterAt] : QChar(u'E');
    int decimals = 2;
    if (letterAt > 0 && code.left(letterAt).contains(u'.'))
        decimals = countAfterFirstDot(code.left(letterAt), false);
    if (!std::isfinite(value))
        return nonFiniteText(value);
    const double magnitude = std::fabs(value);
    // Zero has no logarithm, so it must leave before log10 is taken.
    if (magnitude == 0)
        return numtext::gridFixed(0, decimals) + letter + QStringLiteral("+00");
    int exponent = int(std::floor(std::log10(magnitude)));
    // log10 may land one off near powers of ten; settle on the largest e
    // with 10^e not above the magnitude.
    auto power = [](int e) { return e < -300 ? std::pow(10.0, e + 300) * 1e-300 : std::pow(10.0, e); };
    if (power(exponent) > magnitude)
        --exponent;
    else if (exponent < 308 && power(exponent + 1) <= magnitude)
        ++exponent;
    // Below -300 the magnitude and the power are both raised by 10^300 first. The smallest double,
    // about 4.94e-324, has exponent -324, and 10^-324 itself rounds to zero, so the direct
    // division would divide by zero.
    const double mantissa = exponent < -300 ? magnitude * 1e300 / std::pow(10.0, exponent + 300) : magnitude / power(exponent);
    QString text = value < 0 ? QStringLiteral("-") : QString();
    text += numtext::gridFixed(mantissa, decimals);
    text += letter;
    text += exponent < 0 ? u'-' : u'+';
    // Pads to at least two digits: 4 becomes "04", while 123 stays "123".
    text += QStringLiteral("%1").arg(std::abs(exponent), 2, 10, QChar(u'0'));
    return text;
}

// Splits off the whole part and looks for a fraction near the rest. 2.75 under "# ?/?" reads "2
// 3/4". A denominator written in the code is kept and not reduced: 2.5 under "# ?/8" reads "2
// 4/8".
QString CellFormatEngine::formatFraction(QStringView code, double value)
{
    if (!std::isfinite(value))
        return nonFiniteText(value);
    const double magnitude = std::fabs(value);
    const double whole = std::floor(magnitude);
    const double rest = magnitude - whole;
    const QString sign = value < 0 ? QStringLiteral("-") : QString();
    const QString wholeText = numtext::gridFixed(whole, 0);
    // The sign is dropped when nothing but zero is shown, so -0.00001 reads "0" and not "-0".
    auto wholeAlone = [&] { return whole != 0 ? sign + wholeText : wholeText; };
    if (rest < 0.0001)
        return wholeAlone();

    // First "([?#]+)\s*/\s*([?#0-9]+)".
    qint64 fixedDenominator = 0;
    qint64 maxDenominator = 9;
    for (qsizetype i = 0; i < code.size(); ++i) {
        if (code[i] != u'?' && code[i] != u'#')
            continue;
        qsizetype j = i;
        while (j < code.size() && (code[j] == u'?' || code[j] == u'#'))
            ++j;
        qsizetype k = j;
        while (k < code.size() && code[k].isSpace())
            ++k;
        // A run with no slash behind it is not the numerator, like the "#" in "# ?/?"; the search
        // resumes after it.
        if (k >= code.size() || code[k] != u'/') {
            i = j - 1;
            continue;
        }
        ++k;
        while (k < code.size() && code[k].isSpace())
            ++k;
        const qsizetype denominatorStart = k;
        int placeholders = 0;
        bool digitsOnly = true;
        while (k < code.size() && (code[k] == u'?' || code[k] == u'#' || isAsciiDigit(code[k]))) {
            if (!isAsciiDigit(code[k])) {
                ++placeholders;
                digitsOnly = false;
            }
            ++k;
        }
        if (k == denominatorStart) {
            i = j - 1;
            continue;
        }
        if (digitsOnly) {
            // Nine digits fit the integer, so the conversion cannot overflow. A denominator
            // written as 0 counts as none, and the search below then runs up to 9.
            fixedDenominator = code.mid(denominatorStart, k - denominatorStart).left(9).toLongLong();
        } else {
            // More than six placeholders would only make the search slower.
            maxDenominator = qint64(std::pow(10.0, std::min(placeholders, 6))) - 1;
        }
        break;
    }

    qint64 numerator = 0;
    qint64 denominator = 0;
    if (fixedDenominator > 0) {
        denominator = fixedDenominator;
        numerator = qint64(std::round(rest * double(fixedDenominator)));
    } else {
        double bestError = std::numeric_limits<double>::infinity();
        for (qint64 i = 1; i <= maxDenominator; ++i) {
            const qint64 n = qint64(std::round(rest * double(i)));
            if (n < 1 || n > i)
                continue;
            const double error = std::fabs(rest - double(n) / double(i));
            // Strictly smaller, so among equal fractions the lowest denominator wins: 3/4 stays
            // ahead of 6/8.
            if (error < bestError) {
                bestError = error;
                numerator = n;
                denominator = i;
            }
        }
        if (numerator > 0) {
            const qint64 divisor = std::gcd(numerator, denominator);
            numerator /= divisor;
            denominator /= divisor;
        }
    }
    // The rest can be too small for the denominator: 5.05 in eighths gives 0.4, which rounds to 0,
    // and only the 5 is shown.
    if (numerator <= 0)
        return wholeAlone();
    const QString fraction = QString::number(numerator) + u'/' + QString::number(denominator);
    return sign + (whole != 0 ? wholeText + u' ' + fraction : fraction);
}

// The fourth section is the one for text; with fewer, the text passes through unchanged. ";;;" has
// four sections, the last one empty, so it hides the text.
QString CellFormatEngine::formatTextSection(QStringView code, const QString &text, std::optional<double> width)
{
    constexpr int maxSections = 8;
    QStringView sections[maxSections];
    const int count = splitSections(code, sections, maxSections);
    if (count < 4)
        return text;
    // Colour, condition and currency tags mean nothing for a text; they are
    // dropped rather than shown.
    QStringList literals;
    QString s = extractFormatLiterals(parseBracketMetadata(sections[3]).body, &literals);
    QChar fillChar;
    applyUnderscoreAndAsterisk(s, &fillChar);
    // The text goes in after the "_" and "*" rewriting, so its own underscores and asterisks stay
    // as typed, and before the fill, which must count its length.
    s.replace(u'@', text);
    if (!fillChar.isNull())
        applyRepeatFill(s, fillChar, width);
    restoreLiterals(s, literals);
    return s;
}

// Looks at the format kind first and the value type second. The general and text kinds return
// before the code is read. Only the results of formatWithSections can bring a colour.
CellFormatResult CellFormatEngine::formatRich(const CellFormat &format, const CellValue &value, std::optional<double> width)
{
    if (format.type == CellFormatType::general)
        return CellFormatResult{value.displayValue(), std::nullopt};
    if (format.type == CellFormatType::text)
        return CellFormatResult{value.rawText(), std::nullopt};
    const QString &code = format.formatCode;
    switch (value.type()) {
    case CellValueType::number: {
        const double number = value.numberValue();
        switch (format.type) {
        case CellFormatType::number:
        case CellFormatType::currency:
        case CellFormatType::accounting:
            return formatWithSections(code, number, width);
        case CellFormatType::percentage:
            return CellFormatResult{formatPercentage(code, number), std::nullopt};
        case CellFormatType::fraction:
            return CellFormatResult{formatFraction(code, number), std::nullopt};
        case CellFormatType::scientific:
            return CellFormatResult{formatScientific(code, number), std::nullopt};
        default:
            // A plain number under a date, time or duration kind is not read
            // as a serial date or elapsed time: it shows as typed.
            return CellFormatResult{value.displayValue(), std::nullopt};
        }
    }
    case CellValueType::text:
        // Only the kinds rendered by sections use the text section; under the remaining ones a
        // text shows unchanged.
        if (format.type == CellFormatType::number || format.type == CellFormatType::currency
            || format.type == CellFormatType::accounting)
            return CellFormatResult{formatTextSection(code, value.stringValue(), width), std::nullopt};
        return CellFormatResult{value.stringValue(), std::nullopt};
    case CellValueType::boolean:
        return CellFormatResult{value.booleanValue() ? QStringLiteral("TRUE") : QStringLiteral("FALSE"), std::nullopt};
    // Dates and durations go to DateTimeFormatter whatever the format kind, apart from the two
    // kinds that returned above.
    case CellValueType::date:
        return CellFormatResult{DateTimeFormatter::formatDateTime(value.dateValue(), format), std::nullopt};
    case CellValueType::duration:
        return CellFormatResult{DateTimeFormatter::formatDuration(value.durationValue(), format), std::nullopt};
    // Formulas and errors share the final return, which shows the value's own display text.
    case CellValueType::formula:
    case CellValueType::error:
        break;
    }
    return CellFormatResult{value.displayValue(), std::nullopt};
}

} // namespace worksheet
