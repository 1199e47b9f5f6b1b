/*
 * Declares the one call that gives the router its summary report pages.
 */
#pragma once

#include <memory>

class AppContext;
class OrvantaRouter;

// "/summary-reports" and "/summary-reports/:summaryReportId/forms".
void registerSummaryReportsRoutes(OrvantaRouter &router, const std::shared_ptr<const AppContext> &context);
