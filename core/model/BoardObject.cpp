/*
 * Routes BoardObject allocation through malloc and free, and defines small rectangle, matrix and
 * interface helpers. The operators are noexcept, so a failed allocation makes the new-expression
 * yield null without running the constructor.
 */
#include <LxBoard/BoardContents.h>

#include <cstdlib>

namespace BoardContentsInterface {

// The library's own heap: objects it makes for callers are freed here too, whatever allocator the
// calling module uses.
void* BoardObject::operator new(std::size_t size) noexcept { return std::malloc(size ? size : 1); }
void BoardObject::operator delete(void* p) noexcept { std::free(p); }
// The two extra arguments are ignored, so this memory can be freed by either form of delete.
void* BoardObject::operator new(std::size_t size, const char*, int) noexcept {
    return std::malloc(size ? size : 1);
}
void BoardObject::operator delete(void* p, const char*, int) noexcept { std::free(p); }
void* BoardObject::operator new[](std::size_t size) noexcept { return std::malloc(size ? size : 1); }
void BoardObject::operator delete[](void* p) noexcept { std::free(p); }

// Takes the outermost edge on each side without testing for emptiness: {5,5,5,5} with {0,0,1,1}
// gives {0,0,5,5}.
RECT Rectangle::UnionRect(const RECT* a, const RECT* b) {
    RECT r;
    r.left = a->left < b->left ? a->left : b->left;
    r.top = a->top < b->top ? a->top : b->top;
    r.right = a->right > b->right ? a->right : b->right;
    r.bottom = a->bottom > b->bottom ? a->bottom : b->bottom;
    return r;
}

void Matrix3::Identity() {
    m11 = 1.0f;
    m12 = 0.0f;
    dx = 0.0f;
    m21 = 0.0f;
    m22 = 1.0f;
    dy = 0.0f;
}

IStroke::~IStroke() = default;
// A listener that does not override this ignores updates.
void IStroke::INotify::OnStrokeUpdate(IStroke*, RECT, int) {}
IDrawable::~IDrawable() = default;

}  // namespace BoardContentsInterface
