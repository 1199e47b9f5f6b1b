#pragma once

#include <functional>
#include <memory>

// How a screen gets its store. The desktop's composition root provides one
// builder per store in the application context (local or remote, chosen
// once by the repository factory); a feature reads the builder of its own
// store and needs to know nothing of the factory or of the other features:
//
//   auto forms = context.get<RepositoryBuilder<ReportFormsRepository>>()->build();
template <typename Repository>
struct RepositoryBuilder {
    std::function<std::shared_ptr<Repository>()> build;
};
