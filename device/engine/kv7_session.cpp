/*
 * Runs one handle's conversation with its device: it finds and opens the transport, cuts incoming
 * data into reports for the packet assembler, filters the finished reports and passes them to the
 * notify object. Commands go the other way, framed into reports under the write lock. A
 * synchronous sender registers what it waits for before writing, then polls in short turns until
 * the read thread records the answer, time runs out or EndWaits ends the wait. Find must come
 * before OpenTransport, which opens with the ids Find stored.
 */
#include "kv7_session.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace kv7_hid_library {
namespace {

std::atomic<int> g_lastError{0};

// The session whose read or timer thread is running the current callback, if any.
thread_local const CKv7Session* t_dispatching = nullptr;

struct Stopwatch {
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    uint32_t Elapsed() const {
        return static_cast<uint32_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
                .count());
    }
};

// Marks the raw slot as free. OnPacketCode tests for it first, so an incoming packet of code
// 0xFFFF cannot match an idle slot.
constexpr uint16_t kNoRawCode = 0xFFFF;

}  // namespace

void Kv7SetLastErrorCode(int code) { g_lastError.store(code, std::memory_order_relaxed); }
int Kv7LastErrorCode() { return g_lastError.load(std::memory_order_relaxed); }

// ---- response ids ----------------------------------------------------------------------------

void CResponseIdQueue::AddPending(uint8_t id) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pending.push_back(id);
}

void CResponseIdQueue::AddReceived(uint8_t id) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_received.push_back(id);
}

// A pending entry that is found is used up either way, but the result is false while an earlier
// answer with the same id is still uncollected, so that id is not queued a second time.
bool CResponseIdQueue::TakePending(uint8_t id) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = std::find(m_pending.begin(), m_pending.end(), id);
    if (it == m_pending.end()) return false;
    m_pending.erase(it);
    return std::find(m_received.begin(), m_received.end(), id) == m_received.end();
}

bool CResponseIdQueue::TakeReceived(uint8_t id) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = std::find(m_received.begin(), m_received.end(), id);
    if (it == m_received.end()) return false;
    m_received.erase(it);
    return true;
}

// Withdraws one registration after a failed write or a timeout, so that a late answer is no longer
// taken for a waited one. An id already taken is no error.
void CResponseIdQueue::RemovePending(uint8_t id) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = std::find(m_pending.begin(), m_pending.end(), id);
    if (it != m_pending.end()) m_pending.erase(it);
}

// ---- life ------------------------------------------------------------------------------------

CKv7Session::CKv7Session(IKv7Platform* platform, CKv7Handle* owner, std::function<int()> reportMask)
    : m_platform(platform),
      m_device(platform->CreateTransport()),
      m_reportMask(std::move(reportMask)),
      m_packets(this),
      m_pendingRawCode(kNoRawCode) {
    m_info.handle = owner;
}

// The read thread uses the locks and members of this object, so the transport is closed here,
// before the members are destroyed.
CKv7Session::~CKv7Session() { CloseTransport(); }

// Saves the previous mark instead of clearing it at the end, so a callback nested inside another
// session's callback gives the outer one its mark back.
CKv7Session::DispatchScope::DispatchScope(const CKv7Session* session) : m_saved(t_dispatching) {
    t_dispatching = session;
}
CKv7Session::DispatchScope::~DispatchScope() { t_dispatching = m_saved; }

bool CKv7Session::OnOwnThread() const { return t_dispatching == this; }

// Taking and releasing m_wakeMutex first lets a thread that already holds it in WaitTurn reach its
// wait before the notification. A waiter that has tested its condition but not yet locked can
// still miss it; the 1 ms limit there bounds the delay.
void CKv7Session::Wake() {
    { std::lock_guard<std::mutex> lock(m_wakeMutex); }
    m_wakeCv.notify_all();
}

// Both forms set m_closing, which ends the waits at their next turn; only a final call sets
// m_closeRequested, which makes IsOpen false and stops OnReadData and OnReport. The flags are set
// before Wake so that a woken thread sees them.
void CKv7Session::EndWaits(bool final) {
    if (final) m_closeRequested.store(true);
    m_closing.store(true);
    Wake();
}

void CKv7Session::SetNotify(std::shared_ptr<IKv7HandleNotify> notify) {
    std::lock_guard<std::mutex> lock(m_notifyMutex);
    m_notify = std::move(notify);
}

std::shared_ptr<IKv7HandleNotify> CKv7Session::Notify() const {
    std::lock_guard<std::mutex> lock(m_notifyMutex);
    return m_notify;
}

bool CKv7Session::IsOpen() const { return m_device->IsOpen() && !m_closeRequested.load(); }

const char* CKv7Session::DevicePath() const { return m_device->IsOpen() ? m_device->OpenPath() : nullptr; }

bool CKv7Session::Find(uint16_t vendorId, uint16_t productId, uint16_t interfaceNumber, int index) {
    if (m_device->IsOpen()) {
        Kv7SetLastErrorCode(Kv70ErrAlreadyOpened);
        return false;
    }
    const char* path = m_device->GetPath(vendorId, productId, interfaceNumber, index);
    if (!path) {
        Kv7SetLastErrorCode(Kv70ErrNoDevice);
        return false;
    }
    std::memset(m_info.path, 0, sizeof(m_info.path));
    std::strncpy(m_info.path, path, sizeof(m_info.path) - 1);
    m_info.vendorId = vendorId;
    m_info.productId = productId;
    m_info.interfaceNumber = interfaceNumber;
    m_info.index = index;
    return true;
}

bool CKv7Session::OpenTransport() {
    Kv7ReadCallbacks callbacks;
    callbacks.user = this;
    callbacks.data = &CKv7Session::ReadDataProc;
    callbacks.lost = &CKv7Session::ReadLostProc;
    m_device->SetReadCallbacks(&callbacks);
    if (!m_device->Open(m_info.vendorId, m_info.productId, m_info.interfaceNumber, m_info.index)) {
        Kv7SetLastErrorCode(Kv70ErrNoDevice);
        return false;
    }
    return true;
}

void CKv7Session::CloseTransport() { m_device->Close(); }

// ---- reading ---------------------------------------------------------------------------------

void CKv7Session::ReadDataProc(const uint8_t* data, int length, void* user) {
    auto* s = static_cast<CKv7Session*>(user);
    DispatchScope mark(s);
    if (length > 0) s->OnReadData(data, static_cast<unsigned>(length));
}

void CKv7Session::ReadLostProc(void* user) {
    auto* s = static_cast<CKv7Session*>(user);
    DispatchScope mark(s);
    s->EndWaits(false);
    if (auto n = s->Notify()) n->OnDeviceLost(&s->m_info);
}

// Cuts a block into reports of 64 bytes; 150 bytes give 64, 64 and 22. The close flag is read
// again for each, since a callback for one report may close the session. When OnRawInput returns
// true the rest of the block is dropped too, not just that report.
void CKv7Session::OnReadData(const uint8_t* data, unsigned length) {
    auto notify = Notify();
    for (unsigned at = 0; at < length; at += kReportLength) {
        if (m_closeRequested.load()) return;
        const int n = static_cast<int>(std::min<unsigned>(kReportLength, length - at));
        if (notify && notify->OnRawInput(&m_info, data + at, n)) return;
        m_packets.OnInputReport(data + at, n);
    }
}

bool CKv7Session::IsWaitedId(uint8_t packetId) { return m_responses.TakePending(packetId); }

void CKv7Session::OnWaitedId(uint8_t packetId) {
    m_responses.AddReceived(packetId);
    Wake();
}

void CKv7Session::OnPacketCode(uint16_t code) {
    bool answered = false;
    {
        std::lock_guard<std::mutex> lock(m_rawMutex);
        if (m_pendingRawCode != kNoRawCode && code == m_pendingRawCode) {
            m_pendingRawCode = kNoRawCode;
            // Ties the answer to the request by its serial, which SendRawReport compares; the code
            // alone could also belong to a later request.
            m_rawAnswered = m_rawSerial;
            answered = true;
        }
    }
    if (answered) Wake();
}

void CKv7Session::OnVersionProbeAnswer(uint16_t, uint16_t value) { m_probeAnswer.store(value); }

void CKv7Session::OnReport(const Kv7Report* report, bool waited) {
    if (m_closeRequested.load()) return;
    int bit;
    switch (report->type) {
        case REPORT_MSG: bit = REPORT_MASK_MSG; break;
        case REPORT_OBJ: bit = REPORT_MASK_OBJ; break;
        case REPORT_OBC:
        case REPORT_DTC:
        case REPORT_IRD:
        case REPORT_ITD:
        case REPORT_PRV: bit = REPORT_MASK_VIEW; break;
        case REPORT_CMD:
        case REPORT_RSP: bit = REPORT_MASK_CMD; break;
        case REPORT_DVC: bit = REPORT_MASK_DVC; break;
        case REPORT_TPT: bit = REPORT_MASK_TPT; break;
        case REPORT_GST: bit = REPORT_MASK_GST; break;
        default: bit = 0; break;  // error responses, status and versions always pass
    }
    // A bit of 0 skips the mask. Otherwise an ITD report, for example, passes only if
    // REPORT_MASK_VIEW (0x04) is set in the owner's current mask, asked anew for each report.
    if (bit && !(m_reportMask() & bit)) return;
    if (auto n = Notify()) n->OnReport(&m_info, report, waited);
}

// ---- sending ---------------------------------------------------------------------------------

bool CKv7Session::WritePacket(const uint8_t* packet, size_t length) {
    return Kv7FramePacket(packet, length,
                          [this](const uint8_t* report) { return m_device->Write(report, kReportLength); });
}

bool CKv7Session::PostCommand(const char* text, size_t length, uint8_t packetId,
                              const std::function<bool()>& stillWanted) {
    if (!IsOpen()) {
        Kv7SetLastErrorCode(Kv70ErrNoDevice);
        return false;
    }
    uint8_t packet[kOutgoingBuffer];
    uint16_t packetLength = 0;
    if (!Kv7BuildTextPacket(text, length, packetId, packet, &packetLength)) {
        Kv7SetLastErrorCode(Kv70ErrUnknown);
        return false;
    }
    bool written;
    {
        std::lock_guard<std::mutex> lock(m_writeMutex);
        // Asked under the lock, so no other sender's packet can go out between the answer and this
        // write.
        written = (stillWanted && !stillWanted()) || WritePacket(packet, packetLength);
    }
    if (!written) {
        Kv7SetLastErrorCode(Kv70ErrSendFail);
        return false;
    }
    return true;
}

bool CKv7Session::SendCommandSync(const char* text, size_t length, uint8_t packetId, uint16_t timeout) {
    if (!IsOpen()) {
        Kv7SetLastErrorCode(Kv70ErrNoDevice);
        return false;
    }
    uint8_t packet[kOutgoingBuffer];
    uint16_t packetLength = 0;
    if (!Kv7BuildTextPacket(text, length, packetId, packet, &packetLength)) {
        Kv7SetLastErrorCode(Kv70ErrUnknown);
        return false;
    }
    // Registered before the write, because the read thread may see the answer before WritePacket
    // returns; registered later, that answer would not count as waited and the call would time
    // out.
    m_responses.AddPending(packetId);
    bool written;
    {
        std::lock_guard<std::mutex> lock(m_writeMutex);
        written = WritePacket(packet, packetLength);
    }
    if (!written) {
        Kv7SetLastErrorCode(Kv70ErrSendFail);
        m_responses.RemovePending(packetId);
        return false;
    }
    if (!WaitForResponse(packetId, timeout)) {
        Kv7SetLastErrorCode(Kv70ErrTimeout);
        return false;
    }
    return true;
}

void CKv7Session::WaitTurn() {
    if (auto n = Notify()) n->OnWait(&m_info);
    std::unique_lock<std::mutex> lock(m_wakeMutex);
    m_wakeCv.wait_for(lock, std::chrono::milliseconds(1));
}

bool CKv7Session::WaitForResponse(uint8_t packetId, uint32_t timeout) {
    Stopwatch watch;
    for (;;) {
        // Looked at before the time and the closing flag, so an answer already recorded wins, even
        // with a timeout of 0.
        if (m_responses.TakeReceived(packetId)) return true;
        if (m_closing.load() || watch.Elapsed() >= timeout) {
            m_responses.RemovePending(packetId);
            return false;
        }
        WaitTurn();
    }
}

bool CKv7Session::SendRawReport(const uint8_t* report, size_t length, bool async, uint16_t timeout) {
    // Exactly one report goes out, whatever length the caller gave.
    uint8_t buffer[kReportLength] = {};
    std::memcpy(buffer, report, std::min<size_t>(length, kReportLength));
    if (async) {
        std::lock_guard<std::mutex> lock(m_writeMutex);
        return m_device->Write(buffer, kReportLength);
    }
    // Bytes 3 and 4 hold the code, low byte first: 0x34, 0x12 give 0x1234. The zero-filled buffer
    // makes them defined for a short report as well.
    const uint16_t code = static_cast<uint16_t>(buffer[3] | (buffer[4] << 8));
    uint64_t serial;
    {
        std::lock_guard<std::mutex> lock(m_rawMutex);
        // There is one slot for a raw answer, so a second synchronous report is refused at once
        // instead of waiting its turn. Asynchronous ones do not use the slot.
        if (m_pendingRawCode != kNoRawCode) {
            Kv7SetLastErrorCode(Kv70ErrDeviceBusy);
            return false;
        }
        m_pendingRawCode = code;
        serial = ++m_rawSerial;
    }
    auto clearPending = [&] {
        std::lock_guard<std::mutex> lock(m_rawMutex);
        // The slot may already hold a newer request: if 7 was answered just before its timeout and
        // 8 moved in, 7 must not clear the code of 8.
        if (m_rawSerial == serial) m_pendingRawCode = kNoRawCode;
    };
    bool written;
    {
        std::lock_guard<std::mutex> lock(m_writeMutex);
        written = m_device->Write(buffer, kReportLength);
    }
    if (!written) {
        clearPending();
        return false;
    }
    Stopwatch watch;
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(m_rawMutex);
            if (m_rawAnswered == serial) return true;
        }
        if (m_closing.load() || watch.Elapsed() >= timeout) {
            clearPending();
            return false;
        }
        WaitTurn();
    }
}

}  // namespace kv7_hid_library
