/*
 * Holds the state of the form entry screen and changes it by copying it, editing the copy and
 * publishing that. Reads go to the serial executor with a copy of the repository pointer; the
 * callbacks given to whenDone then start from the state current at that moment, so a ticket staged
 * while a read was running is not lost. Selections are numbered, and a reply to an outdated one is
 * dropped.
 */
#include "features/form_data_entry/presentation/form_data_entry_view_model.h"

#include "core/async/serial_executor.h"
#include "core/async/ui_async.h"
#include "core/utils/app_error.h"
#include "shared/api/server_connection_error.h"

FormDataEntryViewModel::FormDataEntryViewModel(std::shared_ptr<FormDataEntryRepository> repository,
                                               std::shared_ptr<SerialExecutor> executor,
                                               std::optional<QSet<qint64>> allowedIds,
                                               std::shared_ptr<const AppContext> context, QObject *parent)
    : QObject(parent), _repository(std::move(repository)), _executor(std::move(executor)),
      _allowedIds(std::move(allowedIds)), _context(std::move(context))
{
}

void FormDataEntryViewModel::publish(FormDataEntryState state)
{
    // An equal state emits nothing, so listeners cannot count on a signal for each call.
    if (state == _state)
        return;
    _state = std::move(state);
    emit stateChanged();
}

bool FormDataEntryViewModel::isAllowedNode(const OrganisationTreeNode &node) const
{
    // No set means no restriction, while an empty set refuses every node.
    return !_allowedIds || _allowedIds->contains(node.id);
}

QList<OrganisationTreeNode> FormDataEntryViewModel::visibleTree(const QList<OrganisationTreeNode> &roots) const
{
    return _allowedIds ? filterOrganisationTree(roots, *_allowedIds) : roots;
}

void FormDataEntryViewModel::load()
{
    FormDataEntryState loading = _state;
    loading.loading = true;
    loading.errorMessage.reset();
    loading.connectionLost = false;
    publish(loading);
    auto repository = _repository;
    struct Loaded {
        QList<OrganisationTreeNode> tree;
        std::optional<QString> error;
        bool connectionLost = false;
    };
    orvanta::async::whenDone(
        _executor->submit([repository]() -> Loaded {
            // Caught on the worker because the exception object is needed to tell a lost
            // connection from other errors; the failure callback below receives only text.
            try {
                return {repository->loadAdministrationTree(), std::nullopt, false};
            } catch (const std::exception &e) {
                return {{}, exceptionText(e), isServerConnectionError(e)};
            }
        }),
        this,
        [this](Loaded loaded) {
            FormDataEntryState next = _state;
            next.loading = false;
            if (loaded.error) {
                // A failed reload keeps the previous tree, selection and forms beside the message.
                next.errorMessage = loaded.error;
                next.connectionLost = loaded.connectionLost;
            } else {
                // The old selection may not exist in the new tree, so it goes together with its
                // forms.
                next.adminTree = visibleTree(loaded.tree);
                next.selectedLeaf.reset();
                next.formsForLeaf.clear();
            }
            publish(next);
        },
        [this](const QString &message) {
            FormDataEntryState next = _state;
            next.loading = false;
            next.errorMessage = message;
            publish(next);
        });
}

void FormDataEntryViewModel::selectLeaf(const OrganisationTreeNode &node)
{
    // Raised even for a refused or group node, so that a pending reply cannot overwrite that
    // choice. Selecting A takes 1 and B takes 2; A's late reply carries 1, differs from 2 and is
    // ignored.
    const quint64 sequence = ++_selectSequence;
    FormDataEntryState next = _state;
    next.errorMessage.reset();
    next.formsForLeaf.clear();
    if (!isAllowedNode(node)) {
        next.selectedLeaf.reset();
        next.loading = false;
        publish(next);
        return;
    }
    // A group node is selected at once with an empty form list, without a repository call.
    if (!node.isLeaf()) {
        next.selectedLeaf = node;
        next.loading = false;
        publish(next);
        return;
    }
    // The selection is cleared first: the screen drops its per-organisation
    // state before the new forms arrive.
    next.loading = true;
    next.selectedLeaf.reset();
    publish(next);
    auto repository = _repository;
    const qint64 type = node.medicalType;
    orvanta::async::whenDone(
        _executor->submit([repository, type] { return repository->loadFormsForMedicalType(type); }), this,
        [this, node, sequence](QList<FormDataFormSummary> forms) {
            if (sequence != _selectSequence)
                return;
            FormDataEntryState done = _state;
            done.loading = false;
            done.selectedLeaf = node;
            done.formsForLeaf = forms;
            publish(done);
        },
        [this, sequence](const QString &message) {
            if (sequence != _selectSequence)
                return;
            // selectedLeaf stays empty after a failure, since it was cleared before the request
            // and is set only with the forms.
            FormDataEntryState failed = _state;
            failed.loading = false;
            failed.errorMessage = message;
            publish(failed);
        });
}

void FormDataEntryViewModel::stageReturnFromTable(const FormDataEntryTableReturn &ticket)
{
    FormDataEntryState next = _state;
    next.pendingReturnFromTable = ticket;
    publish(next);
}

void FormDataEntryViewModel::clearPendingReturnFromTable()
{
    FormDataEntryState next = _state;
    next.pendingReturnFromTable.reset();
    publish(next);
}
