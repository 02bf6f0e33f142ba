/*
 * Implements reference-counted payloads that handles share until one of them writes. Copying a
 * handle only raises a count through ShareFrom, while Add asks PurchaseMoreSpace for an unshared
 * payload with room and then writes into it. A payload is one block, a header followed by its
 * elements, with each slot up to the capacity constructed at the start. Releasing the last
 * reference deletes the payload, and an array payload then releases the handles it holds.
 */
#include <LxBoard/BoardContents.h>

#include <cstdlib>
#include <new>

namespace BoardContentsInterface {

namespace {

// Payloads grow in steps of 10 elements; refuse sizes whose arithmetic would overflow.
constexpr int kMaxCapacity = 0x7FFFFFF0 / 16;

// Rounds up to a multiple of 10: 0 stays 0, 1 gives 10, 11 gives 20. Negative input counts as 0
// and -1 means too large. A value just below the limit can round past it; operator new then
// refuses it.
int RoundCapacity(long long n) {
    if (n < 0) n = 0;
    if (n > kMaxCapacity) return -1;
    return static_cast<int>((n + 9) / 10 * 10);
}

// Uses division, so the alignment need not be a power of two: AlignUp(20, 8) is 27 / 8 * 8 = 24.
constexpr std::size_t AlignUp(std::size_t n, std::size_t a) { return (n + a - 1) / a * a; }

// The first element sits behind the header at an offset that suits its alignment.
constexpr std::size_t kItemsOffset = AlignUp(sizeof(DrawingObjectArray::Data), alignof(DrawingObject));

}  // namespace

// ---- SmartMemory ----------------------------------------------------------------------------

SmartMemory::Data::~Data() = default;

// Relaxed order is enough because the caller already holds a reference; the increment publishes no
// data.
SmartMemory::Data* SmartMemory::Data::Refer(Data* d) {
    if (d) d->m_refs.fetch_add(1, std::memory_order_relaxed);
    return d;
}

// fetch_sub returns the old count, hence the extra -1. The acquire-release order lets the thread
// that deletes see what other holders wrote before they let go.
LONG SmartMemory::Data::Release(Data* d) {
    if (!d) return 0;
    const LONG left = d->m_refs.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) delete d;
    return left;
}

void SmartMemory::ReleaseData() {
    if (m_pData) {
        Data* d = m_pData;
        // Cleared before the release, so the handle never points at a payload being destroyed.
        m_pData = nullptr;
        Data::Release(d);
    }
}

void SmartMemory::ShareFrom(const SmartMemory& other) {
    // The new reference is taken first: releasing the old payload might otherwise destroy the one
    // about to be shared.
    Data* keep = Data::Refer(other.m_pData);
    ReleaseData();
    m_pData = keep;
}

// ---- DrawingObject --------------------------------------------------------------------------

DrawingObject::DrawingObject(const DrawingObject& other) : SmartMemory() { ShareFrom(other); }

DrawingObject& DrawingObject::operator=(const DrawingObject& other) {
    if (this != &other) ShareFrom(other);
    return *this;
}

DrawingObject::~DrawingObject() { ReleaseData(); }

// Constructs in raw memory that the caller provides; pair it with _destructor, which frees
// nothing.
void DrawingObject::_constructor(DrawingObject* at) { ::new (static_cast<void*>(at)) DrawingObject(); }

void DrawingObject::_destructor(DrawingObject* at) { at->~DrawingObject(); }

// ---- MousePtsObject -------------------------------------------------------------------------

void* MousePtsObject::Data::operator new(std::size_t size, int capacity) noexcept {
    // Null from this noexcept operator makes the new-expression give null without running the
    // constructor.
    if (capacity < 0 || capacity > kMaxCapacity) return nullptr;
    return BoardObject::operator new(size + static_cast<std::size_t>(capacity) * sizeof(MousePt));
}
// This form matches the operator new with a capacity, and runs only if the constructor throws.
void MousePtsObject::Data::operator delete(void* p, int) noexcept { BoardObject::operator delete(p); }
void MousePtsObject::Data::operator delete(void* p) noexcept { BoardObject::operator delete(p); }

MousePtsObject::Data::Data(int capacity)
    : DrawingObject::Data(KIND_POINTS), m_count(0), m_capacity(capacity) {
    m_matrix.Identity();
    MousePt* pts = Points();
    for (int i = 0; i < capacity; ++i) ::new (static_cast<void*>(pts + i)) MousePt();
}

MousePtsObject::Data::~Data() = default;

// Returns a payload with room for n more points that no other handle shares. On success the
// caller's reference to d has passed to the result; on null d is untouched and still the caller's.
MousePtsObject::Data* MousePtsObject::Data::PurchaseMoreSpace(Data* d, int n) {
    if (n < 0) n = 0;
    if (!d) {
        const int cap = RoundCapacity(n);
        if (cap < 0) return nullptr;
        return new (cap) Data(cap);
    }
    if (d->RefCount() <= 1 && d->m_capacity - d->m_count >= n) return d;
    // Shared or too small: the new capacity follows the count, not the old capacity.
    const int cap = RoundCapacity(static_cast<long long>(d->m_count) + n);
    if (cap < 0) return nullptr;
    Data* fresh = new (cap) Data(cap);
    if (!fresh) return nullptr;
    fresh->m_matrix = d->m_matrix;
    const MousePt* from = d->Points();
    MousePt* to = fresh->Points();
    for (int i = 0; i < d->m_count; ++i) to[i] = from[i];
    fresh->m_count = d->m_count;
    // Released only after the copy, since this may be the last reference.
    SmartMemory::Data::Release(d);
    return fresh;
}

MousePtsObject::MousePtsObject() = default;

BOOL MousePtsObject::Add(const MousePt& pt) {
    const MousePt copy = pt;  // pt may live in the payload that is about to be replaced
    Data* d = Data::PurchaseMoreSpace(GetData(), 1);
    if (!d) return FALSE;
    // Plain assignment is right here: PurchaseMoreSpace has already given up the old reference if
    // the payload changed.
    m_pData = d;
    d->Points()[d->m_count] = copy;
    ++d->m_count;
    return TRUE;
}

// ---- DrawingObjectArray ---------------------------------------------------------------------

void* DrawingObjectArray::Data::operator new(std::size_t size, int capacity) noexcept {
    if (capacity < 0 || capacity > kMaxCapacity) return nullptr;
    (void)size;
    // kItemsOffset already covers the header, so it takes the place of size.
    return BoardObject::operator new(kItemsOffset +
                                     static_cast<std::size_t>(capacity) * sizeof(DrawingObject));
}
void DrawingObjectArray::Data::operator delete(void* p, int) noexcept { BoardObject::operator delete(p); }
void DrawingObjectArray::Data::operator delete(void* p) noexcept { BoardObject::operator delete(p); }

DrawingObject* DrawingObjectArray::Data::Items() {
    return reinterpret_cast<DrawingObject*>(reinterpret_cast<char*>(this) + kItemsOffset);
}
const DrawingObject* DrawingObjectArray::Data::Items() const {
    return reinterpret_cast<const DrawingObject*>(reinterpret_cast<const char*>(this) + kItemsOffset);
}

DrawingObjectArray::Data::Data(int capacity) : m_count(0), m_capacity(capacity) {
    DrawingObject* items = Items();
    // Spare slots hold empty handles, so Add can assign to a slot instead of constructing it.
    for (int i = 0; i < capacity; ++i) DrawingObject::_constructor(items + i);
}

DrawingObjectArray::Data::~Data() {
    DrawingObject* items = Items();
    // Runs to the capacity, not the count, because the constructor built the spare slots too.
    for (int i = 0; i < m_capacity; ++i) DrawingObject::_destructor(items + i);
}

// Follows the same ownership contract as the points version.
DrawingObjectArray::Data* DrawingObjectArray::Data::PurchaseMoreSpace(Data* d, int n) {
    if (n < 0) n = 0;
    if (!d) {
        const int cap = RoundCapacity(n);
        if (cap < 0) return nullptr;
        return new (cap) Data(cap);
    }
    if (d->RefCount() <= 1 && d->m_capacity - d->m_count >= n) return d;
    const int cap = RoundCapacity(static_cast<long long>(d->m_count) + n);
    if (cap < 0) return nullptr;
    Data* fresh = new (cap) Data(cap);
    if (!fresh) return nullptr;
    const DrawingObject* from = d->Items();
    DrawingObject* to = fresh->Items();
    // Copies handles, not points: each assignment raises the count of the element's payload.
    for (int i = 0; i < d->m_count; ++i) to[i] = from[i];
    fresh->m_count = d->m_count;
    SmartMemory::Data::Release(d);
    return fresh;
}

DrawingObjectArray::DrawingObjectArray() = default;

DrawingObjectArray::DrawingObjectArray(const DrawingObjectArray& other) : SmartMemory() { ShareFrom(other); }

DrawingObjectArray& DrawingObjectArray::operator=(const DrawingObjectArray& other) {
    if (this != &other) ShareFrom(other);
    return *this;
}

DrawingObjectArray::~DrawingObjectArray() { ReleaseData(); }

BOOL DrawingObjectArray::Add(const DrawingObject& obj) {
    const DrawingObject keep(obj);  // obj may be an element of the payload about to be released
    Data* d = Data::PurchaseMoreSpace(GetData(), 1);
    if (!d) return FALSE;
    m_pData = d;
    d->Items()[d->m_count] = keep;
    ++d->m_count;
    return TRUE;
}

}  // namespace BoardContentsInterface
