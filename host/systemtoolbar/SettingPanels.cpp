/*
 * Two static arrays indexed by the numeric value of PresetTool hold the panel pointers and the
 * constructors; neither is range checked, so a kind has to lie in 0 to 4.
 */
#include "SettingPanels.h"

namespace SystemToolbar {

namespace {
constexpr int kKinds = 5;
ISettingPanel* g_slots[kKinds] = {};
SettingPanelFactory g_factories[kKinds] = {};
}  // namespace

ISettingPanel*& SettingPanelSlot(PresetTool kind) noexcept { return g_slots[static_cast<int>(kind)]; }

void SetSettingPanelFactory(PresetTool kind, SettingPanelFactory factory) noexcept {
    g_factories[static_cast<int>(kind)] = factory;
}

SettingPanelFactory GetSettingPanelFactory(PresetTool kind) noexcept {
    return g_factories[static_cast<int>(kind)];
}

}  // namespace SystemToolbar
