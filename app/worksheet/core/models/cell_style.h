#pragma once

#include <QHashFunctions>
#include <QString>
#include <optional>

namespace worksheet {

// 32-bit ARGB colour (0xFF0078D4 is opaque blue).
using Argb = quint32;

enum class CellTextAlignment { left, center, right };
enum class CellVerticalAlignment { top, middle, bottom };
// Each kind is a stronger line than the one before it.
enum class BorderLineStyle { none, dotted, dashed, solid, double_ };

struct BorderStyle {
    Argb color = 0xFF000000;
    double width = 0.0;
    BorderLineStyle lineStyle = BorderLineStyle::none;

    static constexpr BorderStyle none() { return BorderStyle{}; }
    bool operator==(const BorderStyle &other) const = default;
    QString toString() const;
};

struct CellBorders {
    BorderStyle top;
    BorderStyle right;
    BorderStyle bottom;
    BorderStyle left;

    static CellBorders all(const BorderStyle &side) { return CellBorders{side, side, side, side}; }
    bool operator==(const CellBorders &other) const = default;
    QString toString() const;
};

// How a cell looks; an absent field is one this style does not set.
struct CellStyle {
    std::optional<Argb> backgroundColor;
    std::optional<CellTextAlignment> textAlignment;
    std::optional<CellVerticalAlignment> verticalAlignment;
    std::optional<CellBorders> borders;
    std::optional<bool> wrapText;
    std::optional<double> indent;

    // What the grid draws under every cell's own style.
    static const CellStyle &defaultStyle();

    // Fields of the other style where it sets them, this style's elsewhere;
    // no other style gives this style unchanged.
    CellStyle merge(const std::optional<CellStyle> &other) const;
    CellStyle merge(const CellStyle &other) const;

    bool operator==(const CellStyle &other) const = default;
    QString toString() const;
};

size_t qHash(const BorderStyle &value, size_t seed = 0) noexcept;
size_t qHash(const CellBorders &value, size_t seed = 0) noexcept;
size_t qHash(const CellStyle &value, size_t seed = 0) noexcept;

} // namespace worksheet
