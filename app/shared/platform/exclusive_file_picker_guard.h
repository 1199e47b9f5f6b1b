#pragma once

#include <functional>
#include <optional>
#include <type_traits>

// Lets only one file, folder or save dialog be open in the whole program. A
// modal picker spins a nested event loop, so a second request (a shortcut, a
// timer, a double click) can arrive while the first is still open; it gets
// the same answer as a cancelled dialog and opens nothing.
class ExclusiveFilePickerGuard {
public:
    // Runs the action and gives its value, or none at once while another
    // action of the guard is running. The busy flag is cleared also when the
    // action throws; the exception reaches the caller.
    template <typename F>
    static auto run(F &&action) -> std::optional<std::invoke_result_t<F>>
    {
        if (_busy)
            return std::nullopt;
        _busy = true;
        struct Release {
            ~Release() { ExclusiveFilePickerGuard::_busy = false; }
        } release;
        return std::optional<std::invoke_result_t<F>>(action());
    }

    // For pickers that finish later (a non-modal dialog): holds the flag
    // until released or destroyed. An empty lease means another picker is
    // open.
    class Lease {
    public:
        Lease() = default;
        Lease(Lease &&other) noexcept : _held(other._held) { other._held = false; }
        Lease &operator=(Lease &&other) noexcept;
        Lease(const Lease &) = delete;
        Lease &operator=(const Lease &) = delete;
        ~Lease() { release(); }
        explicit operator bool() const { return _held; }
        void release();

    private:
        friend class ExclusiveFilePickerGuard;
        explicit Lease(bool held) : _held(held) {}
        bool _held = false;
    };
    static Lease acquire();

    static bool isBusy() { return _busy; }

private:
    // Pickers open on the UI thread only, so a plain flag is enough.
    static inline bool _busy = false;
};
