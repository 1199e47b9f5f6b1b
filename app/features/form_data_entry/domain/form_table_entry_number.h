#pragma once

#include <QString>
#include <cmath>
#include <optional>

// The fill screen's one reading of a typed figure. The debounced save of an
// open editor and the commit both go through it, so the two always store the
// same number: blanks of every kind (the thin and no-break spaces that
// pasted figures carry included) are dropped and "," stands for ".". The
// grid's own percent, currency, grouping and date detection never applies
// to a data cell.
class FormTableEntryNumber {
public:
    // 0 for a text with nothing but blanks; none for a text that is not a
    // finite number.
    static std::optional<double> parse(const QString &text);

    // Magnitudes below this are zero: never kept, writing them deletes.
    static constexpr double kEpsilon = 1e-12;
    static bool isZero(double value) { return std::abs(value) < kEpsilon; }
    static bool same(double a, double b) { return std::abs(a - b) < kEpsilon; }
};
