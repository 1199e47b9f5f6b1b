#pragma once

#include "shared/app/app_context.h"
#include "shared/app/store_builders.h"

// The one place that decides whether a store is the local or the remote
// implementation. It is decided once, when the builders are provided: each
// RepositoryBuilder<X> put into the context builds only that form, and a new
// object at every call. Local stores borrow the pair open at the moment they
// are built; build them inside the work you submit to the year's serial
// executor (or again after the session scope reports a replaced pair).
//
// Each feature provides its own stores (provide<Feature>Stores in its
// data/<feature>_stores.cpp, named by STORES in its CMakeLists.txt); the
// factory adds the stores of no single feature (the formula decoder) and the
// shell's ReportLevelsSource (report_levels_source.h) over the report levels
// store, which the level chooser and the window title read.
class OrvantaRepositoryFactory {
public:
    // The type names of the stores provided, in order.
    static QStringList provideBuilders(AppContext &context, const OrvantaRepositorySources &sources);
};
