#pragma once
// Shared helpers of the stroke tests: records, a canvas that collects emitted rows, and a
// listener that records every notification with its thread.

#include <LxBoard/BoardContents.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

inline bool operator==(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

namespace stroketest {

using namespace BoardContentsInterface;
inline std::string Str(const RECT& r) {
    return "{" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + "}";
}

// Rows handed to a scanline callback, kept as one 32-bit image (0 where nothing came).
struct Canvas {
    int width;
    int height;
    std::vector<tagARGB32_UNION> px;
    int rows = 0;
    Canvas(int w, int h) : width(w), height(h), px(static_cast<size_t>(w * h)) {
        for (auto& p : px) {
            p.argb = 0;
        }
    }
    static void Proc(tagARGB32_UNION* pixels, int count, int x, int y, void* user) {
        auto* c = static_cast<Canvas*>(user);
        ++c->rows;
        ASSERT_GE(x, 0);
        ASSERT_GE(y, 0);
        ASSERT_LE(x + count, c->width);
        ASSERT_LT(y, c->height);
        for (int i = 0; i < count; ++i) {
            c->px[static_cast<size_t>(y * c->width + x + i)] = pixels[i];
        }
    }
    tagARGB32_UNION At(int x, int y) const { return px[static_cast<size_t>(y * width + x)]; }
    BYTE A(int x, int y) const { return At(x, y).a; }
    // Bounding box of pixels with non-zero alpha ({0,0,0,0} when none).
    RECT Bounds() const {
        RECT r = {INT_MAX, INT_MAX, INT_MIN, INT_MIN};
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                if (A(x, y) != 0) {
                    r.left = std::min<LONG>(r.left, x);
                    r.top = std::min<LONG>(r.top, y);
                    r.right = std::max<LONG>(r.right, x + 1);
                    r.bottom = std::max<LONG>(r.bottom, y + 1);
                }
            }
        }
        if (r.left == INT_MAX) {
            r = RECT{0, 0, 0, 0};
        }
        return r;
    }
    // '#' full (alpha 255), '+' partial, '.' none, over the rectangle.
    std::string Art(RECT r) const {
        std::string s;
        for (int y = r.top; y < r.bottom; ++y) {
            for (int x = r.left; x < r.right; ++x) {
                const BYTE a = A(x, y);
                s += a == 255 ? '#' : a == 0 ? '.' : '+';
            }
            s += '\n';
        }
        return s;
    }
    int Count(BYTE alpha) const {
        int n = 0;
        for (auto& p : px) {
            n += p.a == alpha;
        }
        return n;
    }
};

// Renders every point of a drawable and emits the whole canvas without a source: coverage shows
// as the table colour (opaque white ink gives alpha = coverage).
inline Canvas RenderAll(IDrawable* d, int w, int h, RECT* rendered = nullptr) {
    RECT r = InfiniteRect;
    d->Draw(0xFFFFFFFEu, &r, nullptr, nullptr, nullptr, 0);
    if (rendered) {
        *rendered = r;
    }
    Canvas c(w, h);
    RECT all = InfiniteRect;
    d->Draw(0xFFFFFFFEu, &all, nullptr, &Canvas::Proc, &c, 0);
    return c;
}

inline MousePt Pt(int x, int y, WORD flags = 0, WORD time = 10) {
    return MousePt(static_cast<short>(x), static_cast<short>(y), flags, time);
}

// A 32-bit bitmap filled with one premultiplied pixel value.
inline void Fill(CLxBitmap& b, DWORD argb) {
    for (int y = 0; y < b.GetHeight(); ++y) {
        auto* row = reinterpret_cast<DWORD*>(b.GetRow(y));
        for (int x = 0; x < b.GetWidth(); ++x) {
            row[x] = argb;
        }
    }
}

struct Event {
    enum Kind { Update, Detach, End } kind;
    RECT rect;
    int pending;
    std::thread::id thread;
};

// Records notifications; optionally blocks the first update until released.
class Recorder : public IStroke::INotify {
public:
    void OnStrokeEnd(IStroke* s, RECT dirty) override {
        // The stroke is still whole here: the host draws it into its target from this call.
        if (drawOnEnd && target != nullptr) {
            s->Draw(InfiniteRect, drawOnEnd, target);
        }
        Add(Event{Event::End, dirty, 0, std::this_thread::get_id()});
    }
    void OnStrokeDetach(IStroke*) override {
        Add(Event{Event::Detach, RECT{0, 0, 0, 0}, 0, std::this_thread::get_id()});
        std::unique_lock<std::mutex> g(m_lock);
        if (holdDetach) {
            m_reached = true;
            m_cv.notify_all();
            m_cv.wait(g, [this] { return m_released; });
        }
    }
    void OnStrokeUpdate(IStroke*, RECT r, int pending) override {
        Add(Event{Event::Update, r, pending, std::this_thread::get_id()});
        std::unique_lock<std::mutex> g(m_lock);
        if (holdFirst && !m_held) {
            m_held = true;
            m_reached = true;
            m_cv.notify_all();
            m_cv.wait(g, [this] { return m_released; });
        }
    }
    void WaitHeld() {
        std::unique_lock<std::mutex> g(m_lock);
        m_cv.wait(g, [this] { return m_reached; });
    }
    void Release() {
        std::lock_guard<std::mutex> g(m_lock);
        m_released = true;
        m_cv.notify_all();
    }
    std::vector<Event> Events() {
        std::lock_guard<std::mutex> g(m_lock);
        return m_events;
    }
    size_t Count(Event::Kind k) {
        size_t n = 0;
        for (auto& e : Events()) {
            n += e.kind == k;
        }
        return n;
    }
    bool Ended() { return Count(Event::End) != 0; }

    bool holdFirst = false;
    bool holdDetach = false;
    ScanlineProc drawOnEnd = nullptr;
    void* target = nullptr;

private:
    void Add(const Event& e) {
        std::lock_guard<std::mutex> g(m_lock);
        m_events.push_back(e);
    }
    std::mutex m_lock;
    std::condition_variable m_cv;
    std::vector<Event> m_events;
    bool m_held = false;
    bool m_reached = false;
    bool m_released = false;
};

}  // namespace stroketest
