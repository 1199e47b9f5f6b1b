#pragma once

#include "features/form_controls/data/form_controls_repository.h"

class LocalDatabase;

// The control store over the year's main database: every SQL statement of
// the controls lives here. The connection is borrowed, never closed.
class LocalFormControlsRepository : public FormControlsRepository {
public:
    explicit LocalFormControlsRepository(LocalDatabase &database) : _database(database) {}

    QList<FormControlsFormRow> loadForms() override;
    QList<FormControlsTableRow> loadTablesForForm(qint64 formId) override;
    QList<ControlRecord> loadControls(FormControlListFilter listFilter, FormControlKind kind,
                                      const std::optional<QString> &formName = std::nullopt,
                                      const std::optional<QString> &tableName = std::nullopt,
                                      const FormControlOriginFilter &originFilter = std::nullopt,
                                      const std::optional<QString> &commentContains = std::nullopt) override;
    QList<ControlRecord> searchControlsByCommentSubstring(const QString &text) override;
    qint64 insertControl(const ControlRecord &record, FormControlKind kind) override;
    void updateControl(const ControlRecord &record, FormControlKind kind) override;
    std::optional<ControlRecord> loadSavedControlRecordById(qint64 id) override;
    void deleteControls(const QList<qint64> &ids) override;
    int deleteAllControlsForForm(const QString &formName) override;
    QList<ControlRecord> loadAllControlsForForm(const QString &formName) override;
    QList<ControlRecord> loadEntireControlsTable() override;
    int importControlRecords(const QList<ControlRecord> &controls, bool replaceAll) override;
    int replaceInControls(const QList<qint64> &ids, const QString &replacement, ControlReplaceScope scope,
                          const QString &search) override;
    ControlValidationContext loadControlValidationContext() override;
    QStringList loadCalculatedFormNames() override;

    // «\» doubled, then «%» and «_» escaped with «\».
    static QString escapeLikeArgument(const QString &text);
    // "(1000)" and "[1000]" for a table name that peels to "1000"; the
    // trimmed name alone when nothing is left.
    static QStringList tableNameExpressionSpecs(const QString &tableName);

private:
    LocalDatabase &_database;
};
