#pragma once

#include "features/form_transfer/domain/form_excel_sheet_records.h"
#include "features/form_transfer/presentation/form_excel_export_view_model.h"

#include <QFuture>
#include <QList>
#include <memory>

class AppContext;

// The store side of the Excel outputs of the summary-level screens (the
// summary report forms and the calculated forms): the organisations of a
// summary's composition, and the exports over the form data and print
// stores. Every read runs on the year pair's executor. Copies share the
// context; a copy may outlive the screen that made it.
class SummaryExcelExportsViewModel {
public:
    explicit SummaryExcelExportsViewModel(std::shared_ptr<const AppContext> context);

    // The organisations (id, title) of the summary's composition, in its order.
    QFuture<QList<FormExcelIncomingUnit>> loadIncomingUnits(qint64 summaryReportId) const;

    // The export jobs; the stores are opened on the worker for each job.
    FormExcelExportViewModel exports() const;

private:
    std::shared_ptr<const AppContext> _context;
};
