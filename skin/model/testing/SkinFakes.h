#pragma once
// Test equipment for the skin's model: an item tree that records what the tool bar does to it,
// a host with two monitors, and tool-bar surroundings with a hand-driven clock.

#include <LxBoard/BoardContents.h>
#include <ScriboraHost/IScriboraMenuItem.h>
#include <lxskin/Ports.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace lxskin::testing {

class FakeMenuItem : public IScriboraMenuItem {
public:
    explicit FakeMenuItem(std::wstring name, SIZE size = SIZE{32, 32}, bool dropDown = false);

    // Adds a child (owned) and returns it.
    FakeMenuItem* Add(std::wstring name, SIZE size = SIZE{32, 32}, bool dropDown = false);

    std::wstring GetName() override { return m_name; }
    BOOL Action(int x, int y) override;
    BOOL IsActived() override { return m_active; }
    BOOL IsEnabled() override { return m_enabled; }
    std::wstring GetDescription() override { return m_description; }
    int GetItemCount() override { return static_cast<int>(m_children.size()); }
    IScriboraMenuItem* GetItem(int index) override;
    int SelectItem(int* index) override;
    BOOL GetSize(SIZE* size) override;
    void Draw(CLxBitmap* target, int x, int y, BOOL highlight, BOOL pressed) override;
    int GetDataCount(const wchar_t* key) override;
    std::wstring GetData(const wchar_t* key, int index) override;
    BOOL SetData(const wchar_t* key, const std::wstring& value, int index) override;

    // Values as the profile holds them (keys compare without regard to case).
    void Put(const std::wstring& key, const std::wstring& value);
    std::wstring Value(const std::wstring& key) const;

    FakeMenuItem* Child(int i) { return m_children.at(static_cast<std::size_t>(i)).get(); }

    BOOL m_active = FALSE;
    BOOL m_enabled = TRUE;
    std::wstring m_description;
    int m_selected = -1;
    // Recorded calls.
    std::vector<POINT> m_actions;
    std::vector<int> m_selectCalls;  // the index asked for (-2 for a null pointer)
    std::vector<std::pair<std::wstring, std::wstring>> m_setDataCalls;
    struct DrawCall {
        int x, y;
        BOOL highlight, pressed;
    };
    std::vector<DrawCall> m_draws;

private:
    static std::wstring Lower(const std::wstring& s);

    std::wstring m_name;
    SIZE m_size;
    bool m_dropDown;
    std::vector<std::unique_ptr<FakeMenuItem>> m_children;
    std::map<std::wstring, std::wstring> m_data;
};

// The host: two monitors side by side (primary 1920 by 1080 at the origin, a second one of
// 1280 by 1024 to its right, each with a 40-pixel task bar at its bottom), a current tool and
// line, and a record of every change asked.
class FakeHostSite : public IHostSite {
public:
    FakeHostSite();

    BOOL IsEnabled(int what) override;
    BOOL GetMonitorRect(int* index, RECT* rect, BOOL workArea) override;
    int GetMonitorIndexFromPoint(int x, int y) override;
    const LineInfo* GetLineInfo() override { return &m_line; }
    BOOL SetLineInfo(const LineInfo* line) override;
    const ToolInfo* GetToolInfo() override { return reinterpret_cast<const ToolInfo*>(m_tool.data()); }
    BOOL SetToolInfo(const ToolInfo* tool) override;
    void GetLastPenInfo(const ToolInfo** tool, const LineInfo** line) override;
    BOOL Execute(int command, int arg, int* result) override;

    // Makes a tool of the type current (pen, marker and brush records carry the value byte).
    void SetTool(WORD type, BYTE value = 0, WORD eraserSize = 20);
    void SetLine(WORD width, DWORD color, WORD type = 0);

    struct Monitor {
        RECT rect;
        RECT work;
    };
    std::vector<Monitor> m_monitors;
    BOOL m_drawingActive = TRUE;
    BOOL m_canUndo = FALSE;
    BOOL m_canRedo = FALSE;
    LineInfo m_line{5, 0xFF000000, 0};
    std::vector<BYTE> m_tool;
    LineInfo m_lastPenLine{5, 0xFF000000, 0};
    std::vector<BYTE> m_lastPenTool;
    std::vector<LineInfo> m_setLines;
    std::vector<std::vector<BYTE>> m_setTools;
    struct Command {
        int command, arg;
        bool query;
    };
    std::vector<Command> m_commands;
};

// The tool bar's surroundings: module state, a clock the test moves, and records of every push,
// render, ring, sound and hide.
class FakeToolBarPort : public IToolBarPort {
public:
    BOOL IsGripRight() override { return m_gripRight; }
    void SetGripRight(BOOL right) override { m_gripRight = right; }
    BOOL IsTrayMode() override { return m_trayMode; }
    DWORD Now() override { return m_now; }
    void PlayClickSound() override { ++m_clicks; }
    void HideWindow() override { ++m_hides; }
    COLORREF GetButtonFaceColor() override { return RGB(240, 240, 240); }
    void RenderBody(CLxBitmap& body) override;
    void DrawPressRing(CLxBitmap& press, const RECT& square) override;
    BOOL PushFrame(CLxBitmap& composite, POINT topLeft, SIZE size, POINT sourceOrigin) override;

    BOOL m_gripRight = TRUE;
    BOOL m_trayMode = FALSE;
    DWORD m_now = 1000;
    int m_clicks = 0;
    int m_hides = 0;
    int m_renders = 0;
    // Each render fills the body layer with this premultiplied pixel (0: leaves it clear).
    DWORD m_renderPixel = 0xFFFFFFFF;
    std::vector<RECT> m_rings;
    struct Push {
        POINT topLeft;
        SIZE size;
        POINT source;
    };
    std::vector<Push> m_pushes;
};

}  // namespace lxskin::testing
