/*
 * Carries an application's texts and raw reports to one touch-sensor device and keeps its instant
 * mode refreshed. Open finds the device, registers in the client table and opens the transport;
 * Close stops the timer, then undoes the last two in reverse. Sends check that the device is open
 * and pass DownloadGate before they reach the session. A new mode is stored under a generation,
 * merged with those of other clients and posted, and timer ticks repeat it through ResendMode. One
 * counter word settles whether FinishClose or the last LeaveCall deletes the handle.
 */
#include "kv7_handle.h"

#include <cstring>
#include <string>
#include <thread>

namespace kv7_hid_library {
namespace {

std::atomic<int> g_liveHandles{0};

// The handle's own threads cannot wait for themselves: a short-lived helper finishes the close
// once the callback has returned. Without a thread to be had the handle is left open rather than
// deleted under a running callback.
template <class F>
void RunOnHelper(F&& f) {
    try {
        std::thread(std::forward<F>(f)).detach();
    } catch (...) {}
}

}  // namespace

// ---- life ------------------------------------------------------------------------------------

CKv7Handle::CKv7Handle(IKv7Platform* platform)
    : m_platform(platform),
      m_mode(platform),
      m_registration(platform),
      m_session(platform, this, [this] { return m_mode.ReportMask(); }) {}

CKv7Handle::~CKv7Handle() {
    // Close has to come first: it stops the timer, whose ticks read m_download through
    // DownloadGate.
    Close();
    if (m_download) m_download->Close();
}

CKv7Handle::LiveToken::LiveToken() { g_liveHandles.fetch_add(1); }
CKv7Handle::LiveToken::~LiveToken() { g_liveHandles.fetch_sub(1); }
int CKv7Handle::LiveHandles() { return g_liveHandles.load(); }

void CKv7Handle::OpenDownloadCheck() {
    if (m_download) return;
    // The firmware tool's flag: the library only reads it, and clears it when it made it.
    m_download = m_platform->CreateSharedMemory(-1);
    bool created = false;
    // Only the creator zeroes the flag: in a mapping that already existed, a non-zero value may
    // mean a download in progress.
    if (m_download && m_download->Create(kDownloadSemaphore, kDownloadMapping, 4, &created)) {
        if (created && m_download->Lock()) {
            std::memset(m_download->GetData(), 0, 4);
            m_download->Unlock();
        }
    } else {
        m_download.reset();
    }
}

void CKv7Handle::Close() {
    m_session.EndWaits(true);
    // The waits above are ended on each call, but the steps below run once. The timer stops before
    // the transport closes, so that ticks do not start sends meanwhile.
    if (m_closed.exchange(true)) return;
    m_mode.StopTimer();
    m_mode.StopThread();
    m_session.CloseTransport();
    m_registration.Unregister();
}

void CKv7Handle::FinishClose(CKv7Handle* h) {
    // The old value decides: 0 means no calls and no earlier request, so the handle is deleted
    // here; 4 means two calls in flight, and the last LeaveCall deletes it; an odd value means a
    // close was already requested.
    unsigned before = h->m_lifeState.fetch_or(1, std::memory_order_acq_rel);
    if ((before >> 1) == 0 && !(before & 1)) delete h;  // Close runs in the destructor
}

void CKv7Handle::LeaveCall() {
    unsigned before = m_lifeState.fetch_sub(2, std::memory_order_acq_rel);
    // With two calls in flight and a close requested the state is 5: the first to leave sees 5 and
    // returns, the second sees 3 and deletes. The caller must not touch the handle afterwards.
    if (before != 3) return;  // calls still in flight, or no close asked for
    if (m_session.OnOwnThread()) {
        CKv7Handle* self = this;
        RunOnHelper([self] { delete self; });
    } else {
        delete this;
    }
}

void CKv7Handle::Destroy(CKv7Handle* h) {
    if (!h) return;
    // Ending the waits first lets a call blocked in a synchronous send return and reach LeaveCall,
    // which the deletion depends on.
    h->m_session.EndWaits(true);
    if (h->m_session.OnOwnThread()) {
        // Called from a report, loss or download callback on the handle's own thread: that
        // thread cannot wait for itself, so a helper finishes once the callback has returned.
        RunOnHelper([h] { FinishClose(h); });
        return;
    }
    FinishClose(h);
}

bool CKv7Handle::Open(uint16_t vendorId, uint16_t productId, uint16_t interfaceNumber, int index) {
    if (!m_session.Find(vendorId, productId, interfaceNumber, index)) return false;
    // Opened only once a device was found: without one the open leaves nothing behind.
    OpenDownloadCheck();
    if (!m_registration.Register(m_session.DeviceInfo(), m_mode.ReportMask())) {
        m_session.EndWaits(false);
        m_mode.StopTimer();
        m_mode.StopThread();
        m_session.CloseTransport();
        m_registration.Unregister();
        return false;
    }
    if (!m_session.OpenTransport()) {
        m_registration.Unregister();
        return false;
    }
    m_downloading.store(false);
    // A mode stored while no device was open takes effect here: its expiration sets the refresh
    // count, and if that is not 0 the active client's first refresh sends it.
    m_mode.StartTimer(m_mode.Expiration());
    if (m_platform->RunTimerThread()) m_mode.StartThread(this);
    Kv7SetLastErrorCode(Kv70ErrNone);
    return true;
}

// ---- sending ---------------------------------------------------------------------------------

bool CKv7Handle::DownloadGate() {
    auto downloadingNow = [this] {
        if (!m_download || !m_download->Lock()) {
            // The firmware tool holds its lock too long (or died holding it): read the word as
            // it stands; a single aligned word cannot tear.
            if (!m_download) return false;
            return std::atomic_ref<uint32_t>(*static_cast<uint32_t*>(m_download->GetData())).load() != 0;
        }
        const bool on = *static_cast<const uint32_t*>(m_download->GetData()) != 0;
        m_download->Unlock();
        return on;
    };
    const Kv7DeviceInfo* info = &m_session.DeviceInfo();
    if (!m_downloading.load() && downloadingNow()) {
        if (!m_downloading.exchange(true)) {
            Kv7SetLastErrorCode(Kv70ErrFirmwareDownload);
            if (auto n = m_session.Notify(); n && !m_session.CloseRequested())
                n->OnFirmwareDownload(info, true);
        }
    }
    if (m_downloading.load() && !downloadingNow()) {
        // Of several threads that see the flag fall, exchange lets one go on. m_downloading must
        // be false before ResendMode, because SendMode passes this gate again and would otherwise
        // enter this branch once more.
        if (m_downloading.exchange(false)) {
            ResendMode();
            if (auto n = m_session.Notify(); n && !m_session.CloseRequested())
                n->OnFirmwareDownload(info, false);
        }
    }
    if (m_downloading.load()) {
        Kv7SetLastErrorCode(Kv70ErrFirmwareDownload);
        return false;
    }
    return true;
}

int CKv7Handle::SendCommand(const char* text, bool async, uint16_t timeout) {
    Kv7InstantModeRequest request;
    // A mode text is not sent as written but stored and merged, so that the timer can refresh it.
    // Queries and other texts go straight to SendText.
    if (!Kv7ParseInstantModeText(text, &request) || request.query) return SendText(text, async, timeout);
    int result = SetInstantMode(request.mask, request.expiration, request.gestureMask);
    // On 0 or -1 SendText tries the plain text and returns the failure value that fits `async`.
    if (result > 0) return result;
    return SendText(text, async, timeout);
}

int CKv7Handle::SendText(const char* text, bool async, uint16_t timeout) {
    if (!IsOpen()) {
        Kv7SetLastErrorCode(Kv70ErrNoDevice);
        return async ? -1 : 0;
    }
    if (!DownloadGate()) return async ? -1 : 0;
    // Cleared only after the gate, whose mode resend may have left an error code of its own.
    Kv7SetLastErrorCode(Kv70ErrNone);
    const uint8_t id = m_registration.NextPacketId();
    const size_t length = std::strlen(text);
    if (async) return m_session.PostCommand(text, length, id) ? id : -1;
    return m_session.SendCommandSync(text, length, id, timeout) ? 1 : 0;
}

bool CKv7Handle::SendRawReport(const uint8_t* report, size_t length, bool async, uint16_t timeout) {
    if (!IsOpen()) {
        Kv7SetLastErrorCode(Kv70ErrNoDevice);
        return false;
    }
    if (!DownloadGate()) return false;
    Kv7SetLastErrorCode(Kv70ErrNone);
    return m_session.SendRawReport(report, length, async, timeout);
}

bool CKv7Handle::SendVersionProbe(uint16_t partBits, uint16_t timeout) {
    uint8_t report[kReportLength];
    Kv7BuildVersionProbe(partBits, report);
    return SendRawReport(report, kReportLength, false, timeout);
}

bool CKv7Handle::SendVersionRequest(uint16_t partBits, bool async, uint16_t timeout) {
    uint8_t report[kReportLength];
    Kv7BuildVersionRequest(partBits, report);
    return SendRawReport(report, kReportLength, async, timeout);
}

bool CKv7Handle::SendVersionRequestEx(uint16_t partBits, bool async, uint16_t timeout) {
    uint8_t report[kReportLength];
    Kv7BuildShortVersionRequest(partBits, report);
    return SendRawReport(report, kReportLength, async, timeout);
}

bool CKv7Handle::QueryFirmwareVersion(uint16_t partBits, int* probeAnswer, bool async, uint16_t timeout) {
    // Clearing first keeps an earlier answer from being taken for this one. The probe is sent
    // synchronously, so its answer is read right after it returns. Answers 1 and 3 choose the
    // short request; others, such as 0 or 2, do not.
    m_session.ClearProbeAnswer();
    const bool probed = SendVersionProbe(partBits, timeout);
    const int answer = probed ? m_session.ProbeAnswer() : 0;
    if (probeAnswer) *probeAnswer = answer;
    if (!probed) return false;
    if (answer == 1 || answer == 3) return SendVersionRequestEx(partBits, async, timeout);
    return SendVersionRequest(partBits, async, timeout);
}

// ---- instant mode ----------------------------------------------------------------------------

int CKv7Handle::SetInstantMode(int mask, int expiration, int gestureMask) {
    if (!IsOpen() || m_registration.Slot() < 0) {
        m_mode.StoreUnsent(mask, expiration);
        Kv7SetLastErrorCode(Kv70ErrNoDevice);
        return 0;
    }
    m_registration.SetReportMask(mask);
    // Expiration 0 sends nothing: the mask is kept, the refresh stops and the result is 1.
    if (expiration == 0) {
        m_mode.StoreStopped(mask);
        return 1;
    }
    m_registration.SetGestureMask(gestureMask);
    const uint64_t generation = m_mode.Store(mask, expiration, gestureMask);
    return SendMode(mask, expiration, gestureMask, generation);
}

int CKv7Handle::SendMode(int mask, int expiration, int gestureMask, uint64_t generation) {
    (void)mask;  // the client's own mask is in its registration, merged with the others
    const Kv7MergeResult merged = m_registration.Merge(gestureMask);
    const std::string text =
        Kv7BuildInstantModeText(merged.combinedMask, expiration, merged.gestureMaskToSend);
    if (!IsOpen()) {
        Kv7SetLastErrorCode(Kv70ErrNoDevice);
        return -1;
    }
    if (!DownloadGate()) return -1;
    Kv7SetLastErrorCode(Kv70ErrNone);
    const uint8_t id = m_registration.NextPacketId();
    // The condition travels with the text because a newer mode may be stored before the write. If
    // the generation has moved from 4 to 5 by then, a text built for 4 is stale and is dropped.
    const bool sent = m_session.PostCommand(text.c_str(), text.size(), id,
                                            [this, generation] { return m_mode.IsCurrent(generation); });
    return sent ? id : -1;
}

void CKv7Handle::ResendMode() {
    const CKv7InstantMode::Values v = m_mode.Current();
    if (!v.set || v.expiration == 0) {
        if (v.set) SetInstantMode(v.mask, v.expiration, v.gestureMask);
        return;
    }
    if (!IsOpen() || m_registration.Slot() < 0) return;
    m_registration.SetReportMask(v.mask);
    m_registration.SetGestureMask(v.gestureMask);
    if (!m_mode.IsCurrent(v.generation)) return;  // a newer mode is on its way
    SendMode(v.mask, v.expiration, v.gestureMask, v.generation);
}

void CKv7Handle::OnTimer() {
    CKv7Session::DispatchScope mark(&m_session);
    if (m_session.CloseRequested() || !m_mode.TimerRunning()) return;
    const CKv7InstantMode::Tick tick = m_mode.NextTick();
    // Ticks come every 100 ms, so this housekeeping runs about once a second. With a refresh count
    // of 25, ticks 10 and 20 do it, and tick 25 resends the mode and starts again from 0.
    if (tick.count % 10 == 0) {
        m_registration.RemoveDeadClients();
        if (tick.mask != 0) {
            bool changed = false;
            if (m_registration.FollowForeground(&changed) && changed) ResendMode();
        }
        DownloadGate();
    }
    // The calls above may have notified the application, which may have asked for a close in its
    // callback.
    if (m_session.CloseRequested()) return;
    if (tick.count >= tick.refresh) {
        m_mode.ResetTicks();
        if (m_registration.IsActive()) ResendMode();
    }
}

}  // namespace kv7_hid_library
