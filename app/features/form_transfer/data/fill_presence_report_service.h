#pragma once

#include "shared/data/organisation_tree.h"
#include "features/form_printing/data/form_data_print_store.h"
#include "features/form_transfer/domain/fill_presence_report.h"
#include "shared/data/form_entry_controls_check_progress.h"

#include <QByteArray>
#include <functional>
#include <optional>

// Builds the fill-presence report from the stored figures (through the form
// data store of the current mode) or from transfer files. Cancellation
// raises FormEntryControlsCheckCancelled between steps.
class FillPresenceReportService {
public:
    using Progress = std::function<void(const FormEntryControlsCheckProgress &)>;
    using Cancelled = std::function<bool()>;

    explicit FillPresenceReportService(FormDataPrintStore &repository) : _repository(repository) {}

    FillPresenceReport fromDatabase(const QList<OrganisationTreeNode> &roots, const Cancelled &isCancelled,
                                    const Progress &onProgress, const QString &subtitle, int year) const;
    FillPresenceReport fromFiles(const QList<FillPresenceSourceFile> &files, const Cancelled &isCancelled,
                                 const Progress &onProgress, int year) const;

private:
    FormDataPrintStore &_repository;
};

// The report as a one-sheet workbook «Справка»; none when it cannot be built.
std::optional<QByteArray> buildFillPresenceReportExcelBytes(const FillPresenceReport &report);
