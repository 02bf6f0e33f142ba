#pragma once
// The desktop's monitors as the system reports them, which one is primary and which one the
// owner selected. The device library keeps one list per device object (the target monitor of
// touch and gesture coordinates); the on-screen keyboard keeps one for the whole process (the
// monitor under the pointer). The two differ in refreshing and selecting: `Variant`.
// Platform-neutral: the monitors come from a source (Windows: EnumDisplayMonitors).

#include <cstdint>
#include <functional>
#include <vector>

namespace kv70flat {

struct Kv70Rect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const Kv70Rect&) const = default;
};

struct Kv70MonitorRecord {
    Kv70Rect monitor;  // virtual-screen coordinates
    Kv70Rect work;
    bool primary = false;
    wchar_t device[32] = {};
};

class CMultimonSupport {
public:
    enum class Variant {
        DeviceLibrary,  // selecting refreshes first; refreshing keeps the selection as it is
        Keyboard,       // selecting does not refresh; refreshing mends a selection out of range
    };
    // Calls `add` once per monitor, in the system's order; a monitor whose record cannot be had
    // is left out by the source.
    using Source = std::function<void(const std::function<void(const Kv70MonitorRecord&)>& add)>;

    CMultimonSupport(Source source, Variant variant);

    void Refresh();
    void SelectMonitor(int index);
    int GetSelected() const { return m_selected; }
    int GetCount() const { return static_cast<int>(m_monitors.size()); }
    int GetPrimary() const { return m_primary < 0 ? 0 : m_primary; }
    void GetSize(int index, int32_t* width, int32_t* height) const;
    Kv70Rect GetRect(int index) const;
    Kv70Rect UnionRect() const { return m_union; }

private:
    void AddMonitor(const Kv70MonitorRecord& record);
    bool InRange(int index) const { return static_cast<unsigned>(index) < m_monitors.size(); }

    Source m_source;
    Variant m_variant;
    std::vector<Kv70MonitorRecord> m_monitors;
    int m_primary = -1;
    int m_selected = -1;
    Kv70Rect m_union;
};

}  // namespace kv70flat
