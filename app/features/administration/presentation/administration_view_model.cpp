/*
 * Loads the tree and type options, and runs each change as work on the serial executor followed by
 * a reload. Nothing is patched in the held state after a write: the repository is read again and a
 * new state published. The wanted selection is carried through each reload by id and dropped if
 * its node is gone. Loads are numbered, so a late answer can't overwrite a newer one.
 */
#include "features/administration/presentation/administration_view_model.h"

#include "core/async/serial_executor.h"
#include "core/async/ui_async.h"
#include "features/administration/data/administration_repository.h"

// The pointer leads into the given list, so it is valid only while that list stays alive and
// unchanged.
const AdministrationTreeNode *findAdministrationNode(const QList<AdministrationTreeNode> &nodes, qint64 id)
{
    for (const AdministrationTreeNode &node : nodes) {
        if (node.record.id == id)
            return &node;
        if (const AdministrationTreeNode *found = findAdministrationNode(node.children, id))
            return found;
    }
    return nullptr;
}

namespace {

// Qt cannot see through the recursive node type, so trees compare by hand.
bool sameTree(const QList<AdministrationTreeNode> &a, const QList<AdministrationTreeNode> &b)
{
    // Copied QLists share their storage until one is changed, so a state copied in select is
    // recognised here without walking the tree.
    if (a.constData() == b.constData() && a.size() == b.size())
        return true;
    if (a.size() != b.size())
        return false;
    // Siblings are compared by position, so the same records in another order count as a different
    // tree.
    for (qsizetype i = 0; i < a.size(); ++i)
        if (!(a[i].record == b[i].record) || !sameTree(a[i].children, b[i].children))
            return false;
    return true;
}

// Carries both results of one load, so tree and options are published together.
struct Loaded {
    QList<AdministrationTreeNode> tree;
    QList<MedicalTypeDropdownRow> options;
};

} // namespace

bool AdministrationReady::operator==(const AdministrationReady &other) const
{
    return selectedId == other.selectedId && medicalTypeOptions == other.medicalTypeOptions
           && sameTree(tree, other.tree);
}

AdministrationViewModel::AdministrationViewModel(RepositoryBuilder<AdministrationRepository> repositories,
                                                 std::shared_ptr<SerialExecutor> executor, QObject *parent)
    : QObject(parent), _repositories(std::move(repositories)), _executor(std::move(executor))
{
}

AdministrationViewModel::~AdministrationViewModel() = default;

void AdministrationViewModel::publish(AdministrationState state)
{
    // Also keeps a second load from signalling while the loading state is already held.
    if (state == _state)
        return;
    _state = std::move(state);
    emit stateChanged();
}

void AdministrationViewModel::load(std::optional<qint64> keepSelectedId)
{
    std::optional<qint64> keep = keepSelectedId;
    // Must be read before the loading state is published, because ready() is null from then on and
    // the selection would be lost.
    if (!keep)
        if (const AdministrationReady *r = ready())
            keep = r->selectedId;
    const quint64 serial = ++_loadSerial;
    publish(AdministrationLoading{});
    // The work captures this copy instead of this, so it uses no member of the view model while
    // running on the executor.
    auto repositories = _repositories;
    orvanta::async::whenDone(
        _executor->submit([repositories]() {
            const auto repository = repositories.build();
            return Loaded{repository->loadTree(), repository->loadMedicalTypeOptions()};
        }),
        this,
        [this, keep, serial](Loaded loaded) {
            // If loads 4 and 5 are both under way, _loadSerial is 5 and the answer of 4 is
            // dropped, whichever comes first. Errors follow the same rule.
            if (serial != _loadSerial)
                return;
            AdministrationReady next;
            next.tree = std::move(loaded.tree);
            next.medicalTypeOptions = std::move(loaded.options);
            // If 12 was to be kept but is not in the new tree, selectedId stays empty and nothing
            // is selected.
            if (keep && findAdministrationNode(next.tree, *keep))
                next.selectedId = keep;
            publish(std::move(next));
        },
        [this, serial](const QString &message) {
            if (serial == _loadSerial)
                publish(AdministrationError{message});
        });
}

// Ignored unless the state is ready. The id is not checked against the tree; choosing the selected
// node again gives an equal state and no signal.
void AdministrationViewModel::select(qint64 id)
{
    const AdministrationReady *r = ready();
    if (!r)
        return;
    AdministrationReady next = *r;
    next.selectedId = id;
    publish(std::move(next));
}

// An empty parentId makes a root record. The new record's id is not used, so the selection stays
// on keep and doesn't move to the new record. On failure there is no reload and the held state
// stays.
void AdministrationViewModel::insertThenLoad(std::optional<qint64> parentId, const QString &title,
                                             std::optional<qint64> keep)
{
    const QString trimmed = title.trimmed();
    if (trimmed.isEmpty())
        return;
    auto repositories = _repositories;
    orvanta::async::whenDone(
        _executor->submit([repositories, parentId, trimmed]() {
            const auto repository = repositories.build();
            return repository->insert(parentId, trimmed);
        }),
        this, [this, keep](qint64) { load(keep); }, [this](const QString &message) { emit operationFailed(message); });
}

void AdministrationViewModel::addRoot(const QString &title)
{
    // The empty keep makes load fall back to the current selection.
    insertThenLoad(std::nullopt, title, std::nullopt);
}

void AdministrationViewModel::addChild(const AdministrationRecord &parent, const QString &title)
{
    insertThenLoad(parent.id, title, parent.id);
}

void AdministrationViewModel::addSibling(const AdministrationRecord &record, const QString &title)
{
    // Takes over the record's own parent; for a root that is empty, so the new record is a root as
    // well.
    insertThenLoad(record.parentId, title, record.id);
}

void AdministrationViewModel::save(const AdministrationRecord &record, SaveDone done)
{
    const AdministrationReady *r = ready();
    if (!r) {
        if (done)
            done(std::nullopt);
        return;
    }
    // Read when the save starts and handed to the reload after the write.
    const std::optional<qint64> keep = r->selectedId;
    auto repositories = _repositories;
    orvanta::async::whenDone(
        _executor->submit([repositories, record]() {
            const auto repository = repositories.build();
            repository->update(record);
        }),
        this,
        [this, keep, done]() {
            // Called before the reload, so the form has left its saving state when the loading
            // state is published.
            if (done)
                done(std::nullopt);
            load(keep);
        },
        [done](const QString &message) {
            if (done)
                done(message);
        });
}

void AdministrationViewModel::deleteNode(qint64 id)
{
    auto repositories = _repositories;
    orvanta::async::whenDone(
        _executor->submit([repositories, id]() {
            const auto repository = repositories.build();
            repository->deleteById(id);
        }),
        this,
        [this, id]() {
            // A selection inside the deleted subtree is not in the new tree
            // and falls away there.
            std::optional<qint64> keep;
            // If 7 is both selected and deleted, keep stays empty, load falls back to 7, doesn't
            // find it in the new tree and selects nothing. If 9 was selected, it is kept as long
            // as it is still there.
            if (const AdministrationReady *r = ready(); r && r->selectedId != id)
                keep = r->selectedId;
            load(keep);
        },
        [this](const QString &message) { emit operationFailed(message); });
}
