/*
 * Bundles a cell's value, style, format and rich text into one comparable, hashable value type in
 * which each part can be absent on its own.
 */
#pragma once

#include "worksheet/core/models/cell_format.h"
#include "worksheet/core/models/cell_style.h"
#include "worksheet/core/models/cell_value.h"
#include "worksheet/core/models/text_run.h"

#include <optional>

namespace worksheet {

// One cell as handed to and from the store; every part is optional.
struct Cell {
    std::optional<CellValue> value;
    std::optional<CellStyle> style;
    std::optional<CellFormat> format;
    std::optional<RichText> richText;

    // A part that is set counts even if it holds only defaults or no runs.
    bool isEmpty() const { return !value && !style && !format && !richText; }
    // Passing no value clears it; style, format and rich text are kept.
    Cell copyWithValue(const std::optional<CellValue> &newValue) const
    {
        Cell copy = *this;
        copy.value = newValue;
        return copy;
    }

    bool operator==(const Cell &other) const = default;
    QString toString() const;
};

size_t qHash(const Cell &cell, size_t seed = 0) noexcept;

} // namespace worksheet
