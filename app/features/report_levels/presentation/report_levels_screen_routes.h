#pragma once

#include <memory>

class AppContext;
class OrvantaRouter;

// "/report-levels" (reportLevels): the report levels screen.
void registerReportLevelsRoutes(OrvantaRouter &router, const std::shared_ptr<const AppContext> &context);
