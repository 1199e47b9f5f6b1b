#pragma once

#include "shared/app/app_context.h"
#include "shared/app/orvanta_data_source_mode.h"

#include <QString>
#include <memory>

class OrvantaApiClient;
class YearPairHolder;

// What the stores of the desktop program are built over: the open year pair
// of this machine (local) or the API client (remote).
struct OrvantaRepositorySources {
    OrvantaDataSourceMode mode;
    // Remote mode.
    std::shared_ptr<OrvantaApiClient> apiClient;
    // Local mode: the pair open now.
    std::shared_ptr<YearPairHolder> pair;
    QString applicationRoot;
};

// The one place that decides whether a store is the local or the remote
// implementation. It is decided once, when the builders are provided: each
// RepositoryBuilder<X> put into the context builds only that form, and a new
// object at every call. Local stores borrow the pair open at the moment they
// are built; build them inside the work you submit to the year's serial
// executor (or again after the session scope reports a replaced pair).
//
// A feature whose store lands adds one provide… line in provideBuilders.
// The report levels store also provides the shell's ReportLevelsSource
// (report_levels_source.h) over it, which the level chooser and the window
// title read.
class OrvantaRepositoryFactory {
public:
    static void provideBuilders(AppContext &context, const OrvantaRepositorySources &sources);
};
