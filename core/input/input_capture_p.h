#pragma once
// Process attach and detach of the input capture. The library runs them itself at load and
// unload; both are idempotent, so the library's start-up may call them as well.

#include <windows.h>

namespace lxboard::input {

// Keeps the module handle for the hooks and settles whether this process owns the capture.
void AttachProcess(HMODULE module) noexcept;
// Removes hooks still installed and gives up ownership.
void DetachProcess() noexcept;
bool IsCaptureOwner() noexcept;

}  // namespace lxboard::input
