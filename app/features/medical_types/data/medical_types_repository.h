#pragma once

#include "features/medical_types/data/medical_type_form_list_item.h"
#include "shared/data/medical_type_record.h"

#include <QList>
#include <QSet>
#include <QString>
#include <optional>

// The institution types of a year and the report forms each type fills
// (tables medical_types and medical_type_forms of the main database).
// Locally over the borrowed main database, remotely over the server's
// "/medical-types" routes, which run the local store on the caller's year.
// Every call is synchronous and throws AppError; run it off the UI thread.
class MedicalTypesRepository {
public:
    virtual ~MedicalTypesRepository() = default;

    // Roots with their descendants, siblings by sort, then id; a type whose
    // parent is missing is unreachable and left out.
    virtual QList<MedicalTypeTreeNode> loadTree() const = 0;
    // Every report form by sort, then id.
    virtual QList<MedicalTypeFormListItem> loadAllFormsForPicker() const = 0;
    // The forms linked to the type itself.
    virtual QSet<qint64> getFormIdsLinkedToType(qint64 typeId) const = 0;
    // The forms the type fills: an inheriting type with a parent takes its
    // parent's effective forms (up the chain; a type met twice in one chain
    // gives its own links), any other its own links; an unknown type none.
    virtual QSet<qint64> getEffectiveFormIdsForType(qint64 typeId) const = 0;
    // Links or unlinks; linking twice or unlinking a missing link changes nothing.
    virtual void setTypeFormLink(qint64 typeId, qint64 formId, bool linked) const = 0;
    // The type's own links stay stored while it inherits.
    virtual void updateInheritFormsFromParent(qint64 typeId, bool inherit) const = 0;
    // The name as given (callers trim and refuse blanks); after the last
    // sibling, never inheriting. Returns the new id.
    virtual qint64 insert(std::optional<qint64> parentId, const QString &type) const = 0;
    virtual void updateType(qint64 typeId, const QString &type) const = 0;
    // With its subtypes and the form links of all of them.
    virtual void deleteById(qint64 typeId) const = 0;
};
