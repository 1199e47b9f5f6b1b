#pragma once

#include <functional>
#include <vector>

// Housekeeping of the start that the home screen does not need: left until
// the home screen is first on the screen, so that it does not compete with
// building and painting it. UI thread only.
class DeferredStartWork {
public:
    // Runs `work` once the home screen has been shown, at once when it has.
    void whenHomeShown(std::function<void()> work);
    // The home screen after its first paint uncovered; what waits runs once.
    void homeShown();
    bool isHomeShown() const { return _shown; }

private:
    bool _shown = false;
    std::vector<std::function<void()>> _waiting;
};
