/*
 * Models the report forms screen as one variant value that is initial, loading, ready or error,
 * with a signal for its changes. The view reads state() or ready(), calls an operation and gets
 * its outcome through stateChanged or through the callbacks it passed. The operations are void
 * because the repository work is done on an executor and its result arrives later. Forms,
 * selection and tables sit together in the ready state, so they are replaced as one.
 */
#pragma once

#include "features/report_forms/data/report_forms_repository.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

class SerialExecutor;

// The empty alternatives declare equality too: std::variant can compare two states with == only if
// each alternative can be compared.
struct ReportFormsInitial {
    bool operator==(const ReportFormsInitial &) const = default;
};
struct ReportFormsLoading {
    bool operator==(const ReportFormsLoading &) const = default;
};
struct ReportFormsReady {
    QList<FormRecord> forms; // by sort, then id
    // An id rather than a list position, so it still names the same form after a reorder.
    std::optional<qint64> selectedFormId;
    QList<FormTableRecord> tables; // of the selected form
    bool operator==(const ReportFormsReady &) const = default;
};
struct ReportFormsError {
    QString message;
    bool operator==(const ReportFormsError &) const = default;
};
using ReportFormsState = std::variant<ReportFormsInitial, ReportFormsLoading, ReportFormsReady, ReportFormsError>;

// The state of the report forms screen and every change it asks for. Store
// calls run on the year's serial executor; results come back on the UI
// thread. Failures of the operations reach their onError; a failed load
// becomes the error state, a failed reorder is logged and undone.
class ReportFormsViewModel : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void()>;
    using Failed = std::function<void(const QString &message)>;

    ReportFormsViewModel(std::shared_ptr<ReportFormsRepository> repository, SerialExecutor &executor,
                         QObject *parent = nullptr);

    const ReportFormsState &state() const { return _state; }
    // Null in the other three states. The pointer leads into _state, so fetch it again after a
    // state change instead of keeping it.
    const ReportFormsReady *ready() const { return std::get_if<ReportFormsReady>(&_state); }

    void load(std::optional<qint64> keepSelectedFormId = std::nullopt);
    void selectForm(qint64 formId);
    // Both callbacks may be left out. Calling an empty std::function throws
    // std::bad_function_call, so test them before use.
    void addForm(bool calculated, const QString &formName, const QString &title, Done done = {}, Failed failed = {});
    void updateForm(const FormRecord &form, Done done = {}, Failed failed = {});
    void deleteForm(qint64 formId, Done done = {}, Failed failed = {});
    void reorderForms(int oldIndex, int newIndex);
    void addTable(bool floatType, qint64 formId, qint64 scan, const QString &tableName, const QString &title,
                  Done done = {}, Failed failed = {});
    void updateTable(const FormTableRecord &table, Done done = {}, Failed failed = {});
    void deleteTable(qint64 tableId, Done done = {}, Failed failed = {});
    void importCalculatedFormulas(qint64 formId, const QString &path, Done done = {}, Failed failed = {});
    void exportCalculatedFormulas(qint64 formId, const QString &path, Done done = {}, Failed failed = {});
    // done has no default here, as the text is delivered through it.
    void exportFormContent(qint64 formId, std::function<void(const QString &)> done, Failed failed = {});
    void exportForm(qint64 formId, const QString &path, Done done = {}, Failed failed = {});
    void planFormImport(const QString &path, std::function<void(const FormFrsImportPlan &)> done, Failed failed = {});
    void applyFormImport(const FormFrsImportPlan &plan, const QString &backupDir, bool wipeConfirmed,
                         std::optional<int> year, const QString &yearDir,
                         std::function<void(const FormFrsImportResult &)> done, Failed failed = {});
    void deleteOrphanedTables(qint64 formId, const QStringList &tableNames, Done done = {}, Failed failed = {});
    void computeFormStructureHash(qint64 formId, std::function<void(const QString &)> done, Failed failed = {});

signals:
    void stateChanged();

private:
    // R cannot be deduced from a lambda, so a caller names it, as in run<QString>(...). R = void
    // would give done a void parameter, which is ill-formed; runVoid covers that case.
    template <typename R>
    void run(std::function<R(ReportFormsRepository &)> work, std::function<void(R)> done, Failed failed);
    void runVoid(std::function<void(ReportFormsRepository &)> work, Done done, Failed failed);
    void publish(ReportFormsState state);
    std::optional<qint64> currentSelection() const;

    std::shared_ptr<ReportFormsRepository> _repository;
    // Held by reference, so the executor must outlive this object.
    SerialExecutor &_executor;
    ReportFormsState _state;
};
