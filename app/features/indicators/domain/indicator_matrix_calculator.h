#pragma once

#include "features/indicators/data/indicators_repository.h"
#include "features/indicators/data/report_cell_data_support.h"
#include "shared/services/formula/multi_table_formula_evaluator.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <optional>

// The value matrix of one methodology: "<row>_<column>" to a value, or to
// none for an empty or unreadable formula. A matrix with an error has no values.
struct IndicatorComputedMatrix {
    QMap<QString, std::optional<double>> values;
    std::optional<QString> error;

    bool hasError() const { return error.has_value(); }
    bool operator==(const IndicatorComputedMatrix &) const = default;
};

// Evaluates every formula cell of a methodology over the report tables its
// formulas name, with the stored values of a set of organisations or of
// summary reports summed cell by cell before any formula is evaluated.
// Holds its two stores and nothing else; every call reads anew. Store
// failures are thrown to the caller.
class IndicatorMatrixCalculator {
public:
    IndicatorMatrixCalculator(const IndicatorsRepository &repository, const ReportCellDataSupport &cells)
        : _repository(repository), _cells(cells)
    {
    }

    // Summary reports when any are given, else the organisations.
    IndicatorComputedMatrix compute(qint64 methodologyId, int year, const QList<qint64> &hospitalIds,
                                    const QList<qint64> &summaryReportIds = {}) const;

    // One matrix per organisation, each over that organisation alone, in the
    // order given. The formulas and layouts are read once and each
    // referenced table's values with one grouped read for all organisations.
    QList<IndicatorComputedMatrix> computePerHospital(qint64 methodologyId, int year,
                                                      const QList<qint64> &hospitalIds) const;

private:
    struct ResolvedTable {
        qint64 tableId = 0;
        ReportTableNames names;
        TableFormulaLayout layout;
    };
    struct Prepared {
        QList<IndicatorFormulaCell> cells;
        QList<QString> texts; // stripped, one per cell
        QList<QString> sides; // the same normalised for the evaluator
        QList<ResolvedTable> tables;
        std::optional<QString> error;
        bool nothingToEvaluate = false;
        // The cells the formulas read of each table; none: all of them.
        QList<std::optional<QSet<QString>>> neededCells;
    };

    Prepared prepare(qint64 methodologyId) const;
    void collectNeededCells(Prepared &prepared) const;
    TableFormulaBundleMap bundlesOf(const Prepared &prepared, const QList<FormulaCellValues> &valuesPerTable,
                                    QHash<QString, int> *indexByKey = nullptr) const;
    IndicatorComputedMatrix evaluate(const Prepared &prepared, const QList<FormulaCellValues> &valuesPerTable) const;

    const IndicatorsRepository &_repository;
    const ReportCellDataSupport &_cells;
    MultiTableFormulaEvaluator _evaluator;
    FormulaNormalizationService _normalizer;
};
