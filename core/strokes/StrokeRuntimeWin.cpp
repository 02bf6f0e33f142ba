// The Windows runtime: end delays run on the multimedia timer, whose resolution the library
// lowers to the platform's minimum once for its life, so that delays stay close to nominal.

#include <windows.h>
#include <mmsystem.h>

#include "StrokeRuntime_p.h"

namespace BoardContentsInterface {
namespace Stroke {
namespace {

void CALLBACK OnMultimediaTimer(UINT id, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
    reinterpret_cast<IEndTimerTarget*>(user)->OnEndTimer(id);
}

class CWindowsRuntime final : public IStrokeRuntime {
public:
    CWindowsRuntime() {
        TIMECAPS caps{};
        if (timeGetDevCaps(&caps, sizeof caps) == TIMERR_NOERROR) {
            UINT res = caps.wPeriodMin < 1 ? 1 : caps.wPeriodMin;
            if (res > caps.wPeriodMax) {
                res = caps.wPeriodMax;
            }
            m_resolution = res;
            timeBeginPeriod(m_resolution);
        }
    }
    ~CWindowsRuntime() override {
        if (m_resolution != 0) {
            timeEndPeriod(m_resolution);
            m_resolution = 0;
        }
    }
    std::uint64_t Now() override {
        FILETIME ft;
        GetSystemTimeAsFileTime(&ft);
        return (static_cast<std::uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    }
    unsigned ArmOneShot(unsigned delayMs, IEndTimerTarget* target) override {
        if (target == nullptr) {
            return 0;
        }
        // The callback may run before this returns; the engine holds its list lock while
        // arming, so the callback finds the stroke only once the identifier is stored.
        return timeSetEvent(delayMs, m_resolution, OnMultimediaTimer, reinterpret_cast<DWORD_PTR>(target),
                            TIME_ONESHOT);
    }
    void Kill(unsigned id) override {
        if (id != 0) {
            timeKillEvent(id);
        }
    }
    bool StartThread(void (*body)(void*), void* arg) override { return StartDetachedThread(body, arg); }
    bool Wait(CWakeEvent& wake, unsigned timeoutMs) override { return wake.Wait(timeoutMs); }

private:
    UINT m_resolution = 0;
};

}  // namespace

IStrokeRuntime& PlatformStrokeRuntime() {
    static CWindowsRuntime runtime;
    return runtime;
}

}  // namespace Stroke
}  // namespace BoardContentsInterface
