/*
 * Hands the settings and lookup to the shared rules, returning their answer.
 */
#include "HostSettings.h"

namespace ScriboraHost {

std::optional<int> ApplySettings(HostSettings& settings, const lxsettings::Lookup& lookup) {
    return lxsettings::ApplyHostSettings(settings, lookup);
}

}  // namespace ScriboraHost
