#pragma once
// The settings rules bound to the core library's profile store: a lookup over a loaded profile
// (each value asked for its length first, then its text) and a fresh document filled with the
// writer's entries in their order.

#include <string>
#include <vector>

#include "LxBoard/LxProfile.h"
#include "ScriboraSettings.h"

namespace lxsettings {

// A lookup over a profile; the profile must outlive it.
Lookup ProfileLookup(CLxProfile& profile);
// Starts a new document in the profile and sets the entries in order; false when one was refused.
bool FillProfile(CLxProfile& profile, const std::vector<Entry>& entries);
// The file bytes of a fresh document holding the entries (what the configurator writes).
std::string FileBytes(const std::vector<Entry>& entries);

}  // namespace lxsettings
