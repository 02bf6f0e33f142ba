#pragma once
// The keyboard window: a borderless, layered, non-activating pop-up whose whole surface is drawn
// with GDI+. Three sources: the face (VKeyWnd2Face.cpp: its size, the frame, the title bar with
// its slider and buttons, the key grid and the extension block, the mini face, the recorded areas
// and key rectangles that the pointer logic hit-tests, the composition into the layered window),
// the input (VKeyWnd2Input.cpp) and the window's life (VKeyWnd2Window.cpp: creation from the
// settings, placement, idle fades and mini mode, title actions, lock polling, hook library and
// touch-sensor device).

#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>

#include <LxBoard/LxBitmap.h>
#include <lxw/wnd.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "DlgOptions.h"
#include "FaceGeometry.h"
#include "KeyInput.h"
#include "KeyLayout.h"
#include "Kv70DeviceCtrlDll.h"
#include "TastiqSettings.h"

class CVKeyWnd2 : public lxw::CLxWnd, public CKv70DeviceCtrlDll::IKv70Notify {
public:
    CVKeyWnd2();
    ~CVKeyWnd2() override;

    // Window life. Create reads the window settings, makes the window owned by `owner` and binds
    // the hook library beside the program; the window places itself at the cursor.
    BOOL Create(HWND owner);
    // The full face at the cursor, shown and made the foreground window (a second start).
    void ShowAtCursor();
    // The settings file to use in place of this program's own (before Create).
    void SetSettingsFile(tastiq::CSettingsFile file) { m_settings = std::move(file); }
    tastiq::CSettingsFile& Settings();

    // Title-bar actions.
    void CloseWithFade();
    void ShowOptions();
    // The options dialog's OK: the three device settings are stored, and the device is opened or
    // closed when DEVICE_CONNECT changed.
    void ApplyDeviceOptions(int deviceConnect, int useHidTpt, int useSensorKbd);

    // Fades: 1 toward half transparency, 2 hide, 3 close.
    void StartFade(int state, int interval, int step);
    void StepFade();
    void FinishFade();
    void CancelFade();

    // Hook-driven behaviour.
    LRESULT OnPointerWheel(WPARAM wParam, LPARAM lParam);
    LRESULT OnHookCursorCheck();
    LRESULT OnHookMouseNotify(LPARAM message);
    static BOOL IsImeHangulMode(HWND hwnd);

    // Device events (on this thread).
    void OnDeviceOpen(const char* path) override;
    void OnDeviceClose(const char* path) override;
    void OnTPT(const char* path, WORD tick, int guessCount, const Kv70TouchPoints* points) override;

    // Key classes (the virtual key of an existing key decides).
    WORD GetVirtualKey(short column, short row) const;
    BOOL IsToggleKey(short column, short row) const;
    BOOL IsInternalKey(short column, short row) const;
    BOOL IsStickyModifier(short column, short row) const;
    BOOL GetModifierLatch(short column, short row, BOOL& latched) const;
    BOOL IsNonCharacterKey(short column, short row) const;

    void RecalcSize();
    void Relayout(BOOL resize, BOOL repaint);
    void DrawFullFace(Gdiplus::Graphics& g);
    void DrawMiniFace(Gdiplus::Graphics& g);
    void DrawFrame(Gdiplus::Graphics& g, const Gdiplus::Rect& rect);
    void DrawTitleBar(Gdiplus::Graphics& g);
    void DrawTitleButton(Gdiplus::Graphics& g, const Gdiplus::RectF& box, BOOL pressed, WCHAR letter);
    void DrawKeyGrid(Gdiplus::Graphics& g, const Gdiplus::Rect& grid);
    void DrawExtentKeys(Gdiplus::Graphics& g, const Gdiplus::Rect& block);
    void DrawKey(Gdiplus::Graphics& g, const Gdiplus::RectF& cell, short column, short row, BOOL pressed);
    void DrawLed(Gdiplus::Graphics& g, const Gdiplus::RectF& lamp, BOOL lit);
    void RedrawKey(short column, short row, BOOL pressed);
    void SetZoomFromSlider(const Gdiplus::PointF& point);
    void DragZoomSlider(Gdiplus::PointF& point);

    // Input (the pointer handlers take a screen point in lParam).
    LRESULT OnPointerDown(WPARAM wParam, LPARAM lParam);
    LRESULT OnPointerUp(WPARAM wParam, LPARAM lParam);
    LRESULT OnPointerMove(WPARAM wParam, LPARAM lParam);
    LRESULT OnPointerDblClk(WPARAM wParam, LPARAM lParam);
    // The mouse capture went to another window during a press (its release will not come here):
    // the press ends without its action, and the key it holds is released.
    void OnCaptureLost();
    LRESULT OnHookKey(WPARAM wParam, LPARAM lParam);
    void PressKeyAt(const Gdiplus::PointF& point);
    void ReleaseKey();
    // The pressed key and every modifier latched on the face are sent up (each once): the
    // keyboard hides or ends.
    void ReleaseHeldKeys();
    BOOL KeyDown(short column, short row);
    BOOL KeyUp(short column, short row);
    void SendKey(WORD vk, BOOL release);
    BOOL IsDeviceConnected() const { return m_deviceConnected; }
    void TogglePin();
    void ToggleExtent();
    void MoveTo(int x, int y);

    // What a key legend asks of GDI+: the key, the family and pixel size of the font, the text.
    // A watcher (test equipment) hears each request before it is drawn; a font's family is the
    // name the face asks for, whatever face the system gives for it.
    struct LegendRequest {
        DWORD key;
        std::wstring family;
        float size;
        std::wstring text;
    };
    void SetLegendWatcher(std::function<void(const LegendRequest&)> watcher) {
        m_legendWatcher = std::move(watcher);
    }

protected:
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void OnPaint(HDC hdc, const PAINTSTRUCT& ps) override;
    int OnCreate(CREATESTRUCTW* cs) override;
    void OnDestroy() override;
    void OnTimer(UINT_PTR id) override;
    void PostNcDestroy() override;
    // The window's device object; a test gives one over a library of its choosing.
    virtual std::unique_ptr<CKv70DeviceCtrlDll> MakeDevice();

    // Activity on the face: key presses, pointer presses and moves, mirrored keys. Cancels a fade
    // and restarts the idle count.
    void ResetIdle();
    void IdleTick();
    void FadeTick();
    void PollLockState();
    // A press on the mini face brings the full face back beside it.
    void LeaveMiniMode(const Gdiplus::PointF& facePoint);
    // The full face centred across the anchor with its top there, kept on the anchor's monitor
    // (the list is not refreshed); false, and nothing changed, when no monitor holds the anchor.
    bool PlaceFullFaceAt(POINT anchor);
    // Sends a device text command (synchronous, with the key time-out).
    void SendDeviceText(const std::string& text);
    void CloseDevice();
    // Uninstalls the hooks, unloads their library and lets the device go.
    void ReleaseHookAndDevice();
    void ShowNoActivate();
    // The options dialog is open on the screen.
    bool OptionsShown() const;
    // The cursor's screen position (GetCursorPos); false when it cannot be read.
    virtual bool ReadCursorPos(POINT& pt) const;
    // Repaint without size recalculation.
    void Repaint() { Relayout(FALSE, TRUE); }
    Gdiplus::PointF FacePoint(LPARAM screenPoint) const;

    bool HasPaintHandler() const override { return true; }

    // Draws the face into the draw buffer and copies it to the show buffer.
    void RenderFace();
    // The zoom operations' common tail: resize about the horizontal centre.
    void ApplyZoom(float zoom);

    const tastiq::CKeyTables& m_tables;
    tastiq::KeyState m_keys;

    float m_zoom = 1.0f;
    BOOL m_extentShown = FALSE;
    int m_extentBaseWidth = tastiq::kExtentBaseWidth;
    BOOL m_miniMode = FALSE;
    RECT m_faceRect = {};
    POINT m_position = {};
    int m_cachedAlpha = -1;
    CLxBitmap m_drawBuffer;
    CLxBitmap m_showBuffer;

    // Pictures, loaded at window creation; each may be missing.
    std::unique_ptr<Gdiplus::Image> m_keyboardIcon;
    std::unique_ptr<Gdiplus::Image> m_deviceLamp;
    std::unique_ptr<Gdiplus::Image> m_winLogoPicture;
    std::unique_ptr<Gdiplus::Image> m_menuPicture;

    BOOL m_pinPressed = FALSE;
    BOOL m_settingsPressed = FALSE;
    BOOL m_extentPressed = FALSE;
    BOOL m_closePressed = FALSE;
    BOOL m_sliderDrag = FALSE;
    BOOL m_pinned = TRUE;
    BOOL m_deviceConnected = FALSE;
    int m_fadeState = 0;
    int m_fadePercent = 0;
    BOOL m_halfFaded = FALSE;
    BOOL m_relayoutHidden = FALSE;
    int m_fadeInterval = 50;
    int m_fadeStep = 1;
    DWORD m_fadeLastStep = 0;
    int m_fadeLimit = 100;
    int m_idleCount = 0;
    BOOL m_imeHangul = FALSE;
    int m_deviceConnect = 1;
    HWND m_owner = nullptr;
    HCURSOR m_ibeamCursor = nullptr;
    lxw::unique_hmodule m_hookModule;
    std::unique_ptr<CKv70DeviceCtrlDll> m_device;
    std::optional<tastiq::CSettingsFile> m_settings;
    DlgOptions m_options;  // no parent: it never takes the activation

    // Input state.
    class CInputHost;
    std::shared_ptr<CInputHost> m_inputHost;  // shared: a deleter that knows the private type
    std::shared_ptr<tastiq::CKeyInput> m_input;
    tastiq::CKeyInput& Input();
    BOOL m_pointerDown = FALSE;
    // The hook library reports every press over the window (and while it holds the capture); the
    // window's own button messages would report each click a second time, so they count only
    // without it.
    BOOL m_hookInstalled = FALSE;
    BOOL m_windowDrag = FALSE;
    POINT m_pointerDownPoint = {};
    POINT m_dragStart = {};
    int m_useHidTpt = 0;
    int m_useSensorKbd = 0;

    // Areas recorded while drawing, read by the pointer logic.
    Gdiplus::Rect m_titleArea;
    Gdiplus::RectF m_iconArea;
    Gdiplus::RectF m_sliderTrack;
    Gdiplus::RectF m_pinButton;
    Gdiplus::RectF m_settingsButton;
    Gdiplus::RectF m_extentButton;
    Gdiplus::RectF m_closeButton;
    std::vector<Gdiplus::RectF> m_keyRects;
    std::vector<DWORD> m_keyIds;

private:
    // The four key fonts of one size, kept while the window lives.
    struct KeyFont {
        const wchar_t* family;
        float size;
        std::unique_ptr<Gdiplus::Font> font;
    };
    struct KeyFonts {
        KeyFont main, glyph, smallGlyph, small;
    };
    const KeyFonts& FontsFor(float size);
    void DrawKeyFace(Gdiplus::Graphics& g, const tastiq::KeyPlacement& key);
    void DrawLegend(Gdiplus::Graphics& g, DWORD key, std::wstring_view text, const KeyFont& font,
                    const Gdiplus::RectF& box, const Gdiplus::StringFormat& format,
                    const Gdiplus::Brush& brush);

    std::map<int, KeyFonts> m_keyFonts;  // of the current size only
    struct GlyphPaths;
    std::unique_ptr<GlyphPaths> m_glyphPaths;
    std::function<void(const LegendRequest&)> m_legendWatcher;
};
