#pragma once

#include "server/http/api_router.h"

#include <memory>

class ApiRequest;
class LocalReportFormsRepository;
class ServerContext;

// The /report-forms group: the catalogue of the caller's working year, its
// tables and their structure, the structure file and calculated-formulas
// texts and the two-step structure import.
ApiRouter createReportFormsRouter(ServerContext &context);

// The store of a request, on the main database of the caller's working
// session.
std::unique_ptr<LocalReportFormsRepository> reportFormsRepositoryFor(const ApiRequest &request,
                                                                     const ServerContext &context);
