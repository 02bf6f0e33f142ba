/*
 * Sends commands to a layer window as messages and records each one, so that the receiver can
 * match what arrives against what was sent. Queries are sent and wait for their answer; actions
 * are posted and return at once. The window procedure calls Claim before it uses the message's
 * pointer. One mutex guards the table across threads.
 */
#include "LayerCommand_p.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "ScriboraHost/HostMessages.h"

namespace ScreenLayer {

namespace {

struct Pending {
    HWND target;
    WPARAM wParam;
    int* result;  // null: an action
    bool operator==(const Pending&) const = default;
};

std::mutex g_lock;
std::vector<Pending>& Table() {
    static std::vector<Pending> table;
    return table;
}

void Add(const Pending& p) {
    std::lock_guard<std::mutex> hold(g_lock);
    Table().push_back(p);
}

bool Remove(const Pending& p) {
    std::lock_guard<std::mutex> hold(g_lock);
    auto& table = Table();
    auto it = std::find(table.begin(), table.end(), p);
    if (it == table.end()) return false;
    table.erase(it);
    return true;
}

}  // namespace

void CLayerCommand::Query(HWND target, WPARAM wParam, int* result) {
    if (!result) return Post(target, wParam);
    const Pending p{target, wParam, result};
    // Recorded before sending, since Claim runs during the send. The lock is not held then, or
    // Claim would block on it.
    Add(p);
    ::SendMessageW(target, UM_LAYER_COMMAND, wParam, reinterpret_cast<LPARAM>(result));
    Remove(p);
}

void CLayerCommand::Post(HWND target, WPARAM wParam) {
    const Pending p{target, wParam, nullptr};
    Add(p);
    if (!::PostMessageW(target, UM_LAYER_COMMAND, wParam, 0)) Remove(p);
}

bool CLayerCommand::Claim(HWND window, WPARAM wParam, LPARAM lParam, int** result) {
    *result = nullptr;
    if (lParam != 0) {
        // A query stays registered until its send returns: it is checked, not taken.
        int* pointer = reinterpret_cast<int*>(lParam);
        std::lock_guard<std::mutex> hold(g_lock);
        const auto& table = Table();
        if (std::find(table.begin(), table.end(), Pending{window, wParam, pointer}) == table.end())
            return false;
        *result = pointer;
        return true;
    }
    // Equal posts have an entry each, and one claim uses up one.
    return Remove(Pending{window, wParam, nullptr});
}

void CLayerCommand::Forget(HWND window) {
    std::lock_guard<std::mutex> hold(g_lock);
    // Queries stay, because Query removes its own entry when the send returns.
    std::erase_if(Table(), [window](const Pending& p) { return p.target == window && !p.result; });
}

}  // namespace ScreenLayer
