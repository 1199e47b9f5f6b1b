#pragma once

#include "features/calculated_forms/data/local_calculation_conditions_repository.h"

#include <memory>

class ApiRequest;

// The store a calculation-condition request works through: the local store
// on the caller's own year pair (main.db and the active report level's user
// data), built for this one request.
std::unique_ptr<LocalCalculationConditionsRepository> calculationConditionsRepositoryFor(const ApiRequest &request);

// Whether the caller's year holds the table.
bool callerYearHoldsTable(const ApiRequest &request, qint64 tableId);
