#pragma once

#include "worksheet/core/models/cell_style.h"
#include "worksheet/core/models/cell_value.h"

#include <optional>

namespace worksheet {

enum class CellFormatType { general, number, currency, accounting, percentage, fraction, scientific, date, time, duration, text };

QString cellFormatTypeName(CellFormatType type);

// Rendered text with an optional text colour.
struct CellFormatResult {
    QString text;
    std::optional<Argb> color;

    bool operator==(const CellFormatResult &other) const = default;
    QString toString() const;
};

// A number format: a kind and a spreadsheet-style format code. Immutable;
// every call parses the code again.
struct CellFormat {
    CellFormatType type = CellFormatType::general;
    QString formatCode;

    CellFormat() = default;
    CellFormat(CellFormatType type_, const QString &code) : type(type_), formatCode(code) {}

    // availableWidth (logical pixels) matters only for the repeat fill "*x".
    CellFormatResult formatRich(const CellValue &value, std::optional<double> availableWidth = std::nullopt) const;
    QString format(const CellValue &value) const { return formatRich(value).text; }

    bool operator==(const CellFormat &other) const = default;
    QString toString() const;
};

inline size_t qHash(const CellFormat &format, size_t seed = 0) noexcept
{
    return qHashMulti(seed, int(format.type), format.formatCode);
}

} // namespace worksheet
