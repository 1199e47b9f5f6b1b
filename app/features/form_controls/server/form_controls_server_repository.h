#pragma once

#include "features/form_controls/data/local_form_controls_repository.h"

class ApiRequest;

// The control store a route handler works through: the local store on the
// main database of the caller's working session, built for one request.
// A request without a request context fails (a type failure).
LocalFormControlsRepository serverFormControlsRepository(const ApiRequest &request);
