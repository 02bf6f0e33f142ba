#pragma once
// The start-up splash: the host's splash picture with the progress and error lines of start-up
// over it. It closes 15 s after the last line unless an error was shown, and at once on a click
// or a key. One splash at a time; it deletes itself when its window is gone.
//
// The window text holds the lines (one per line, without their prefix letter), so that tools that
// read window texts (screen readers, the test harness) see what the splash shows.

#include <windows.h>

#include <memory>
#include <string>

#include "SplashLines.h"
#include "lxw/wnd.h"

class CLxBitmap;

class CSplashWnd : public lxw::CLxWnd {
public:
    static constexpr wchar_t kClassName[] = L"ScriboraSplash";
    static constexpr UINT kCloseTimer = 1;
    static constexpr UINT kCloseDelayMs = 15000;

    // Closes any splash and shows a new one; resources come from module (null: the program).
    static void ShowSplash(HWND parent, HINSTANCE module = nullptr);
    static void HideSplash();
    // Adds lines to the current splash; dropped when there is none.
    static void AddMessageToCurrent(const wchar_t* text, BOOL error);
    static CSplashWnd* Current() noexcept;

    void AddMessage(const wchar_t* text, BOOL error);
    bool Create(HWND parent, HINSTANCE module);

    const ScriboraHost::SplashLines& Lines() const noexcept { return m_lines; }

    BOOL PreTranslateMessage(MSG* msg) override;

protected:
    CSplashWnd();
    ~CSplashWnd() override;
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    int OnCreate(CREATESTRUCTW* cs) override;
    bool HasPaintHandler() const override { return true; }
    void OnPaint(HDC hdc, const PAINTSTRUCT& ps) override;
    void OnTimer(UINT_PTR id) override;
    void OnDestroy() override;
    void PostNcDestroy() override;

private:
    void PublishText();
    std::unique_ptr<CLxBitmap> m_picture;
    ScriboraHost::SplashLines m_lines;
};

// The base of the small editor pads beside the tool-settings panels: a bordered pop-up tool
// window of a given client size that places itself next to an anchor (mirrored for
// right-to-left languages).
class CPadWindow : public lxw::CLxWnd {
public:
    static constexpr wchar_t kClassName[] = L"ScriboraPad";
    bool Create(HWND owner, int cx, int cy);
    void ShowNextTo(const RECT& anchor);
    // The right-to-left question, answered by the host's language manager unless a test sets it.
    static void SetRightToLeftQuery(bool (*query)());
};
