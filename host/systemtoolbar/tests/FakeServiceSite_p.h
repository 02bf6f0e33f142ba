#pragma once
// The host service's outside for the items' tests: a captured screen open, the board shown, no
// device, no layer taking commands; the shade, the history count and the pages opened are fields.

#include <string>
#include <vector>

#include "HostService.h"

struct FakeServiceSite : ScriboraHost::IHostServiceSite {
    bool shade = false;
    int historyCount = 0;
    std::vector<ScriboraHost::PageRequest> pages;

    bool HasCapturedScreen() override { return true; }
    bool HasShadeOnToolBarMonitor() override { return shade; }
    bool HasOpenContents() override { return false; }
    bool IsMainWindowEnabled() override { return true; }
    bool IsBoardShown() override { return true; }
    bool IsDeviceConnected() override { return false; }
    void SendDeviceCommand(const std::string&) override {}
    void DebugLine(const std::string&) override {}
    void NotifyLayers(int, std::intptr_t) override {}
    void ApplyToolCursor(const BoardContentsInterface::ToolInfo*) override {}
    void ToggleDrawOnWindow() override {}
    bool LayerExecute(int, int, int*) override { return false; }
    void PostQuit() override {}
    void PostToggleBoard() override {}
    int GetHistoryCount() override { return historyCount; }
    void OpenPage(const ScriboraHost::PageRequest& page) override { pages.push_back(page); }
};
