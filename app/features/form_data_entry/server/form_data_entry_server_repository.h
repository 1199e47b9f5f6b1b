#pragma once

#include "features/form_data_entry/data/local_form_data_entry_repository.h"

#include <memory>

class ApiRequest;

// The store a form data entry request works through: the local store on the
// caller's own year pair (main.db and the active report level's user data),
// built for this one request.
std::unique_ptr<LocalFormDataEntryRepository> formDataEntryRepositoryFor(const ApiRequest &request);
