#pragma once

#include "features/administration/presentation/administration_state.h"

#include "shared/app/repository_builder.h"

#include <QObject>

#include <functional>
#include <memory>

class AdministrationRepository;
class SerialExecutor;

// The state of the administration screen. Store calls run on the year
// pair's serial executor; states are published on the UI thread. A state
// equal to the current one is not published again.
class AdministrationViewModel : public QObject {
    Q_OBJECT
public:
    using SaveDone = std::function<void(const std::optional<QString> &error)>;

    // Stores are built inside each piece of work, on the pair open then.
    AdministrationViewModel(RepositoryBuilder<AdministrationRepository> repositories,
                            std::shared_ptr<SerialExecutor> executor, QObject *parent = nullptr);
    ~AdministrationViewModel() override;

    const AdministrationState &state() const { return _state; }
    const AdministrationReady *ready() const { return std::get_if<AdministrationReady>(&_state); }

    // Keeps keepSelectedId, or else the current selection, when that node
    // is still in the tree.
    void load(std::optional<qint64> keepSelectedId = std::nullopt);
    void select(qint64 id);
    // Titles are trimmed; an empty one does nothing.
    void addRoot(const QString &title);
    void addChild(const AdministrationRecord &parent, const QString &title);
    void addSibling(const AdministrationRecord &record, const QString &title);
    // done receives the error text of a failed save (the state then stays).
    void save(const AdministrationRecord &record, SaveDone done);
    void deleteNode(qint64 id);

signals:
    void stateChanged();
    // A failed add or delete: the screen shows the text in its notice.
    void operationFailed(const QString &message);

private:
    void publish(AdministrationState state);
    void insertThenLoad(std::optional<qint64> parentId, const QString &title, std::optional<qint64> keep);

    RepositoryBuilder<AdministrationRepository> _repositories;
    std::shared_ptr<SerialExecutor> _executor;
    AdministrationState _state;
    // Each load gets a number: only the newest one may publish.
    quint64 _loadSerial = 0;
};
