#pragma once

#include "features/indicators/data/local_indicators_repository.h"
#include "features/indicators/data/local_report_cell_data_support.h"

#include <memory>

class ApiRequest;

// The stores an indicators request works through, on the caller's own year
// pair, built for this one request.
std::unique_ptr<LocalIndicatorsRepository> indicatorsRepositoryFor(const ApiRequest &request);
std::unique_ptr<LocalReportCellDataSupport> reportCellDataSupportFor(const ApiRequest &request);
