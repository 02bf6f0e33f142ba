#pragma once
// The host's settings from the settings file, by the file's shared rules. Plain functions, no
// window system.

#include <optional>

#include "ScriboraSettings.h"

namespace ScriboraHost {

// Settings of the host read from the settings file; a missing key leaves the value as it was.
using HostSettings = lxsettings::HostSettings;
// Applies the settings file's keys; lookup(section, key) gives the first value or nullopt.
// Returns the language index to select (nullopt when the file names none, or a negative one).
std::optional<int> ApplySettings(HostSettings& settings, const lxsettings::Lookup& lookup);

}  // namespace ScriboraHost
