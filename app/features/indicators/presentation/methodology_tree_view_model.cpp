#include "features/indicators/presentation/methodology_tree_view_model.h"

#include "core/async/serial_executor.h"
#include "core/async/ui_async.h"

const IndicatorMethodologyTreeNode *findMethodologyNode(const QList<IndicatorMethodologyTreeNode> &nodes, qint64 id)
{
    for (const IndicatorMethodologyTreeNode &node : nodes) {
        if (node.record.id == id)
            return &node;
        if (const auto *found = findMethodologyNode(node.children, id))
            return found;
    }
    return nullptr;
}

// Qt cannot see through the recursive node type, so trees compare by hand.
bool sameMethodologyTree(const QList<IndicatorMethodologyTreeNode> &a, const QList<IndicatorMethodologyTreeNode> &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (!(a[i].record == b[i].record) || !sameMethodologyTree(a[i].children, b[i].children))
            return false;
    return true;
}

bool MethodologyTreeReady::operator==(const MethodologyTreeReady &other) const
{
    return selectedId == other.selectedId && sameMethodologyTree(roots, other.roots);
}

MethodologyTreeViewModel::MethodologyTreeViewModel(RepositoryBuilder<IndicatorsRepository> repositories,
                                                   std::shared_ptr<SerialExecutor> executor, QObject *parent)
    : QObject(parent), _repositories(std::move(repositories)), _executor(std::move(executor))
{
}

MethodologyTreeViewModel::~MethodologyTreeViewModel() = default;

void MethodologyTreeViewModel::publish(MethodologyTreeState state)
{
    if (state == _state && !std::holds_alternative<MethodologyTreeInitial>(_state))
        return;
    _state = std::move(state);
    emit stateChanged();
}

void MethodologyTreeViewModel::load(std::optional<qint64> keepSelectedId, bool emitLoading)
{
    changeThenLoad({}, keepSelectedId, emitLoading, {});
}

void MethodologyTreeViewModel::changeThenLoad(std::function<void(IndicatorsRepository &)> change,
                                              std::optional<qint64> keep, bool emitLoading, Done done)
{
    if (!change) {
        reloadTree(keep, emitLoading, std::move(done));
        return;
    }
    auto repositories = _repositories;
    // The change is awaited before the reload, and a failed one leaves the
    // tree on screen as it was: only a change that took shows the loading.
    orvanta::async::whenDone(
        _executor->submit([repositories, change]() { change(*repositories.build()); }), this,
        [this, keep, emitLoading, done]() { reloadTree(keep, emitLoading, done); },
        [this, done](const QString &message) {
            if (done)
                done(message);
            else
                emit operationFailed(message);
        });
}

void MethodologyTreeViewModel::reloadTree(std::optional<qint64> keep, bool emitLoading, Done done)
{
    // The selection to keep is read before the loading state hides it.
    const MethodologyTreeReady *current = ready();
    const std::optional<qint64> held = current ? current->selectedId : std::nullopt;
    auto repositories = _repositories;
    orvanta::async::whenDone(
        _executor->submit([repositories]() { return repositories.build()->loadMethodologyTree(); }), this,
        [this, keep, held, done](QList<IndicatorMethodologyTreeNode> roots) {
            // A selection made meanwhile (the tree stayed on screen) is not lost.
            std::optional<qint64> wanted = keep;
            if (!wanted)
                wanted = ready() ? ready()->selectedId : held;
            MethodologyTreeReady next;
            next.roots = std::move(roots);
            if (wanted && findMethodologyNode(next.roots, *wanted))
                next.selectedId = wanted;
            publish(std::move(next));
            if (done)
                done(std::nullopt);
        },
        [this, done](const QString &message) {
            publish(MethodologyTreeError{message});
            if (done)
                done(std::nullopt);
        });
    if (emitLoading)
        publish(MethodologyTreeLoading{});
}

void MethodologyTreeViewModel::select(qint64 id)
{
    const MethodologyTreeReady *r = ready();
    if (!r)
        return;
    MethodologyTreeReady next = *r;
    next.selectedId = id;
    publish(std::move(next));
}

void MethodologyTreeViewModel::addRoot(const QString &title)
{
    const QString t = title.trimmed();
    if (t.isEmpty())
        return;
    changeThenLoad([t](IndicatorsRepository &repo) { repo.insert(std::nullopt, t); }, std::nullopt, true, {});
}

void MethodologyTreeViewModel::addSibling(const IndicatorMethodologyRecord &reference, const QString &title)
{
    const QString t = title.trimmed();
    if (t.isEmpty())
        return;
    const auto parent = reference.parentId;
    changeThenLoad([t, parent](IndicatorsRepository &repo) { repo.insert(parent, t); }, reference.id, true, {});
}

void MethodologyTreeViewModel::addChild(const IndicatorMethodologyRecord &parent, const QString &title)
{
    const QString t = title.trimmed();
    if (t.isEmpty())
        return;
    const qint64 id = parent.id;
    changeThenLoad([t, id](IndicatorsRepository &repo) { repo.insert(id, t); }, id, true, {});
}

void MethodologyTreeViewModel::saveTitle(qint64 id, const QString &title, Done done)
{
    changeThenLoad([id, title](IndicatorsRepository &repo) { repo.updateTitle(id, title); }, id, false,
                   done ? std::move(done) : Done([](const std::optional<QString> &) {}));
}

void MethodologyTreeViewModel::deleteNode(qint64 id)
{
    std::optional<qint64> keep;
    if (const MethodologyTreeReady *r = ready(); r && r->selectedId != id)
        keep = r->selectedId;
    // The selection goes when the deleted node held it, or when it lay inside the deleted subtree.
    changeThenLoad([id](IndicatorsRepository &repo) { repo.deleteById(id); }, keep ? keep : std::optional<qint64>(-1),
                   true, {});
}

void MethodologyTreeViewModel::importMethodologyFile(qint64 id, const QString &text, Done done)
{
    changeThenLoad([id, text](IndicatorsRepository &repo) { repo.importMethodologyFileText(id, text); }, id, false,
                   done ? std::move(done) : Done([](const std::optional<QString> &) {}));
}

void MethodologyTreeViewModel::exportMethodologyText(qint64 id, std::function<void(const QString &)> onText,
                                                     std::function<void(const QString &)> onError)
{
    auto repositories = _repositories;
    orvanta::async::whenDone(
        _executor->submit([repositories, id]() { return repositories.build()->exportMethodologyFileText(id); }), this,
        std::move(onText), std::move(onError));
}
