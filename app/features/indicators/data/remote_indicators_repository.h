/*
 * Gives the indicator calculation and its editors a repository whose data lives on a server.
 * Methods that change server data are const too, because the object's own changing state is just
 * two lazily filled caches. The private getters fill those caches under one mutex and hand out
 * copies, and the public organisation reads build on them. Nothing here resets a cache, so seeing
 * a changed tree takes a new object.
 */
#pragma once

#include "features/indicators/data/indicators_flat_rows.h"
#include "features/indicators/data/indicators_repository.h"

#include <mutex>

// A forward declaration is enough here because the class holds just a reference; the source file
// includes the full type.
class OrvantaApiClient;

// The indicator methodologies through the server's "/indicators" routes; the
// organisation and institution-type reads are computed here from the
// server's trees, fetched once and kept for the life of this store.
// Borrows the client; its owner keeps it alive.
class RemoteIndicatorsRepository : public IndicatorsRepository {
public:
    explicit RemoteIndicatorsRepository(OrvantaApiClient &client) : _client(client) {}

    QList<IndicatorMethodologyTreeNode> loadMethodologyTree() const override;
    QList<IndicatorAxisTitle> loadTitles(qint64 methodologyId) const override;
    QList<IndicatorFormulaCell> loadFormulas(qint64 methodologyId) const override;
    qint64 insert(std::optional<qint64> parentId, const QString &title) const override;
    void updateTitle(qint64 id, const QString &title) const override;
    void deleteById(qint64 id) const override;
    void upsertAxisTitle(qint64 indicatorsId, IndicatorTitleAxisType type, qint64 axisIndex, const QString &title,
                         qint64 size) const override;
    void upsertFormulaCell(qint64 indicatorsId, qint64 row, qint64 column,
                           const std::optional<QString> &formula) const override;
    void deleteFormulaCell(qint64 indicatorsId, qint64 row, qint64 column) const override;
    void insertAxis(qint64 indicatorsId, IndicatorTitleAxisType type, qint64 axisIndex, const QString &title,
                    qint64 size) const override;
    void deleteAxis(qint64 indicatorsId, IndicatorTitleAxisType type, qint64 axisIndex) const override;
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
    void importMethodologyFileText(qint64 id, const QString &text) const override;

private:
    // Locks _cacheMutex itself, so it must not be called with that mutex already held: std::mutex
    // is not recursive.
    QList<OrganisationTreeNode> organisations() const;
    QList<IndicatorsMedicalTypeFlatRow> medicalTypes() const;

    OrvantaApiClient &_client;
    // Guards both caches below. It is mutable so that const reads can lock it, and it makes the
    // class non-copyable.
    mutable std::mutex _cacheMutex;
    // Unset means not fetched yet. An empty list is a valid cached answer and does not cause
    // another request.
    mutable std::optional<QList<OrganisationTreeNode>> _organisations;
    mutable std::optional<QList<IndicatorsMedicalTypeFlatRow>> _medicalTypes;
};
