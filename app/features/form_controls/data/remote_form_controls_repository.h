#pragma once

#include "features/form_controls/data/form_controls_repository.h"

class OrvantaApiClient;

// The control store over the built-in server's "/form-controls" routes:
// every HTTP call of the controls lives here. Failures of the server reach
// the caller, a failed comment search included (a dead connection is not
// "nothing found"); only a read of one control by id answers none.
class RemoteFormControlsRepository : public FormControlsRepository {
public:
    explicit RemoteFormControlsRepository(OrvantaApiClient &client) : _client(client) {}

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

    // By the comment lower-cased (every letter), then by id (none as 0).
    static void sortByComment(QList<ControlRecord> &controls);

private:
    OrvantaApiClient &_client;
};
