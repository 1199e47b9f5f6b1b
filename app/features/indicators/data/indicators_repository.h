#pragma once

#include "features/indicators/data/indicator_axis_title.h"
#include "features/indicators/data/indicator_formula_cell.h"
#include "features/indicators/data/indicator_formula_replace_scope.h"
#include "features/indicators/data/indicator_methodology_record.h"
#include "features/indicators/data/indicators_picker_tree_nodes.h"
#include "shared/data/organisation_tree.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <optional>

// The indicator methodologies of a year (tables indicators, indicators_titles
// and indicators_formulas of the main database), the reads of organisations,
// institution types and summary reports the indicator screens need, and the
// methodology file. Locally over the borrowed main database, remotely over
// the server's "/indicators" routes (and the tree and list routes of the
// administration, institution types and summary reports). Every call is
// synchronous and throws AppError; run it off the UI thread.
class IndicatorsRepository {
public:
    virtual ~IndicatorsRepository() = default;

    // Roots with descendants, siblings by sort, then id; nodes whose parent
    // is missing are left out.
    virtual QList<IndicatorMethodologyTreeNode> loadMethodologyTree() const = 0;
    // Column titles before row titles, each by axis index.
    virtual QList<IndicatorAxisTitle> loadTitles(qint64 methodologyId) const = 0;
    // By row, then column.
    virtual QList<IndicatorFormulaCell> loadFormulas(qint64 methodologyId) const = 0;
    // The title trimmed, after the last sibling; returns the new id.
    virtual qint64 insert(std::optional<qint64> parentId, const QString &title) const = 0;
    virtual void updateTitle(qint64 id, const QString &title) const = 0;
    // With the whole subtree, its titles and formula cells.
    virtual void deleteById(qint64 id) const = 0;
    // Indices and formula rows and columns outside indicator_axis_bounds are
    // refused before anything is read or written.
    virtual void upsertAxisTitle(qint64 indicatorsId, IndicatorTitleAxisType type, qint64 axisIndex,
                                 const QString &title, qint64 size) const = 0;
    virtual void upsertFormulaCell(qint64 indicatorsId, qint64 row, qint64 column,
                                   const std::optional<QString> &formula) const = 0;
    virtual void deleteFormulaCell(qint64 indicatorsId, qint64 row, qint64 column) const = 0;

    // The later axes of the type and the formula cells behind them move by
    // one; index 0 (the header axis) and an index at the shift offset or past
    // it are refused before anything changes, and so is an insertion that
    // would move an axis or a formula cell onto the offset (a conflict).
    virtual void insertAxis(qint64 indicatorsId, IndicatorTitleAxisType type, qint64 axisIndex, const QString &title,
                            qint64 size) const = 0;
    virtual void deleteAxis(qint64 indicatorsId, IndicatorTitleAxisType type, qint64 axisIndex) const = 0;
    // Plain-text replace in the formulas of the scope; the number of cells changed.
    virtual int bulkReplaceFormulaSubstrings(qint64 indicatorsId, const QString &search, const QString &replace,
                                             IndicatorFormulaReplaceScope scope, std::optional<qint64> focusRowAxis,
                                             std::optional<qint64> focusColAxis, const QSet<qint64> &visibleRowAxes,
                                             const QSet<qint64> &visibleColAxes) const = 0;

    // The organisation tree (siblings by sort, then id; rows whose parent is
    // missing are left out).
    virtual QList<OrganisationTreeNode> loadAdministrationTreeRoots() const = 0;
    virtual QList<indicators::MedicalTypeTreeNode> loadMedicalTypesTreeRoots() const = 0;
    virtual QList<IndicatorsSummaryReportItem> loadSummaryReportsList() const = 0;
    // Depth first, children by ascending id; a leaf gives itself, an id not in the tree nothing.
    virtual QList<qint64> loadLeafAdministrationIdsUnder(qint64 administrationId) const = 0;
    // The organisations in the tree of the leaf types under the type, ascending.
    virtual QList<qint64> loadHospitalIdsForMedicalTypeSubtree(qint64 medicalTypeId) const = 0;
    // The organisations at the leaves under the report's composition, ascending, each once.
    virtual QList<qint64> loadHospitalIdsForSummaryReport(qint64 summaryReportId) const = 0;
    virtual QHash<qint64, QString> loadAdministrationTitlesByIds(const QList<qint64> &ids) const = 0;

    // The methodology file text of the node and its subtree.
    virtual QString exportMethodologyFileText(qint64 id) const = 0;
    // Replaces the node's subtree by the file's nodes and writes its titles
    // and formulas, all in one transaction.
    virtual void importMethodologyFileText(qint64 id, const QString &text) const = 0;
};
