/*
 * Holds the screen's state and does the repository work in jobs on the executor, whose callbacks
 * publish the next state. Loading and selecting take a new _serial, and an answer carrying an
 * older one does not change the state. Changes to the types themselves run through changeThenLoad
 * and end in a full load, while linking a form only adjusts the current state. The jobs capture
 * values rather than `this`, so they do not touch the view model while running.
 */
#include "features/medical_types/presentation/medical_types_view_model.h"

#include "core/async/serial_executor.h"
#include "core/async/ui_async.h"
#include "features/medical_types/data/medical_types_repository.h"

// A node is checked before its children. The pointer leads into the list passed in and is valid
// only while that list lives unchanged.
const MedicalTypeTreeNode *findMedicalTypeNode(const QList<MedicalTypeTreeNode> &nodes, qint64 id)
{
    for (const MedicalTypeTreeNode &node : nodes) {
        if (node.record.id == id)
            return &node;
        if (const MedicalTypeTreeNode *found = findMedicalTypeNode(node.children, id))
            return found;
    }
    return nullptr;
}

bool medicalTypeInheritsForms(const QList<MedicalTypeTreeNode> &tree, std::optional<qint64> typeId)
{
    if (!typeId)
        return false;
    const MedicalTypeTreeNode *node = findMedicalTypeNode(tree, *typeId);
    return node && node->record.inheritFormsFromParent && node->record.parentId.has_value();
}

namespace {

// Qt cannot see through the recursive node type, so trees compare by hand.
bool sameTree(const QList<MedicalTypeTreeNode> &a, const QList<MedicalTypeTreeNode> &b)
{
    // Copies of a QList share their storage until one is modified. A state copied from the current
    // one to change its selection or forms therefore has its tree settled here without a walk.
    if (a.constData() == b.constData() && a.size() == b.size())
        return true;
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (!(a[i].record == b[i].record) || !sameTree(a[i].children, b[i].children))
            return false;
    return true;
}

// Carries the results of one load from the job to its callback, so they are published together.
struct Loaded {
    QList<MedicalTypeTreeNode> tree;
    QList<MedicalTypeFormListItem> forms;
    std::optional<qint64> selected;
    QSet<qint64> effective;
};

} // namespace

bool MedicalTypesReady::operator==(const MedicalTypesReady &other) const
{
    // The cheap fields come first and the tree walk last, so most differences are found early.
    return selectedTypeId == other.selectedTypeId && selectedInheritsForms == other.selectedInheritsForms
           && effectiveFormIds == other.effectiveFormIds && forms == other.forms && sameTree(tree, other.tree);
}

MedicalTypesViewModel::MedicalTypesViewModel(RepositoryBuilder<MedicalTypesRepository> repositories,
                                             std::shared_ptr<SerialExecutor> executor, QObject *parent)
    : QObject(parent), _repositories(std::move(repositories)), _executor(std::move(executor))
{
}

MedicalTypesViewModel::~MedicalTypesViewModel() = default;

void MedicalTypesViewModel::publish(MedicalTypesState state)
{
    // An equal state sends no signal and so causes no redraw. Example: linking form 7 when the set
    // already contains 7 leaves the state equal, and nothing is emitted.
    if (state == _state)
        return;
    _state = std::move(state);
    emit stateChanged();
}

void MedicalTypesViewModel::load()
{
    std::optional<qint64> keep;
    // Must be read before MedicalTypesLoading is published, since that replaces the ready state
    // and the selection with it.
    if (const MedicalTypesReady *r = ready())
        keep = r->selectedTypeId;
    const quint64 serial = ++_serial;
    publish(MedicalTypesLoading{});
    auto repositories = _repositories;
    orvanta::async::whenDone(
        _executor->submit([repositories, keep]() {
            const auto repository = repositories.build();
            Loaded loaded;
            loaded.tree = repository->loadTree();
            loaded.forms = repository->loadAllFormsForPicker();
            // The selection survives only if the new tree still has the type. If type 5 was
            // selected and has been deleted, `selected` stays empty and no forms are asked for.
            if (keep && findMedicalTypeNode(loaded.tree, *keep))
                loaded.selected = keep;
            if (loaded.selected)
                loaded.effective = repository->getEffectiveFormIdsForType(*loaded.selected);
            return loaded;
        }),
        this,
        [this, serial](Loaded loaded) {
            // Example: one load takes serial 3 and a second takes 4 before the first has answered.
            // The answer to 3 no longer matches and is dropped, whichever comes first.
            if (serial != _serial)
                return;
            MedicalTypesReady next;
            // Has to come before the next line, which moves the tree out of `loaded`.
            next.selectedInheritsForms = medicalTypeInheritsForms(loaded.tree, loaded.selected);
            next.tree = std::move(loaded.tree);
            next.forms = std::move(loaded.forms);
            next.selectedTypeId = loaded.selected;
            next.effectiveFormIds = std::move(loaded.effective);
            publish(std::move(next));
        },
        [this, serial](const QString &message) {
            if (serial == _serial)
                publish(MedicalTypesError{message});
        });
}

// The old selection stays in the state until the forms of the new type have arrived, so type and
// forms change together; on failure it simply remains. Does nothing outside the ready state or
// when the type is already selected.
void MedicalTypesViewModel::selectType(qint64 typeId)
{
    const MedicalTypesReady *r = ready();
    if (!r || r->selectedTypeId == typeId)
        return;
    const quint64 serial = ++_serial;
    auto repositories = _repositories;
    orvanta::async::whenDone(
        _executor->submit([repositories, typeId]() {
            const auto repository = repositories.build();
            return repository->getEffectiveFormIdsForType(typeId);
        }),
        this,
        [this, serial, typeId](QSet<qint64> effective) {
            const MedicalTypesReady *current = ready();
            if (serial != _serial || !current)
                return;
            // Built from the state as it is now, not as it was at the request, so a form link
            // stored in the meantime is not lost from the rest of the state.
            MedicalTypesReady next = *current;
            next.selectedTypeId = typeId;
            next.effectiveFormIds = std::move(effective);
            next.selectedInheritsForms = medicalTypeInheritsForms(next.tree, typeId);
            publish(std::move(next));
        },
        [this](const QString &message) { emit operationFailed(message); });
}

void MedicalTypesViewModel::toggleFormLinkForSelectedType(qint64 formId, bool linked)
{
    const MedicalTypesReady *r = ready();
    // While the type inherits, the forms shown are not its own links, so a toggle is ignored.
    if (!r || !r->selectedTypeId || r->selectedInheritsForms)
        return;
    const qint64 typeId = *r->selectedTypeId;
    auto repositories = _repositories;
    orvanta::async::whenDone(
        _executor->submit([repositories, typeId, formId, linked]() {
            const auto repository = repositories.build();
            repository->setTypeFormLink(typeId, formId, linked);
        }),
        this,
        [this, typeId, formId, linked]() {
            const MedicalTypesReady *current = ready();
            // The selection may have moved on while the link was being stored. The set then
            // belongs to another type and must not be touched; the stored link is unaffected.
            if (!current || current->selectedTypeId != typeId)
                return;
            MedicalTypesReady next = *current;
            if (linked)
                next.effectiveFormIds.insert(formId);
            else
                next.effectiveFormIds.remove(formId);
            publish(std::move(next));
        },
        [this](const QString &message) { emit operationFailed(message); });
}

// Shared path of all changes to the types. `change` runs inside the job, so it must capture values
// only. The reload starts after the change has succeeded; on failure the state stays as it was and
// only operationFailed is emitted.
void MedicalTypesViewModel::changeThenLoad(std::function<void(MedicalTypesRepository &)> change)
{
    auto repositories = _repositories;
    orvanta::async::whenDone(
        _executor->submit([repositories, change]() {
            const auto repository = repositories.build();
            change(*repository);
        }),
        this, [this]() { load(); }, [this](const QString &message) { emit operationFailed(message); });
}

void MedicalTypesViewModel::setInheritFormsFromParent(qint64 typeId, bool inherit)
{
    changeThenLoad([typeId, inherit](MedicalTypesRepository &r) { r.updateInheritFormsFromParent(typeId, inherit); });
}

void MedicalTypesViewModel::addRoot(const QString &name)
{
    changeThenLoad([name](MedicalTypesRepository &r) { r.insert(std::nullopt, name); });
}

void MedicalTypesViewModel::addChild(const MedicalTypeRecord &parent, const QString &name)
{
    const qint64 parentId = parent.id;
    changeThenLoad([parentId, name](MedicalTypesRepository &r) { r.insert(parentId, name); });
}

// The new type gets the record's parent, not the record. With id 12 under parent 4 this inserts
// under 4, where addChild would insert under 12. A top-level record has no parent id, so the
// sibling becomes top-level too.
void MedicalTypesViewModel::addSibling(const MedicalTypeRecord &record, const QString &name)
{
    const std::optional<qint64> parentId = record.parentId;
    changeThenLoad([parentId, name](MedicalTypesRepository &r) { r.insert(parentId, name); });
}

void MedicalTypesViewModel::rename(qint64 typeId, const QString &name)
{
    // "  Clinic " is stored as "Clinic"; a name of blanks alone causes neither a write nor a
    // reload.
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return;
    changeThenLoad([typeId, trimmed](MedicalTypesRepository &r) { r.updateType(typeId, trimmed); });
}

// If the deleted type was selected, the load that follows no longer finds it and clears the
// selection.
void MedicalTypesViewModel::deleteType(qint64 typeId)
{
    changeThenLoad([typeId](MedicalTypesRepository &r) { r.deleteById(typeId); });
}
