#pragma once

#include <memory>

class AppContext;
class OrvantaRouter;

// "/report-forms" (name "reportForms"): the report forms screen with a view
// model of its own per visit, over the store of the current mode.
void registerReportFormsRoutes(OrvantaRouter &router, const std::shared_ptr<const AppContext> &context);
