#pragma once

#include "features/indicators/data/indicator_axis_title.h"

#include <QList>
#include <QString>
#include <optional>
#include <variant>

// The display layout of a methodology's table: the corner caption and the
// data axes (index 1 and up) by axis index.
struct MethodologyAxesForDisplay {
    QString cornerLabel;
    QList<IndicatorAxisTitle> dataRows;
    QList<IndicatorAxisTitle> dataColumns;

    bool operator==(const MethodologyAxesForDisplay &) const = default;
};

MethodologyAxesForDisplay methodologyAxesForDisplay(const QList<IndicatorAxisTitle> &rowTitles,
                                                    const QList<IndicatorAxisTitle> &columnTitles);
// The trimmed title, else "Стр <i>" for a row and "Гр <i>" for a column.
QString methodologyAxisHeaderLabel(const IndicatorAxisTitle &title, bool isRow);

// The cells of the methodology editor.
struct MethodologyCornerRef {
    bool operator==(const MethodologyCornerRef &) const = default;
};
struct MethodologyColumnHeaderRef {
    qint64 axisIndex = 0;
    bool operator==(const MethodologyColumnHeaderRef &) const = default;
};
struct MethodologyRowHeaderRef {
    qint64 axisIndex = 0;
    bool operator==(const MethodologyRowHeaderRef &) const = default;
};
struct MethodologyFormulaRef {
    qint64 row = 0;
    qint64 column = 0;
    bool operator==(const MethodologyFormulaRef &) const = default;
};
using MethodologyCellRef =
    std::variant<MethodologyCornerRef, MethodologyColumnHeaderRef, MethodologyRowHeaderRef, MethodologyFormulaRef>;

// The column and row a reference stands on (none for the corner).
std::optional<qint64> focusColumnAxis(const MethodologyCellRef &ref);
std::optional<qint64> focusRowAxis(const MethodologyCellRef &ref);
// The focus axis when it is a data axis (1 and up).
std::optional<qint64> dataColumnAxis(const MethodologyCellRef &ref);
std::optional<qint64> dataRowAxis(const MethodologyCellRef &ref);

// A report table a formula names: the form in upper case as written («Ф12»)
// and the inner text of the table token («1000» of «Т[1000]»).
struct ReferencedFormTable {
    QString formName;
    QString tableName;

    bool operator==(const ReferencedFormTable &) const = default;
};

// The distinct tables the formulas name, in order of first appearance
// (forms and tables compared without regard to case; the last spelling wins).
QList<ReferencedFormTable> collectReferencedFormTables(const QList<std::optional<QString>> &formulas);

// The display text of a calculated value: empty for none, the whole
// number's digits when it is whole, else two decimals, a tie away from zero.
QString indicatorValueText(const std::optional<double> &value);
