#pragma once
// An item host for tests: the tool layer, the tool bar's monitor and the drawing state it reports
// are fields, requested updates are counted, and every other call answers "nothing" (no board, no
// shade, no contents, no history). Tests derive from it for what they watch.

#include <windows.h>

#include "ItemHost.h"

struct FakeItemHost : SystemToolbar::IItemHost {
    SystoolLayer::CSystoolLayerWnd* layer = nullptr;
    RECT monitor{0, 0, 1024, 768};
    bool drawing = false, drawOnWindow = false;
    int updates = 0;

    void SplashShowText(const wchar_t*, int) override {}
    BOOL IsDrawingActive() override { return drawing ? TRUE : FALSE; }
    void OnSelect() override {}
    void StopShaderOnToolBarMonitor() override {}
    void RequestUpdateData() override { ++updates; }
    BOOL IsDrawOnWindow() override { return drawOnWindow ? TRUE : FALSE; }
    BOOL IsShaderOn() override { return FALSE; }
    BOOL StartShader(COLORREF, BYTE, IScriboraMenuItem*) override { return FALSE; }
    void StopShader() override {}
    INT_PTR GetShaderOwner() override { return -1; }
    BoardContentsInterface::IBoardMain* GetBoardMain() override { return nullptr; }
    HWND GetMainWindow() override { return nullptr; }
    int GetToolBarMonitor(RECT* rect) override {
        if (rect) *rect = monitor;
        return 0;
    }
    SystoolLayer::CSystoolLayerWnd* GetSystoolLayer() override { return layer; }
    unsigned AddContents(BoardContentsInterface::IBoardContents*) override { return 0; }
    BOOL IsContentsOpen(BoardContentsInterface::IBoardContents*, unsigned) override { return FALSE; }
    HMODULE HandOutContentsModule(HMODULE) override { return nullptr; }
    void TakeBackContentsModule(HMODULE) override {}
    void SetPageBackground(const wchar_t*, COLORREF) override {}
    int GetHistoryCount() override { return 0; }
    BOOL GetHistoryPage(int, int*, CLxBitmap**) override { return FALSE; }
    void RemoveHistory(int) override {}
};
