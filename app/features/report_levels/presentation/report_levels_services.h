#pragma once

#include "features/report_levels/data/sub_report_data_files.h"
#include "features/report_levels/data/sub_reports_repository.h"
#include "features/report_levels/data/sub_reports_summing.h"
#include "shared/app/orvanta_session_data.h"

#include <functional>
#include <memory>

class SerialExecutor;

// What the screen and its dialogs work through: the stores of the current
// mode (built per call), the year's serial executor and the session data.
struct ReportLevelsServices {
    std::function<std::shared_ptr<SubReportsRepository>()> store;
    std::function<std::shared_ptr<SubReportDataFiles>()> dataFiles;
    std::function<std::shared_ptr<SubReportsSumming>()> summing;
    SerialExecutor *executor = nullptr;
    std::function<OrvantaSessionData()> session;
    std::function<bool()> callerIsSupervisor;
};
