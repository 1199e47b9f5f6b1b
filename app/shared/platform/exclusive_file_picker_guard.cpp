#include "shared/platform/exclusive_file_picker_guard.h"

ExclusiveFilePickerGuard::Lease &ExclusiveFilePickerGuard::Lease::operator=(Lease &&other) noexcept
{
    if (this != &other) {
        release();
        _held = other._held;
        other._held = false;
    }
    return *this;
}

void ExclusiveFilePickerGuard::Lease::release()
{
    if (_held) {
        _held = false;
        ExclusiveFilePickerGuard::_busy = false;
    }
}

ExclusiveFilePickerGuard::Lease ExclusiveFilePickerGuard::acquire()
{
    if (_busy)
        return Lease(false);
    _busy = true;
    return Lease(true);
}
