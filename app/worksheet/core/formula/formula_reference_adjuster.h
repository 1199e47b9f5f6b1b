#pragma once

#include <QString>
#include <functional>

namespace worksheet {

// (formula text, row delta, column delta) -> adjusted text.
using FormulaReferenceAdjuster = std::function<QString(const QString &, int, int)>;

// Shifts every relative reference outside quoted texts; a reference pushed
// off the sheet becomes "#REF!" (its sheet prefix included).
QString defaultFormulaReferenceAdjuster(const QString &formula, int rowDelta, int columnDelta);

} // namespace worksheet
