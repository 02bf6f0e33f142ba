#pragma once
// The host's service interface as the skin and the board contents see it: IBoardMain and its
// extension IBoardManagerMain over the host service's rules. This object, never the main window,
// is what InitializeSkin, the layers and every plug-in receive.

#include <windows.h>

#include "HostService.h"
#include "HostServiceWin.h"
#include "LxBoard/IBoardMain.h"

namespace ScriboraHost {

// What the board service reaches outside the rules: the main window and the skin.
class IBoardServiceSite {
public:
    virtual ~IBoardServiceSite() = default;
    virtual HWND MainWindow() = 0;
    virtual BOOL IsDrawingActive() = 0;
    // Forwarded to the skin while one is loaded.
    virtual void SkinWindow(HWND window, BOOL on) = 0;
};

class CBoardService : public BoardManagerInterface::IBoardManagerMain {
public:
    CBoardService(CHostService& rules, IBoardServiceSite& site) : m_rules(rules), m_site(site) {}
    CBoardService(const CBoardService&) = delete;
    CBoardService& operator=(const CBoardService&) = delete;

    // The tool cursors from the host program's resources.
    void LoadCursors(HINSTANCE module) { m_toolCursors.Load(module); }

    BOOL IsEnabled(int what) override;
    BOOL GetMonitorRect(int* index, RECT* rect, BOOL workArea) override;
    int GetMonitorIndexFromPoint(int x, int y) override;
    const BoardContentsInterface::LineInfo* GetLineInfo() override { return m_rules.GetLineInfo(); }
    BOOL SetLineInfo(const BoardContentsInterface::LineInfo* line) override {
        return m_rules.SetLineInfo(line);
    }
    const BoardContentsInterface::SurfaceInfo* GetSurfaceInfo() override { return m_rules.GetSurfaceInfo(); }
    BOOL SetSurfaceInfo(const BoardContentsInterface::SurfaceInfo* surface) override {
        return m_rules.SetSurfaceInfo(surface);
    }
    const BoardContentsInterface::ToolInfo* GetToolInfo() override { return m_rules.GetToolInfo(); }
    BOOL SetToolInfo(const BoardContentsInterface::ToolInfo* tool) override {
        return m_rules.SetToolInfo(tool);
    }
    const BoardContentsInterface::EnvironmentInfo* GetEnvironmentInfo() override {
        return m_rules.GetEnvironmentInfo();
    }
    BOOL SetEnvironmentInfo(const BoardContentsInterface::EnvironmentInfo* env) override {
        return m_rules.SetEnvironmentInfo(env);
    }
    void GetLastPenInfo(const BoardContentsInterface::ToolInfo** tool,
                        const BoardContentsInterface::LineInfo** line) override {
        m_rules.GetLastPenInfo(tool, line);
    }
    BOOL EnableMainWindow(BOOL enable) override;
    BOOL SetToolCursor(const BoardContentsInterface::ToolInfo* tool, BOOL sized) override;
    BOOL Execute(int command, int arg, int* result) override { return m_rules.Execute(command, arg, result); }
    void SkinWindow(HWND window, BOOL on) override { m_site.SkinWindow(window, on); }

private:
    CHostService& m_rules;
    IBoardServiceSite& m_site;
    CToolCursors m_toolCursors;
};

}  // namespace ScriboraHost
