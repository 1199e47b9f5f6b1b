#pragma once

#include "features/form_controls/data/control_replace_scope.h"
#include "features/form_controls/data/control_validation_context.h"
#include "features/form_controls/data/form_controls_form_row.h"
#include "features/form_controls/data/form_controls_table_row.h"
#include "shared/data/control_record.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// One form and the tables of it a several-form check takes.
struct ContinuousControlSpec {
    QString formName;
    QStringList tableNames;
};

// The origins a list shows, in the order the caller gave them; none means
// every origin.
using FormControlOriginFilter = std::optional<QList<FormControlOrigin>>;

// The control rules of the open year and the parts of the form catalogue
// the controls editor and the syntax check read. Synchronous: every call
// throws AppError (or the transport's failure) and runs off the UI thread.
// Implemented over the year's main database and over the built-in server.
class FormControlsRepository {
public:
    virtual ~FormControlsRepository() = default;

    // Ordered by sort, then id.
    virtual QList<FormControlsFormRow> loadForms() = 0;
    virtual QList<FormControlsTableRow> loadTablesForForm(qint64 formId) = 0;
    virtual QList<ControlRecord> loadControls(FormControlListFilter listFilter, FormControlKind kind,
                                              const std::optional<QString> &formName = std::nullopt,
                                              const std::optional<QString> &tableName = std::nullopt,
                                              const FormControlOriginFilter &originFilter = std::nullopt,
                                              const std::optional<QString> &commentContains = std::nullopt) = 0;
    // Controls of every kind whose comment holds the trimmed text; a blank
    // text gives nothing.
    virtual QList<ControlRecord> searchControlsByCommentSubstring(const QString &text) = 0;
    virtual qint64 insertControl(const ControlRecord &record, FormControlKind kind) = 0;
    // Throws the state error "updateControl: id is null" for a record without id.
    virtual void updateControl(const ControlRecord &record, FormControlKind kind) = 0;
    virtual std::optional<ControlRecord> loadSavedControlRecordById(qint64 id) = 0;
    virtual void deleteControls(const QList<qint64> &ids) = 0;
    // Its intra- and inter-table controls and the inter-form ones naming it.
    virtual int deleteAllControlsForForm(const QString &formName) = 0;
    virtual QList<ControlRecord> loadAllControlsForForm(const QString &formName) = 0;
    virtual QList<ControlRecord> loadEntireControlsTable() = 0;
    // All or nothing; replaceAll empties the table first, even for an empty list.
    virtual int importControlRecords(const QList<ControlRecord> &controls, bool replaceAll) = 0;
    // Plain, case-sensitive replacement of every occurrence; the number of
    // controls written.
    virtual int replaceInControls(const QList<qint64> &ids, const QString &replacement, ControlReplaceScope scope,
                                  const QString &search) = 0;
    virtual ControlValidationContext loadControlValidationContext() = 0;

    // Upper-cased names of the calculated forms.
    virtual QStringList loadCalculatedFormNames() = 0;

    // The intra-table controls of each listed table and the inter-table ones
    // of each form, then the inter-form controls of a check.
    QList<ControlRecord> loadContinuousControlRecords(const QList<ContinuousControlSpec> &specs);
    // Every inter-form control except those with an operand that reads a
    // calculated form (compared through the form look-up candidates, so a
    // calculated «Ф1» leaves the controls of «Ф11» alone). The form name is
    // accepted for the callers' sake and not used.
    QList<ControlRecord> loadInterFormControlsForFrmListCheck(const QString &formName = {});

    // A stored or imported record: blank form → interForm; a table → intraTable.
    static FormControlKind inferImportKind(const ControlRecord &record);
    // The editor's draft: by the form («Ф<digit>») and table («Т[», «Т(»)
    // references of its three texts.
    static FormControlKind inferSaveKind(const QString &cycl, bool formSelected, const QString &left,
                                         const QString &right, FormControlKind editorKind);
    // Whether an operand of either side names one of the forms.
    static bool readsAnyForm(const ControlRecord &record, const QStringList &formNames);
};
