/*
 * Declares the SQLite-backed implementation of IndicatorsRepository, which keeps no state besides
 * the database handle: each call reads or writes the tables afresh, so there is no cache to
 * invalidate after an edit. Failures such as an unknown methodology are reported by throwing
 * AppError.
 */
#pragma once

#include "core/database/local_database.h"
#include "features/indicators/data/indicators_repository.h"

#include <memory>

// The indicator methodologies on a year's main database (borrowed, never closed).
class LocalIndicatorsRepository : public IndicatorsRepository {
public:
    explicit LocalIndicatorsRepository(std::shared_ptr<LocalDatabase> database) : _database(std::move(database)) {}

    QList<IndicatorMethodologyTreeNode> loadMethodologyTree() const override;
    QList<IndicatorAxisTitle> loadTitles(qint64 methodologyId) const override;
    QList<IndicatorFormulaCell> loadFormulas(qint64 methodologyId) const override;
    // An empty parentId creates a root. The node is placed after its siblings, and the id of the
    // new row is returned.
    qint64 insert(std::optional<qint64> parentId, const QString &title) const override;
    void updateTitle(qint64 id, const QString &title) const override;
    void deleteById(qint64 id) const override;
    void upsertAxisTitle(qint64 indicatorsId, IndicatorTitleAxisType type, qint64 axisIndex, const QString &title,
                         qint64 size) const override;
    // An empty formula keeps the cell row and clears its content, whereas deleteFormulaCell
    // removes the row.
    void upsertFormulaCell(qint64 indicatorsId, qint64 row, qint64 column,
                           const std::optional<QString> &formula) const override;
    void deleteFormulaCell(qint64 indicatorsId, qint64 row, qint64 column) const override;
    // insertAxis and deleteAxis renumber the axes behind the index, so indices a caller has kept
    // must be loaded again afterwards.
    void insertAxis(qint64 indicatorsId, IndicatorTitleAxisType type, qint64 axisIndex, const QString &title,
                    qint64 size) const override;
    void deleteAxis(qint64 indicatorsId, IndicatorTitleAxisType type, qint64 axisIndex) const override;
    // Returns the number of cells changed. The focus indices and visible sets matter only for the
    // column and row scopes.
    int bulkReplaceFormulaSubstrings(qint64 indicatorsId, const QString &search, const QString &replace,
                                     IndicatorFormulaReplaceScope scope, std::optional<qint64> focusRowAxis,
                                     std::optional<qint64> focusColAxis, const QSet<qint64> &visibleRowAxes,
                                     const QSet<qint64> &visibleColAxes) const override;
    QList<OrganisationTreeNode> loadAdministrationTreeRoots() const override;
    QList<indicators::MedicalTypeTreeNode> loadMedicalTypesTreeRoots() const override;
    QList<IndicatorsSummaryReportItem> loadSummaryReportsList() const override;
    QList<qint64> loadLeafAdministrationIdsUnder(qint64 administrationId) const override;
    QList<qint64> loadHospitalIdsForMedicalTypeSubtree(qint64 medicalTypeId) const override;
    QList<qint64> loadHospitalIdsForSummaryReport(qint64 summaryReportId) const override;
    QHash<qint64, QString> loadAdministrationTitlesByIds(const QList<qint64> &ids) const override;
    QString exportMethodologyFileText(qint64 id) const override;
    // Descendants of id are deleted and created anew, so their earlier ids are no longer valid.
    void importMethodologyFileText(qint64 id, const QString &text) const override;

private:
    // Throws the not-found error for a methodology that is not in the year.
    void requireMethodology(qint64 id) const;
    // Shared with other holders, so the database lives at least as long as this object. The
    // methods can be const and still write, because const covers the pointer and not the database
    // behind it.
    std::shared_ptr<LocalDatabase> _database;
};
