#pragma once

#include "features/table_structure/data/table_structure_repository.h"
#include "features/table_structure/domain/axis_mutation_entity_grouping.h"

#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

class SerialExecutor;

struct TableAxisMutationState {
    enum class Kind { initial, loading, error, ready };
    Kind kind = Kind::initial;
    QString error;
    AxisMutationBatch batch;
    std::optional<QString> selectedEntityKey;
    bool onlyProblems = true;
    std::optional<QString> message;

    // Items shown (all, or only mismatch/orphan/edited) and their groups;
    // group indices point into visibleChanges().
    QList<AxisMutationChangeItem> visibleChanges() const;
    QList<AxisMutationEntityGroup> visibleGroups() const;
    std::optional<AxisMutationEntityGroup> selectedGroup() const;
    bool isOpen() const { return axis_mutation_names::isOpen(batch.meta.status); }
    bool operator==(const TableAxisMutationState &other) const;
};

// The review of one structural-edit batch: loads it, keeps the reviewer's
// edits (saved to the journal 400 ms after the last one, one save at a
// time), and applies, rolls back or discards it.
class TableAxisMutationViewModel : public QObject {
    Q_OBJECT
public:
    using StoreBuilder = std::function<std::shared_ptr<TableStructureRepository>()>;

    TableAxisMutationViewModel(StoreBuilder store, SerialExecutor &executor, QObject *parent = nullptr);
    ~TableAxisMutationViewModel() override;

    const TableAxisMutationState &state() const { return _state; }

    void loadBatch(const QString &id);
    void setOnlyProblems(bool on);
    void selectEntity(const QString &key);
    void recalculateDecode(const QString &itemId);
    void updateManualAfter(const QString &itemId, const QString &text);
    void updateControlComment(const QString &groupKey, const QString &text);
    void setControlDeleteMarked(const QString &groupKey, bool marked);
    void rebuildFormulaChanges();
    void apply(bool allowWarnings = false);
    void rollback();
    void discard(std::function<void()> done = {});
    // Saves what waits; the holder may go afterwards.
    void close();

signals:
    void stateChanged();

private:
    void publish(TableAxisMutationState next);
    void publishMessage(const QString &message);
    void schedulePersist();
    // Queues the save of the batch as it stands; later work on the serial
    // executor runs after it.
    void flushPersist();
    qsizetype indexOfItem(const QString &id) const;
    void afterApplyOrRollback(const QString &id, const std::optional<QString> &failure, const QString &success);

    StoreBuilder _store;
    SerialExecutor &_executor;
    TableAxisMutationState _state;
    QTimer _persistTimer;
    bool _dirty = false;
};
