#pragma once

#include "features/form_data_entry/data/form_data_entry_repository.h"

#include <QObject>
#include <QSet>
#include <memory>
#include <optional>

class SerialExecutor;

// What the form entry screen shows: the organisation tree, the chosen node
// and its forms, the last failure and a return ticket from the table fill
// screen.
struct FormDataEntryState {
    bool loading = false;
    QList<OrganisationTreeNode> adminTree;
    std::optional<OrganisationTreeNode> selectedLeaf;
    QList<FormDataFormSummary> formsForLeaf;
    std::optional<QString> errorMessage;
    // The failure of the last load was the server out of reach.
    bool connectionLost = false;
    std::optional<FormDataEntryTableReturn> pendingReturnFromTable;

    bool operator==(const FormDataEntryState &) const = default;
};

// The form entry screen's state. Store calls run on the year pair's serial
// executor; neither load nor selectLeaf throws or logs: a failure becomes
// errorMessage. Lives as long as the form entry route, so a ticket staged by
// the table fill screen on top of it survives until the screen applies it.
class FormDataEntryViewModel : public QObject {
    Q_OBJECT
public:
    // allowedIds none: every node is visible (no session, or the service
    // manager).
    FormDataEntryViewModel(std::shared_ptr<FormDataEntryRepository> repository, std::shared_ptr<SerialExecutor> executor,
                           std::optional<QSet<qint64>> allowedIds, QObject *parent = nullptr);

    const FormDataEntryState &state() const { return _state; }

    void load();
    void selectLeaf(const OrganisationTreeNode &node);
    void stageReturnFromTable(const FormDataEntryTableReturn &ticket);
    void clearPendingReturnFromTable();

    bool isAllowedNode(const OrganisationTreeNode &node) const;

signals:
    void stateChanged();

private:
    void publish(FormDataEntryState state);
    QList<OrganisationTreeNode> visibleTree(const QList<OrganisationTreeNode> &roots) const;

    std::shared_ptr<FormDataEntryRepository> _repository;
    std::shared_ptr<SerialExecutor> _executor;
    std::optional<QSet<qint64>> _allowedIds;
    FormDataEntryState _state;
    // A newer selection makes the forms of an older one stale.
    quint64 _selectSequence = 0;
};
