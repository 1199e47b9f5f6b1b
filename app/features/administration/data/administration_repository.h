#pragma once

#include "features/administration/data/administration_import_node.h"
#include "shared/data/administration_record.h"
#include "shared/data/medical_type_record.h"

#include <QList>
#include <QString>
#include <optional>

// The administration tree of a year: territories and the medical
// organisations under them (table administration of the main database).
// Locally over the borrowed main database, remotely over the server's
// "/administration" routes, which run the local store on the caller's year.
// Every call is synchronous and throws AppError; run it off the UI thread.
//
// No operation moves a node: the parent of a stored node never changes.
class AdministrationRepository {
public:
    virtual ~AdministrationRepository() = default;

    // The roots with their descendants; siblings by sort, then id. Rows whose
    // parent is missing are not reachable and do not appear.
    virtual QList<AdministrationTreeNode> loadTree() const = 0;
    // None when there is no such node (remotely also when the request fails).
    virtual std::optional<AdministrationRecord> getById(qint64 id) const = 0;
    // Stores the title as given (callers trim and refuse blanks); the new
    // node goes after its last sibling. Returns the new id.
    virtual qint64 insert(std::optional<qint64> parentId, const QString &title, qint64 medicalType = 0,
                          bool country = false, const QString &orvanta1Id = {}) const = 0;
    // Title, institution type, rural flag, sort and external id; never the parent.
    virtual void update(const AdministrationRecord &record) const = 0;
    // The node with its whole subtree and the users' assignments to them.
    virtual void deleteById(qint64 id) const = 0;
    // Every institution type depth first, children indented by one hyphen
    // per level; only types without subtypes are selectable.
    virtual QList<MedicalTypeDropdownRow> loadMedicalTypeOptions() const = 0;
    // The whole batch or nothing; siblings of one batch get consecutive sort
    // values after the existing ones. Returns the id of the first node.
    virtual qint64 insertImportedTree(const QList<AdministrationImportNode> &nodes) const = 0;
};
