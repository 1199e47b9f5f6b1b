#pragma once

#include "features/form_controls/data/control_replace_scope.h"
#include "features/form_controls/data/controls_import_mode.h"
#include "features/form_controls/data/controls_import_result.h"
#include "features/form_controls/data/form_controls_repository.h"
#include "features/form_controls/presentation/form_controls_state.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <functional>
#include <memory>
#include <optional>

class QTimer;
class SerialExecutor;

// The state of a controls editor list and every data operation on it: which
// controls are listed, the editing row and the marks, the unsaved draft,
// saving with the syntax check, deleting, the internal clipboard, bulk
// replace, comment replacement, focusing a stored control, and the
// exchange-file export and import. Store calls run on the year pair's
// serial executor; results come back on the UI thread. Operations that can
// fail hand their message (none on success) to their callback.
class FormControlsViewModel : public QObject {
    Q_OBJECT
public:
    using Message = std::optional<QString>;
    using MessageCallback = std::function<void(const Message &)>;

    static constexpr int kCommentDebounceMs = 280;

    using StoreFactory = std::function<std::shared_ptr<FormControlsRepository>()>;

    FormControlsViewModel(std::shared_ptr<FormControlsRepository> store, std::shared_ptr<SerialExecutor> executor,
                          QObject *parent = nullptr);
    // The store is built inside every piece of work on the executor, so it
    // always works on the year pair open at that moment.
    FormControlsViewModel(StoreFactory store, std::shared_ptr<SerialExecutor> executor, QObject *parent = nullptr);
    ~FormControlsViewModel() override;

    const FormControlsState &state() const { return _state; }
    // The ready state, or null in any other state.
    const FormControlsReady *ready() const { return std::get_if<FormControlsReady>(&_state); }

    void load();
    void setKind(FormControlKind kind);
    void setListFilter(FormControlListFilter filter);
    void selectForm(qint64 formId);
    void selectTable(qint64 tableId);
    void setCommentSubstring(const QString &text);
    void setCommentSearchEverywhere(bool flag);

    void listRowPlainClick(int index);
    void listRowToggleMarkClick(int index);
    void listRowRangeClick(int index, int anchor);
    void addNewRow();
    void copyFromEditing(const QString &left, const QString &right, const QString &relation, const QString &cycl,
                         const QString &comment);

    void saveCurrentDraft(const QString &left, const QString &right, const QString &relation, const QString &cycl,
                          const QString &comment, MessageCallback done);
    void deleteMarked(MessageCallback done);
    void deleteAllControlsForSelectedForm(MessageCallback done);
    void replaceInMarked(const QString &replacement, ControlReplaceScope scope, const QString &search,
                         MessageCallback done);
    void replaceControlComments(const QHash<qint64, QString> &comments, MessageCallback done);
    void focusControlBySavedId(qint64 id, MessageCallback done);

    void exportCurrentListContent(std::function<void(const ControlsExportContent &)> done);
    void exportAllControlsForSelectedFormContent(std::function<void(const ControlsExportContent &)> done);
    void exportEntireControlsTableContent(std::function<void(const ControlsExportContent &)> done);
    void importControlsFromBytes(const QByteArray &bytes, const std::optional<QString> &directory,
                                 ControlsImportMode mode, std::function<void(const ControlsImportResult &)> done);

    // Ends the instance: a pending comment reload is dropped and nothing is
    // published afterwards.
    void close();
    bool isClosed() const { return _closed; }
    // Whether a reload is waiting for the comment debounce.
    bool hasPendingCommentReload() const;

    // The draft checks that need no store, in their order; none when they pass.
    static Message validateDraft(FormControlKind kindToSave, bool formSelected, bool tableSelected,
                                 const QString &left, const QString &right, const QString &relation,
                                 const QString &cycl);
    static bool parenthesesBalanced(const QString &text);
    // The hint of an empty list for the current filters, or none.
    static std::optional<QString> listContextError(const FormControlsReady &state);

signals:
    void stateChanged();

private:
    void publish(FormControlsState state);
    void publishReady(const std::function<void(FormControlsReady &)> &change);
    void reloadControlsList(std::function<void(bool ok)> done = {});
    template <typename T, typename Work, typename OnValue>
    void run(Work work, OnValue onValue, std::function<void(const QString &)> onError);
    void logError(const QString &message, const QString &error) const;
    void selectSingleMarkEditingRow(FormControlsReady &s) const;
    void exportRecords(std::function<QList<ControlRecord>(FormControlsRepository &)> read, const QString &emptyMessage,
                       const QString &logMessage, std::function<void(const ControlsExportContent &)> done);
    void focusStep(qint64 id, const ControlRecord &control, MessageCallback done);

    StoreFactory _store;
    std::shared_ptr<SerialExecutor> _executor;
    FormControlsState _state;
    QTimer *_commentTimer;
    quint64 _reloadSeq = 0;
    bool _closed = false;
};
