/*
 * Rebuilds a list of monitors from a callback source, with their bounding rectangle and the
 * primary's index beside it. Construction fills the list, and each refresh starts from nothing.
 * Queries read the list as last filled; an index outside it yields an all-zero rectangle.
 */
#include "kv70_monitors.h"

#include <algorithm>

namespace kv70flat {

CMultimonSupport::CMultimonSupport(Source source, Variant variant)
    : m_source(std::move(source)), m_variant(variant) {
    Refresh();
}

void CMultimonSupport::Refresh() {
    m_primary = -1;
    m_union = Kv70Rect{};
    m_monitors.clear();
    if (m_source) m_source([this](const Kv70MonitorRecord& r) { AddMonitor(r); });
    if (m_variant == Variant::Keyboard && !InRange(m_selected)) m_selected = m_primary;
}

void CMultimonSupport::AddMonitor(const Kv70MonitorRecord& record) {
    // Merging the first record with the zero rectangle would pull in the origin: a lone monitor
    // spanning 1920 to 3840 would give 0 to 3840.
    if (m_monitors.empty()) {
        m_union = record.monitor;
    } else {
        m_union.left = std::min(m_union.left, record.monitor.left);
        m_union.top = std::min(m_union.top, record.monitor.top);
        m_union.right = std::max(m_union.right, record.monitor.right);
        m_union.bottom = std::max(m_union.bottom, record.monitor.bottom);
    }
    m_monitors.push_back(record);
    if (record.primary) m_primary = static_cast<int>(m_monitors.size()) - 1;
}

void CMultimonSupport::SelectMonitor(int index) {
    if (m_variant == Variant::DeviceLibrary) Refresh();
    // Without a primary, an index out of range selects 0, even in an empty list.
    m_selected = InRange(index) ? index : (m_primary < 0 ? 0 : m_primary);
}

void CMultimonSupport::GetSize(int index, int32_t* width, int32_t* height) const {
    const Kv70Rect r = GetRect(index);
    if (width) *width = r.right - r.left;
    if (height) *height = r.bottom - r.top;
}

Kv70Rect CMultimonSupport::GetRect(int index) const {
    return InRange(index) ? m_monitors[static_cast<size_t>(index)].monitor : Kv70Rect{};
}

}  // namespace kv70flat
