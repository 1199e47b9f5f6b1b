/*
 * Merges partial cell styles and turns them into text and hash values. A style is a set of
 * optional fields, and merge lays one over another field by field. toString and qHash work from
 * the outside in: a style uses the overload of its borders, which uses that of each side. The
 * hashes read the same fields that the defaulted equality compares, so equal styles hash alike.
 */
#include "worksheet/core/models/cell_style.h"

#include <QHash>

namespace worksheet {

using ::qHash;

namespace {

// Padding to eight digits keeps a zero alpha visible, as in 0x000078D4. Upper-casing also turns
// the prefix into 0X, so the last replace restores its small x.
QString colorText(Argb color) { return QStringLiteral("0x%1").arg(color, 8, 16, QChar(u'0')).toUpper().replace(u'X', u'x'); }

const char *lineStyleName(BorderLineStyle style)
{
    switch (style) {
    case BorderLineStyle::none: return "none";
    case BorderLineStyle::dotted: return "dotted";
    case BorderLineStyle::dashed: return "dashed";
    case BorderLineStyle::solid: return "solid";
    case BorderLineStyle::double_: return "double";
    }
    return "";
}

// An absent value still changes the seed, so leaving a field out affects the hash. The using
// declaration above keeps Qt's global overloads visible for plain types such as quint32, which
// this namespace's own overloads would hide.
template <typename T>
size_t optionalHash(const std::optional<T> &value, size_t seed)
{
    return value ? qHash(*value, seed) : seed ^ 0x9e3779b9U;
}

} // namespace

QString BorderStyle::toString() const
{
    return QStringLiteral("BorderStyle(color: %1, width: %2, lineStyle: %3)")
        .arg(colorText(color))
        .arg(width)
        .arg(QLatin1StringView(lineStyleName(lineStyle)));
}

QString CellBorders::toString() const
{
    return QStringLiteral("CellBorders(top: %1, right: %2, bottom: %3, left: %4)")
        .arg(top.toString(), right.toString(), bottom.toString(), left.toString());
}

const CellStyle &CellStyle::defaultStyle()
{
    // Built once, on first use, and shared by reference. Background, text alignment and indent
    // stay absent here, so a style merged over this one can still lack them.
    static const CellStyle style = [] {
        CellStyle s;
        s.verticalAlignment = CellVerticalAlignment::middle;
        s.borders = CellBorders{};
        s.wrapText = false;
        return s;
    }();
    return style;
}

CellStyle CellStyle::merge(const std::optional<CellStyle> &other) const
{
    return other ? merge(*other) : *this;
}

CellStyle CellStyle::merge(const CellStyle &other) const
{
    CellStyle result = *this;
    if (other.backgroundColor)
        result.backgroundColor = other.backgroundColor;
    if (other.textAlignment)
        result.textAlignment = other.textAlignment;
    if (other.verticalAlignment)
        result.verticalAlignment = other.verticalAlignment;
    // Borders are replaced as a whole, not side by side: if the other style sets only a top line,
    // its three default sides also replace this style's.
    if (other.borders)
        result.borders = other.borders;
    // Tests presence, not the value, so an explicit false overrides true.
    if (other.wrapText)
        result.wrapText = other.wrapText;
    if (other.indent)
        result.indent = other.indent;
    return result;
}

QString CellStyle::toString() const
{
    // Both arguments are evaluated before the call, so each caller must check its optional again
    // before dereferencing it.
    auto opt = [](bool has, const QString &text) { return has ? text : QStringLiteral("null"); };
    // Indexed by the enum's number, so the order of both tables must follow the enum declarations.
    static const char *const horizontal[] = {"left", "center", "right"};
    static const char *const vertical[] = {"top", "middle", "bottom"};
    return QStringLiteral("CellStyle(backgroundColor: %1, textAlignment: %2, verticalAlignment: %3, borders: %4, wrapText: %5, indent: %6)")
        .arg(opt(backgroundColor.has_value(), backgroundColor ? colorText(*backgroundColor) : QString()),
             opt(textAlignment.has_value(), textAlignment ? QString::fromLatin1(horizontal[int(*textAlignment)]) : QString()),
             opt(verticalAlignment.has_value(), verticalAlignment ? QString::fromLatin1(vertical[int(*verticalAlignment)]) : QString()),
             opt(borders.has_value(), borders ? borders->toString() : QString()),
             opt(wrapText.has_value(), wrapText && *wrapText ? QStringLiteral("true") : QStringLiteral("false")),
             opt(indent.has_value(), indent ? QString::number(*indent) : QString()));
}

size_t qHash(const BorderStyle &value, size_t seed) noexcept
{
    return qHashMulti(seed, value.color, value.width, int(value.lineStyle));
}

size_t qHash(const CellBorders &value, size_t seed) noexcept
{
    return qHashMulti(seed, value.top, value.right, value.bottom, value.left);
}

size_t qHash(const CellStyle &value, size_t seed) noexcept
{
    seed = optionalHash(value.backgroundColor, seed);
    // Each step feeds its result to the next as seed. The alignments are hashed as int, with their
    // own constants for the absent case.
    seed = value.textAlignment ? qHash(int(*value.textAlignment), seed) : seed ^ 1U;
    seed = value.verticalAlignment ? qHash(int(*value.verticalAlignment), seed) : seed ^ 2U;
    seed = optionalHash(value.borders, seed);
    seed = optionalHash(value.wrapText, seed);
    return optionalHash(value.indent, seed);
}

} // namespace worksheet
