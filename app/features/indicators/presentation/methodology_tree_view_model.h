#pragma once

#include "features/indicators/data/indicators_repository.h"
#include "shared/app/repository_builder.h"

#include <QObject>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

class SerialExecutor;

struct MethodologyTreeInitial {
    bool operator==(const MethodologyTreeInitial &) const = default;
};
struct MethodologyTreeLoading {
    bool operator==(const MethodologyTreeLoading &) const = default;
};
struct MethodologyTreeReady {
    QList<IndicatorMethodologyTreeNode> roots;
    std::optional<qint64> selectedId;
    bool operator==(const MethodologyTreeReady &other) const;
};
struct MethodologyTreeError {
    QString message;
    bool operator==(const MethodologyTreeError &) const = default;
};
using MethodologyTreeState =
    std::variant<MethodologyTreeInitial, MethodologyTreeLoading, MethodologyTreeReady, MethodologyTreeError>;

// Depth first, each node before its children; null when no node has the id.
const IndicatorMethodologyTreeNode *findMethodologyNode(const QList<IndicatorMethodologyTreeNode> &nodes, qint64 id);
bool sameMethodologyTree(const QList<IndicatorMethodologyTreeNode> &a, const QList<IndicatorMethodologyTreeNode> &b);

// The state of the methodology tree screen. Store calls run on the year
// pair's serial executor, in the order of the commands; every change is
// followed by a reload. A failed change leaves the state as it was: add and
// delete report through operationFailed, the others through their callback.
class MethodologyTreeViewModel : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void(const std::optional<QString> &error)>;

    MethodologyTreeViewModel(RepositoryBuilder<IndicatorsRepository> repositories,
                             std::shared_ptr<SerialExecutor> executor, QObject *parent = nullptr);
    ~MethodologyTreeViewModel() override;

    const MethodologyTreeState &state() const { return _state; }
    const MethodologyTreeReady *ready() const { return std::get_if<MethodologyTreeReady>(&_state); }

    void load(std::optional<qint64> keepSelectedId = std::nullopt, bool emitLoading = true);
    void select(qint64 id);
    void addRoot(const QString &title);
    void addSibling(const IndicatorMethodologyRecord &reference, const QString &title);
    void addChild(const IndicatorMethodologyRecord &parent, const QString &title);
    void saveTitle(qint64 id, const QString &title, Done done = {});
    void deleteNode(qint64 id);
    void importMethodologyFile(qint64 id, const QString &text, Done done = {});
    void exportMethodologyText(qint64 id, std::function<void(const QString &text)> onText,
                               std::function<void(const QString &error)> onError);

signals:
    void stateChanged();
    void operationFailed(const QString &message);

private:
    void publish(MethodologyTreeState state);
    void changeThenLoad(std::function<void(IndicatorsRepository &)> change, std::optional<qint64> keep,
                        bool emitLoading, Done done);
    void reloadTree(std::optional<qint64> keep, bool emitLoading, Done done);

    RepositoryBuilder<IndicatorsRepository> _repositories;
    std::shared_ptr<SerialExecutor> _executor;
    MethodologyTreeState _state;
};
