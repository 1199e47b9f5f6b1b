#pragma once

#include "server/http/api_router.h"

#include <memory>

class ApiRequest;
class LocalSubReportsRepository;
class ServerContext;

// The /sub-reports group: the report levels of the caller's year, their
// data files and the summing of levels. Everything but the list is for
// supervisors.
ApiRouter createSubReportsRouter(ServerContext &context);

// The store of a request, on the main database of the caller's working
// session.
std::unique_ptr<LocalSubReportsRepository> subReportsRepositoryFor(const ApiRequest &request);
