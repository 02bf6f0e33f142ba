// The upkeep of the layers' order: the tool bar and the tool layer's windows above the drawing
// layers, on the screen as in the window list.
#include "LayerUpkeep.h"

#include <algorithm>
#include <functional>

namespace bmi = BoardManagerInterface;

namespace ScreenLayer {

namespace {
// The top-level windows from the top of the z-order down.
std::vector<HWND> WindowsInZOrder() {
    std::vector<HWND> windows;
    ::EnumWindows(
        [](HWND hwnd, LPARAM data) CALLBACK -> BOOL {
            reinterpret_cast<std::vector<HWND>*>(data)->push_back(hwnd);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&windows));
    return windows;
}

bool OwnedBy(HWND window, HWND owner) {
    for (HWND w = ::GetWindow(window, GW_OWNER); w; w = ::GetWindow(w, GW_OWNER))
        if (w == owner) return true;
    return false;
}

// Whether every one of `group` lies above every one of `layers` in `zOrder`.
bool GroupAbove(const std::vector<HWND>& zOrder, const std::vector<HWND>& group,
                const std::vector<HWND>& layers) {
    auto contains = [](const std::vector<HWND>& v, HWND w) {
        return std::find(v.begin(), v.end(), w) != v.end();
    };
    bool layerSeen = false;
    for (HWND w : zOrder) {
        if (contains(layers, w))
            layerSeen = true;
        else if (layerSeen && contains(group, w))
            return false;
    }
    return true;
}

// Puts a shown window at the very top of the topmost windows, on the screen too. Wine restacks a
// window's X window only when a change of place or a show leaves it first among the shown
// windows, and places a raised window under the shown windows it owns, whatever the flags; their
// owner's raise moves them up in the list alone, so their own raise is then no change at all. A
// settings panel with its editor pad open so stayed under the shade on the screen while the list
// said both were above it. So the shown windows it owns are marked hidden (only in their style:
// nothing is unmapped, repainted or deactivated) while it is raised, and it is raised as if shown
// again, which restacks it whether or not its place changes; the caller raises the others after it.
void RaiseToVeryTop(HWND window, const std::vector<HWND>& group) {
    constexpr UINT kRaise = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE;
    if (!::IsWindowVisible(window)) {
        ::SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, kRaise);
        return;
    }
    const auto unmark = [](HWND w) {
        ::SetWindowLongPtrW(w, GWL_STYLE,
                            ::GetWindowLongPtrW(w, GWL_STYLE) & ~static_cast<LONG_PTR>(WS_VISIBLE));
    };
    std::vector<HWND> marked;
    for (HWND w : group) {
        if (w != window && ::IsWindowVisible(w) && OwnedBy(w, window)) {
            unmark(w);
            marked.push_back(w);
        }
    }
    unmark(window);
    ::SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, kRaise | SWP_SHOWWINDOW);
    for (HWND w : marked) ::SetWindowLongPtrW(w, GWL_STYLE, ::GetWindowLongPtrW(w, GWL_STYLE) | WS_VISIBLE);
}
}  // namespace

void CLayerUpkeep::Run(CScreenLayerWnd& screenLayer, HWND toolLayer) {
    bmi::CBoardChildLayer* toolBar = screenLayer.GetToolBar();
    if (!toolBar) return;
    std::vector<HWND> layers = screenLayer.DrawingLayerWindows();
    if (layers.empty()) {
        m_raisedOver.clear();
        return;
    }
    const std::vector<HWND> zOrder = WindowsInZOrder();
    // A shade shows through the tile windows it owns: they count as the shade.
    const std::size_t own = layers.size();
    for (HWND w : zOrder) {
        if (::IsWindowVisible(w) &&
            std::any_of(layers.begin(), layers.begin() + static_cast<std::ptrdiff_t>(own),
                        [w](HWND layer) { return OwnedBy(w, layer); }))
            layers.push_back(w);
    }
    // Wine can list a new layer's windows under the tool layer's while the screen shows them above
    // (their X windows are made on top of all others): for each new set of layers the tool
    // layer's windows are raised once, whatever the list says.
    std::vector<HWND> known = layers;
    std::sort(known.begin(), known.end(), std::less<HWND>());
    const bool newLayers = known != m_raisedOver;
    m_raisedOver = std::move(known);
    if (toolLayer) {
        // Raising the tool layer raises the windows it owns (panels, the print dialog, plug-ins
        // and what they own) on Windows. Wine leaves them where they are, and lifts a window
        // raised to the top only just above its owner, under the layers the same owner holds
        // (the frozen screen, the shades): so the tool layer and its shown windows are listed and
        // put at the top of the topmost windows, which they are, the lowest first.
        std::vector<HWND> group{toolLayer};
        for (HWND w : zOrder)
            if (::IsWindowVisible(w) && OwnedBy(w, toolLayer)) group.push_back(w);
        if (newLayers || !GroupAbove(zOrder, group, layers)) {
            ::BringWindowToTop(toolLayer);
            ::SetWindowPos(toolLayer, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
            for (auto it = group.rbegin(); it != group.rend() && *it != toolLayer; ++it)
                RaiseToVeryTop(*it, group);
        }
    }
    if (HWND bar = toolBar->GetHwnd()) {
        const bool below = !GroupAbove(zOrder, {bar}, layers);
        if (below) toolBar->Show(TRUE, TRUE);
        // Above a new layer on the screen too, whatever the list says. And Wine's BringWindowToTop,
        // which activates, left the bar under a frozen screen just made the foreground window in
        // 6 of 10 tries: the bar is put on top of the topmost windows without activation as well.
        if ((below || newLayers) && ::IsWindowVisible(bar)) RaiseToVeryTop(bar, {});
    }
}

}  // namespace ScreenLayer
