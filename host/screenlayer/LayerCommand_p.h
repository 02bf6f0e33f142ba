#pragma once
// Host commands to the layers (UM_LAYER_COMMAND). The message number is open to every process
// on the desktop, so the layer host registers each command it sends or posts, and a layer acts
// only on a registered one: a query's lParam is then a result pointer of this process that is
// waited on, and an action came from the layer host itself.

#include <windows.h>

namespace ScreenLayer {

class CLayerCommand {
public:
    // Sends a query (result non-null) or posts an action (result null) to a layer's window.
    static void Query(HWND target, WPARAM wParam, int* result);
    static void Post(HWND target, WPARAM wParam);
    // On receipt: true when the message is one the layer host registered; result is the query's
    // result pointer, or null for an action.
    static bool Claim(HWND window, WPARAM wParam, LPARAM lParam, int** result);
    // A window that goes forgets its actions still queued.
    static void Forget(HWND window);
};

}  // namespace ScreenLayer
