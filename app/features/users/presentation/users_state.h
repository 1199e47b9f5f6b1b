#pragma once

#include "features/users/data/app_user_record.h"
#include "features/users/presentation/summary_report_picker_item.h"
#include "shared/data/organisation_tree.h"

#include <QList>
#include <QString>
#include <optional>
#include <variant>

struct UsersInitial {
    bool operator==(const UsersInitial &) const = default;
};

struct UsersLoading {
    bool operator==(const UsersLoading &) const = default;
};

struct UsersReady {
    QList<AppUserRecord> users; // in the store's order
    QList<OrganisationTreeNode> administrationTree;
    QList<SummaryReportPickerItem> summaryReports;
    std::optional<qint64> selectedId;
    // A new, unsaved user is being edited (nothing is selected then).
    bool isNewDraft = false;
    // Which new draft this is: every «Добавить» starts another, so the form
    // empties itself even when a new draft was already shown.
    quint64 draftNumber = 0;

    // The listed user whose id is selectedId.
    const AppUserRecord *selectedUser() const;
    bool operator==(const UsersReady &other) const;
};

struct UsersError {
    QString message;
    bool operator==(const UsersError &) const = default;
};

using UsersState = std::variant<UsersInitial, UsersLoading, UsersReady, UsersError>;
