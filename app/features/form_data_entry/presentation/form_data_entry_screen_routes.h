#pragma once

#include <memory>

class AppContext;
class OrvantaRouter;

// "/form-data-entry" (the form entry screen) and its nested
// "table/:hospitalId/:tableId" (the table fill screen), in a shell of their
// own that shares one form entry view model; and the summary table route
// "/summary-reports/table/:summaryReportId/:tableId".
void registerFormDataEntryRoutes(OrvantaRouter &router, const std::shared_ptr<const AppContext> &context);
