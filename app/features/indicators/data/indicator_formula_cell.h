#pragma once

#include <QString>
#include <optional>

// One formula cell of a methodology table.
struct IndicatorFormulaCell {
    qint64 id = 0;
    qint64 indicatorsId = 0;
    qint64 row = 0;
    qint64 column = 0;
    std::optional<QString> formula;

    bool operator==(const IndicatorFormulaCell &) const = default;
};
