#pragma once

#include "shared/services/config/app_runtime_config.h"

#include <memory>
#include <mutex>

// The server's current global settings. Requests on many worker threads read
// it while the service manager's session and preferences replace it, so the
// value is swapped whole under a lock and readers keep their own copy.
class ServerRuntimeConfigHolder {
public:
    explicit ServerRuntimeConfigHolder(AppRuntimeConfig initial)
        : _current(std::make_shared<const AppRuntimeConfig>(std::move(initial))) {}

    std::shared_ptr<const AppRuntimeConfig> currentPtr() const
    {
        std::lock_guard lock(_mutex);
        return _current;
    }
    AppRuntimeConfig current() const { return *currentPtr(); }

    void setCurrent(AppRuntimeConfig value)
    {
        auto next = std::make_shared<const AppRuntimeConfig>(std::move(value));
        std::lock_guard lock(_mutex);
        _current = std::move(next);
    }

private:
    mutable std::mutex _mutex;
    std::shared_ptr<const AppRuntimeConfig> _current;
};
