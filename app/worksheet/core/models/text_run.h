#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "worksheet/core/models/cell_style.h"

namespace worksheet {

// Text decoration lines of a run.
enum TextDecoration : quint8 { TextDecorationNone = 0, TextDecorationUnderline = 1, TextDecorationOverline = 2, TextDecorationLineThrough = 4 };

// The character style of one rich-text run; every property is optional and
// an absent one is inherited from the base style it is drawn in.
struct TextRunStyle {
    std::optional<Argb> color{};
    std::optional<double> fontSize{};
    std::optional<QString> fontFamily{};
    std::optional<int> fontWeight{}; // 100..900, 400 normal, 700 bold
    std::optional<bool> italic{};
    std::optional<quint8> decoration{}; // TextDecoration flags
    std::optional<double> lineHeight{};

    bool operator==(const TextRunStyle &other) const = default;
};

// One run of a cell's rich text: a text (possibly absent) and its style.
struct TextRun {
    std::optional<QString> text;
    std::optional<TextRunStyle> style;

    bool operator==(const TextRun &other) const = default;
};

using RichText = QList<TextRun>;

} // namespace worksheet
