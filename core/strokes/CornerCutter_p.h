#pragma once
// Rounds sharp bends of a pen path: a corner sharper than a threshold that depends on the
// segment lengths gets two new corners pulled toward its neighbours, recursively, with weights
// (3^d + 1) / (3^d + 3) at depth d. P is a point record with pt (MousePt) and time members.

#include <LxBoard/BoardContents.h>

#include <cmath>
#include <cstring>

namespace BoardContentsInterface {
namespace Stroke {

template <class P>
class CCornerCutter {
public:
    CCornerCutter() {
        std::memset(static_cast<void*>(&m_a), 0, sizeof m_a);
        m_m = m_a;
    }

    // Feeds one input point; out(point) receives the points to render, in order.
    template <class Out>
    void Add(const P& n, Out&& out) {
        if (n.pt.flags & MOUSEPT_FIRST) {
            m_a = n;
            m_m = n;
            out(n);
            return;
        }
        if (std::memcmp(&m_a, &m_m, sizeof(P)) == 0) {
            m_m = n;
        } else {
            Cut(m_a, Fx(m_a), Fy(m_a), m_m, Fx(m_m), Fy(m_m), n, Fx(n), Fy(n), 1, 1, 0, out);
            m_a = m_m;
            m_m = n;
        }
        if (n.pt.flags & MOUSEPT_LAST) {
            out(n);
        }
    }

private:
    static float Fx(const P& p) { return static_cast<float>(p.pt.x); }
    static float Fy(const P& p) { return static_cast<float>(p.pt.y); }
    static double Pow3(int d) {
        double v = 1;
        for (int i = 0; i < d; ++i) {
            v *= 3;
        }
        return v;
    }

    template <class Out>
    static void Cut(const P& p, float px, float py, const P& m, float mx, float my, const P& q, float qx,
                    float qy, int dP, int dQ, int depth, Out& out) {
        const float a = (px - mx) * (px - mx) + (py - my) * (py - my);
        const float b = (qx - mx) * (qx - mx) + (qy - my) * (qy - my);
        const float c = (qx - px) * (qx - px) + (qy - py) * (qy - py);
        if (a < 2 || b < 2) {
            out(m);
            return;
        }
        const double cosM = (static_cast<double>(a) + b - c) /
                            (std::sqrt(static_cast<double>(b)) * std::sqrt(static_cast<double>(a)) * 2);
        // The depth bound only guards against pathological input; real bends end far earlier.
        if ((a >= 20 || b >= 20) && depth < 24) {
            const float l = a > b ? a : b;
            const double threshold = l > 10000 ? -0.998 : l > 5000 ? -0.98 : l > 1000 ? -0.95 : -0.7;
            if (cosM > threshold) {
                const double p3 = Pow3(dP);
                const double q3 = Pow3(dQ);
                const float wP = static_cast<float>((p3 + 1) / (p3 + 3));
                const float wQ = static_cast<float>((q3 + 1) / (q3 + 3));
                const float m1x = m.pt.x * wP + p.pt.x * (1 - wP);
                const float m1y = m.pt.y * wP + p.pt.y * (1 - wP);
                const float m2x = m.pt.x * wQ + q.pt.x * (1 - wQ);
                const float m2y = m.pt.y * wQ + q.pt.y * (1 - wQ);
                P m1 = m;
                m1.pt.x = static_cast<short>(static_cast<int>(m1x));
                m1.pt.y = static_cast<short>(static_cast<int>(m1y));
                P m2 = m;
                m2.pt.x = static_cast<short>(static_cast<int>(m2x));
                m2.pt.y = static_cast<short>(static_cast<int>(m2y));
                m2.pt.time = 0;
                Cut(p, px, py, m1, m1x, m1y, m2, m2x, m2y, dP + 1, 1, depth + 1, out);
                Cut(m1, m1x, m1y, m2, m2x, m2y, q, qx, qy, 1, dQ + 1, depth + 1, out);
                return;
            }
        }
        out(m);
    }

    P m_a;
    P m_m;
};

}  // namespace Stroke
}  // namespace BoardContentsInterface
