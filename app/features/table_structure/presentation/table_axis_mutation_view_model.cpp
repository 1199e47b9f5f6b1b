/*
 * Holds the state of one reviewed batch and carries out edits, rebuild, apply, rollback and
 * discard against a store. Each step changes a copy of the state and hands it to publish(), which
 * signals only when the copy compares unequal. Store work runs as tasks on a serial executor, with
 * answers coming back through whenDone(). Text edits are saved after a short pause, so steps that
 * have the store work on the batch flush the pending save first. While a rebuild, apply or
 * rollback runs, the loading state takes the batch's place and edits are ignored.
 */
#include "features/table_structure/presentation/table_axis_mutation_view_model.h"

#include "core/async/serial_executor.h"
#include "core/async/ui_async.h"
#include "shared/domain/axis_mutation_journal_codec.h"
#include "shared/services/logging/app_logger.h"

namespace {

const QString kTag = QStringLiteral("AxisMutation");

// Edited changes pass the problem filter too. Typing sets that status, so without the second test
// a change could vanish, editor and all, while the user is still writing.
bool isProblem(const AxisMutationChangeItem &c)
{
    return c.isBlocking() || c.checkStatus == AxisMutationCheckStatus::edited;
}

// Picks the selection after a load, or after a rebuild that lost the old one; none for a batch
// without changes.
std::optional<QString> firstKey(const AxisMutationBatch &batch)
{
    const auto groups = AxisMutationEntityGrouping::groupItems(batch.changes);
    return groups.isEmpty() ? std::nullopt : std::optional<QString>(groups.first().entityKey);
}

} // namespace

QList<AxisMutationChangeItem> TableAxisMutationState::visibleChanges() const
{
    QList<AxisMutationChangeItem> out;
    for (const auto &c : batch.changes)
        if (!onlyProblems || isProblem(c))
            out.append(c);
    return out;
}

// Group indices count within visibleChanges() of the same state: with changes a, b, c and the
// filter hiding a, index 0 means b.
QList<AxisMutationEntityGroup> TableAxisMutationState::visibleGroups() const
{
    return AxisMutationEntityGrouping::groupItems(visibleChanges());
}

// Also none when the filter hides the selected entity. The key stays in the state, so the
// selection returns when the filter is turned off.
std::optional<AxisMutationEntityGroup> TableAxisMutationState::selectedGroup() const
{
    if (!selectedEntityKey)
        return std::nullopt;
    for (const auto &g : visibleGroups())
        if (g.entityKey == *selectedEntityKey)
            return g;
    return std::nullopt;
}

// Decides whether publish() emits. Errors compare by text, initial and loading by kind alone,
// ready by batch id and status, selection, filter, message and each change in order. Operations,
// scan result and counts are not compared, so a difference in those alone gives no redraw.
bool TableAxisMutationState::operator==(const TableAxisMutationState &o) const
{
    if (kind != o.kind)
        return false;
    if (kind == Kind::error)
        return error == o.error;
    if (kind != Kind::ready)
        return true;
    if (batch.meta.id != o.batch.meta.id || batch.meta.status != o.batch.meta.status
        || selectedEntityKey != o.selectedEntityKey || onlyProblems != o.onlyProblems || message != o.message
        || batch.changes.size() != o.batch.changes.size())
        return false;
    for (qsizetype i = 0; i < batch.changes.size(); ++i)
        if (!axis_mutation_codec::sameStoredChangeItem(batch.changes[i], o.batch.changes[i]))
            return false;
    return true;
}

// The executor is held by reference and may be used as late as the destructor, through close(), so
// it must outlive this object. The store builder is copied into the tasks, and the store is made
// inside them.
TableAxisMutationViewModel::TableAxisMutationViewModel(StoreBuilder store, SerialExecutor &executor, QObject *parent)
    : QObject(parent), _store(std::move(store)), _executor(executor)
{
    _persistTimer.setSingleShot(true);
    _persistTimer.setInterval(400);
    connect(&_persistTimer, &QTimer::timeout, this, [this] { flushPersist(); });
}

TableAxisMutationViewModel::~TableAxisMutationViewModel()
{
    close();
}

// An equal state is stored as well, since the comparison skips some batch fields, but no signal
// follows. Directly connected listeners run inside emit, so _state must be final before it.
void TableAxisMutationViewModel::publish(TableAxisMutationState next)
{
    if (next == _state) {
        _state = std::move(next);
        return;
    }
    _state = std::move(next);
    emit stateChanged();
}

void TableAxisMutationViewModel::publishMessage(const QString &message)
{
    TableAxisMutationState next = _state;
    next.message = message;
    publish(next);
}

// Each outcome starts from a fresh state, so the filter and message of an earlier batch don't
// carry over. No batch for the id and a failed task both end in the error state.
void TableAxisMutationViewModel::loadBatch(const QString &id)
{
    TableAxisMutationState loading;
    loading.kind = TableAxisMutationState::Kind::loading;
    publish(loading);
    const StoreBuilder store = _store;
    orvanta::async::whenDone(
        _executor.submit([store, id] { return store()->loadForReview(id); }), this,
        [this](std::optional<AxisMutationBatch> batch) {
            TableAxisMutationState next;
            if (!batch) {
                next.kind = TableAxisMutationState::Kind::error;
                next.error = QStringLiteral("Черновик не найден");
                publish(next);
                return;
            }
            next.kind = TableAxisMutationState::Kind::ready;
            // Read before the next line moves the batch away.
            next.selectedEntityKey = firstKey(*batch);
            next.batch = std::move(*batch);
            publish(next);
        },
        [this, id](const QString &message) {
            AppLogger::instance().error(QStringLiteral("Загрузка batch ") + id, kTag, message);
            TableAxisMutationState next;
            next.kind = TableAxisMutationState::Kind::error;
            next.error = message;
            publish(next);
        });
}

void TableAxisMutationViewModel::setOnlyProblems(bool on)
{
    if (_state.kind != TableAxisMutationState::Kind::ready)
        return;
    TableAxisMutationState next = _state;
    next.onlyProblems = on;
    publish(next);
}

// Drops the last message, so that a note such as «Сохранено» doesn't stay beside another entity. A
// key that matches no group just leaves selectedGroup() empty.
void TableAxisMutationViewModel::selectEntity(const QString &key)
{
    if (_state.kind != TableAxisMutationState::Kind::ready)
        return;
    TableAxisMutationState next = _state;
    next.selectedEntityKey = key;
    next.message.reset();
    publish(next);
}

// Searches the whole batch, so a change hidden by the filter is found too. Callers test for -1
// before indexing.
qsizetype TableAxisMutationViewModel::indexOfItem(const QString &id) const
{
    for (qsizetype i = 0; i < _state.batch.changes.size(); ++i)
        if (_state.batch.changes[i].id == id)
            return i;
    return -1;
}

// start() restarts a running timer, so a burst of typing gives one save: keystrokes at 0, 100 and
// 300 ms are written together at about 700 ms.
void TableAxisMutationViewModel::schedulePersist()
{
    _dirty = true;
    _persistTimer.start();
}

// Sends a copy of the batch off now, or does nothing when no edit is pending. The dirty mark drops
// before the task is queued, so an edit made during the save sets it again and gets its own save.
void TableAxisMutationViewModel::flushPersist()
{
    _persistTimer.stop();
    if (!_dirty)
        return;
    _dirty = false;
    const StoreBuilder store = _store;
    const AxisMutationBatch batch = _state.batch;
    orvanta::async::whenDone(
        _executor.submit([store, batch] { store()->saveBatch(batch); }), this, [] {},
        [id = batch.meta.id](const QString &message) {
            AppLogger::instance().error(QStringLiteral("Сохранение batch ") + id, kTag, message);
        });
}

// Runs on each change of the editor's text. The status stays edited until recalculateDecode()
// judges the new text; the mismatch flag goes because it spoke of the old one.
void TableAxisMutationViewModel::updateManualAfter(const QString &itemId, const QString &text)
{
    if (_state.kind != TableAxisMutationState::Kind::ready)
        return;
    const qsizetype i = indexOfItem(itemId);
    if (i < 0)
        return;
    TableAxisMutationState next = _state;
    auto &item = next.batch.changes[i];
    item.afterManual = text;
    item.checkStatus = AxisMutationCheckStatus::edited;
    item.flags.removeAll(QStringLiteral("decodeMismatch"));
    item.flags.append(QStringLiteral("edited"));
    next.message = QStringLiteral("Сохранено");
    publish(next);
    schedulePersist();
}

// The comment belongs to the control as a whole, so it is written to each change with this entity
// key, hidden ones included. Keys without the control: prefix are ignored.
void TableAxisMutationViewModel::updateControlComment(const QString &groupKey, const QString &text)
{
    if (_state.kind != TableAxisMutationState::Kind::ready || !groupKey.startsWith(QLatin1String("control:")))
        return;
    TableAxisMutationState next = _state;
    for (auto &c : next.batch.changes)
        if (AxisMutationEntityGrouping::entityKey(c) == groupKey)
            c.commentManual = text;
    next.message = QStringLiteral("Comment сохранён");
    publish(next);
    schedulePersist();
}

void TableAxisMutationViewModel::setControlDeleteMarked(const QString &groupKey, bool marked)
{
    if (_state.kind != TableAxisMutationState::Kind::ready || !groupKey.startsWith(QLatin1String("control:")))
        return;
    TableAxisMutationState next = _state;
    for (auto &c : next.batch.changes)
        if (AxisMutationEntityGrouping::entityKey(c) == groupKey)
            c.deleteControl = marked;
    next.message = marked ? QStringLiteral("Контроль будет удалён при Apply") : QStringLiteral("Удаление контроля отменено");
    publish(next);
    // Saved at once instead of after the pause; without the mark flushPersist() would return
    // early.
    _dirty = true;
    flushPersist();
}

// Has the store decode the change and turns the answer into a status. The task works on copies
// taken at the click, and the state stays ready meanwhile, so the user can go on working.
void TableAxisMutationViewModel::recalculateDecode(const QString &itemId)
{
    if (_state.kind != TableAxisMutationState::Kind::ready)
        return;
    const qsizetype i = indexOfItem(itemId);
    if (i < 0)
        return;
    const StoreBuilder store = _store;
    const AxisMutationBatch batch = _state.batch;
    const AxisMutationChangeItem item = batch.changes[i];
    orvanta::async::whenDone(
        _executor.submit([store, batch, item] { return store()->decodeItem(batch, item, item.effectiveAfter()); }), this,
        [this, itemId](FormulaDecodeInvariantResult decodes) {
            // The list may have been rebuilt since the click, and an index kept from then could
            // point at another change. If the id is gone, the answer is dropped.
            const qsizetype at = indexOfItem(itemId);
            if (at < 0)
                return;
            TableAxisMutationState next = _state;
            auto &c = next.batch.changes[at];
            c.decodeBefore = decodes.beforeText;
            c.decodeAfter = decodes.afterText;
            // Equal decodes give ok. Otherwise an after text of blanks only, such as two spaces,
            // trims to empty and gives orphan; other text gives mismatch.
            if (decodes.equal)
                c.checkStatus = AxisMutationCheckStatus::ok;
            else
                c.checkStatus = c.effectiveAfter().trimmed().isEmpty() ? AxisMutationCheckStatus::orphan
                                                                       : AxisMutationCheckStatus::mismatch;
            // Counted after the new status is set, because the screen enables one or the other
            // apply button by this number.
            next.batch.meta.blockingCount = next.batch.countBlocking();
            next.message = QStringLiteral("Расшифровка обновлена");
            publish(next);
            _dirty = true;
            flushPersist();
        },
        [this, itemId](const QString &message) {
            AppLogger::instance().error(QStringLiteral("Пересчёт decode ") + itemId, kTag, message);
            publishMessage(QStringLiteral("Ошибка пересчёта: ") + message);
        });
}

// Replaces the change list with one the store works out anew, for open drafts only. If that fails,
// the batch is read back from the store, as the loading state has displaced the one in memory.
void TableAxisMutationViewModel::rebuildFormulaChanges()
{
    if (_state.kind != TableAxisMutationState::Kind::ready)
        return;
    if (!_state.isOpen()) {
        publishMessage(QStringLiteral("Пересчёт доступен только для черновика"));
        return;
    }
    flushPersist();
    // Copied out first, because publishing the loading state replaces _state, batch included.
    const std::optional<QString> key = _state.selectedEntityKey;
    const bool onlyProblems = _state.onlyProblems;
    const AxisMutationBatch batch = _state.batch;
    TableAxisMutationState loading;
    loading.kind = TableAxisMutationState::Kind::loading;
    publish(loading);
    const StoreBuilder store = _store;
    orvanta::async::whenDone(
        _executor.submit([store, batch] { return store()->refreshFormulaChanges(batch); }), this,
        [this, key, onlyProblems](AxisMutationBatch rebuilt) {
            TableAxisMutationState next;
            next.kind = TableAxisMutationState::Kind::ready;
            next.onlyProblems = onlyProblems;
            // The old selection holds only if the new list still has its group; otherwise the
            // first group is selected.
            bool keep = false;
            for (const auto &g : AxisMutationEntityGrouping::groupItems(rebuilt.changes))
                keep |= key && g.entityKey == *key;
            next.selectedEntityKey = keep ? key : firstKey(rebuilt);
            next.message = rebuilt.meta.formulaScan
                ? QStringLiteral("Формулы пересчитаны · ") + rebuilt.meta.formulaScan->summaryLine()
                : QStringLiteral("Формулы пересчитаны");
            next.batch = std::move(rebuilt);
            publish(next);
        },
        [this, id = batch.meta.id, key](const QString &message) {
            AppLogger::instance().error(QStringLiteral("Пересчёт changes batch ") + id, kTag, message);
            const StoreBuilder store = _store;
            orvanta::async::whenDone(
                _executor.submit([store, id] { return store()->loadBatch(id); }), this,
                [this, key, message](std::optional<AxisMutationBatch> reloaded) {
                    TableAxisMutationState next;
                    // The rebuild's error is shown either way: as the error state when the batch
                    // is gone, else as a message over the reloaded batch.
                    if (!reloaded) {
                        next.kind = TableAxisMutationState::Kind::error;
                        next.error = message;
                    } else {
                        next.kind = TableAxisMutationState::Kind::ready;
                        next.batch = std::move(*reloaded);
                        next.selectedEntityKey = key;
                        next.message = QStringLiteral("Ошибка пересчёта: ") + message;
                    }
                    publish(next);
                },
                [this](const QString &again) {
                    TableAxisMutationState next;
                    next.kind = TableAxisMutationState::Kind::error;
                    next.error = again;
                    publish(next);
                });
        });
}

// Reads the batch again after success and failure alike, so the status shown is the stored one. A
// failed apply returns to ready with the error as message; a failed rollback ends in the error
// state. Nothing is selected afterwards.
void TableAxisMutationViewModel::afterApplyOrRollback(const QString &id, const std::optional<QString> &failure,
                                                      const QString &success)
{
    const StoreBuilder store = _store;
    // The success text doubles as the sign of a rollback, so it must match what rollback() passes
    // letter for letter.
    const bool isRollback = success == QStringLiteral("Откат выполнен");
    orvanta::async::whenDone(
        _executor.submit([store, id] { return store()->loadBatch(id); }), this,
        [this, failure, success, isRollback](std::optional<AxisMutationBatch> reloaded) {
            TableAxisMutationState next;
            if (!reloaded || (failure && isRollback)) {
                next.kind = TableAxisMutationState::Kind::error;
                next.error = failure.value_or(QStringLiteral("Черновик не найден"));
            } else {
                next.kind = TableAxisMutationState::Kind::ready;
                next.batch = std::move(*reloaded);
                next.message = failure.value_or(success);
            }
            publish(next);
        },
        [this](const QString &message) {
            TableAxisMutationState next;
            next.kind = TableAxisMutationState::Kind::error;
            next.error = message;
            publish(next);
        });
}

void TableAxisMutationViewModel::apply(bool allowWarnings)
{
    if (_state.kind != TableAxisMutationState::Kind::ready)
        return;
    // The store gets only the id, so the last edits must be queued before it. This also stops the
    // timer, which could otherwise fire while the loading state holds no batch.
    flushPersist();
    const QString id = _state.batch.meta.id;
    TableAxisMutationState loading;
    loading.kind = TableAxisMutationState::Kind::loading;
    publish(loading);
    const StoreBuilder store = _store;
    orvanta::async::whenDone(
        _executor.submit([store, id, allowWarnings] { store()->apply(id, allowWarnings); }), this,
        [this, id] { afterApplyOrRollback(id, std::nullopt, QStringLiteral("Изменения применены")); },
        [this, id](const QString &message) {
            AppLogger::instance().error(QStringLiteral("Apply axis mutation"), kTag, message);
            afterApplyOrRollback(id, message, QStringLiteral("Изменения применены"));
        });
}

void TableAxisMutationViewModel::rollback()
{
    if (_state.kind != TableAxisMutationState::Kind::ready)
        return;
    flushPersist();
    const QString id = _state.batch.meta.id;
    TableAxisMutationState loading;
    loading.kind = TableAxisMutationState::Kind::loading;
    publish(loading);
    const StoreBuilder store = _store;
    orvanta::async::whenDone(
        _executor.submit([store, id] { store()->rollback(id); }), this,
        [this, id] { afterApplyOrRollback(id, std::nullopt, QStringLiteral("Откат выполнен")); },
        [this, id](const QString &message) {
            AppLogger::instance().error(QStringLiteral("Rollback axis mutation"), kTag, message);
            afterApplyOrRollback(id, message, QStringLiteral("Откат выполнен"));
        });
}

// done runs only after the store has discarded the batch. On failure the error is logged, done is
// not called and the review stays open.
void TableAxisMutationViewModel::discard(std::function<void()> done)
{
    if (_state.kind != TableAxisMutationState::Kind::ready)
        return;
    // Leaves no earlier edit waiting on the timer, which could save the batch again after it was
    // discarded.
    flushPersist();
    const QString id = _state.batch.meta.id;
    const StoreBuilder store = _store;
    orvanta::async::whenDone(
        _executor.submit([store, id] { store()->discard(id); }), this,
        [this, done] {
            publish(TableAxisMutationState());
            if (done)
                done();
        },
        [id](const QString &message) { AppLogger::instance().error(QStringLiteral("Discard batch ") + id, kTag, message); });
}

// Hands over a pending edit without waiting for the result. Repeated calls are fine: with nothing
// pending it returns at once.
void TableAxisMutationViewModel::close()
{
    if (!_dirty)
        return;
    _persistTimer.stop();
    _dirty = false;
    const StoreBuilder store = _store;
    const AxisMutationBatch batch = _state.batch;
    // Nobody waits: the serial executor runs the save even after the screen went.
    _executor.submit([store, batch] {
        // No whenDone() listens to this task, so a failure is caught and logged here. The lambda
        // holds copies and not this, as the object may be gone by then.
        try {
            store()->saveBatch(batch);
        } catch (const std::exception &e) {
            AppLogger::instance().error(QStringLiteral("Сохранение batch ") + batch.meta.id, kTag, exceptionText(e));
        }
    });
}
