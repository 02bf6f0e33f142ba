#include "kv7_handle.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace kv7_hid_library {
namespace {

std::atomic<int> g_lastError{0};
std::atomic<int> g_liveHandles{0};

// The handle whose read or timer thread is running the current callback, if any.
thread_local const CKv7Handle* t_dispatching = nullptr;

struct DispatchMark {
    const CKv7Handle* saved;
    explicit DispatchMark(const CKv7Handle* h) : saved(t_dispatching) { t_dispatching = h; }
    ~DispatchMark() { t_dispatching = saved; }
};

struct Stopwatch {
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    uint32_t Elapsed() const {
        return static_cast<uint32_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
                .count());
    }
};

constexpr uint16_t kNoRawCode = 0xFFFF;

struct PreferredModel {
    uint16_t vendorId, productId, interfaceNumber;
};
constexpr PreferredModel kPreferredModels[] = {
    {0xFFFF, 0x0000, 1}, {0x2200, 0x3000, 1}, {0x2200, 0x3100, 1}, {0x2200, 0x3200, 1},
    {0x2200, 0x3500, 1}, {0x2200, 0x3900, 1}, {0x2200, 0xFF02, 0},
};

}  // namespace

void Kv7SetLastErrorCode(int code) { g_lastError.store(code, std::memory_order_relaxed); }
int Kv7LastErrorCode() { return g_lastError.load(std::memory_order_relaxed); }

// ---- response ids ----------------------------------------------------------------------------

void CResponseIdQueue::AddPending(uint8_t id) {
    std::lock_guard<std::mutex> lock(mutex_);
    pending_.push_back(id);
}

void CResponseIdQueue::AddReceived(uint8_t id) {
    std::lock_guard<std::mutex> lock(mutex_);
    received_.push_back(id);
}

bool CResponseIdQueue::TakePending(uint8_t id) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = std::find(pending_.begin(), pending_.end(), id);
    if (it == pending_.end()) return false;
    pending_.erase(it);
    return std::find(received_.begin(), received_.end(), id) == received_.end();
}

bool CResponseIdQueue::TakeReceived(uint8_t id) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = std::find(received_.begin(), received_.end(), id);
    if (it == received_.end()) return false;
    received_.erase(it);
    return true;
}

void CResponseIdQueue::RemovePending(uint8_t id) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = std::find(pending_.begin(), pending_.end(), id);
    if (it != pending_.end()) pending_.erase(it);
}

// ---- life ------------------------------------------------------------------------------------

CKv7Handle::CKv7Handle(IKv7Platform* platform)
    : platform_(platform), device_(platform->CreateTransport()), packets_(this), timer_(platform) {
    info_.handle = this;
}

void CKv7Handle::OpenDownloadCheck() {
    if (download_) return;
    // The firmware tool's flag: the library only reads it, and clears it when it made it.
    download_ = platform_->CreateSharedMemory(-1);
    bool created = false;
    if (download_ && download_->Create(kDownloadSemaphore, kDownloadMapping, 4, &created)) {
        if (created && download_->Lock()) {
            std::memset(download_->GetData(), 0, 4);
            download_->Unlock();
        }
    } else {
        download_.reset();
    }
}

CKv7Handle::~CKv7Handle() {
    Close();
    if (download_) download_->Close();
}

CKv7Handle::LiveToken::LiveToken() { g_liveHandles.fetch_add(1); }
CKv7Handle::LiveToken::~LiveToken() { g_liveHandles.fetch_sub(1); }
int CKv7Handle::LiveHandles() { return g_liveHandles.load(); }

bool CKv7Handle::OnOwnThread() const { return t_dispatching == this; }

void CKv7Handle::Wake() {
    { std::lock_guard<std::mutex> lock(wakeMutex_); }
    wakeCv_.notify_all();
}

void CKv7Handle::BeginClose() {
    closeRequested_.store(true);
    closing_.store(true);
    Wake();
}

void CKv7Handle::Close() {
    BeginClose();
    if (closed_.exchange(true)) return;
    StopTimer();
    timer_.Stop();
    device_->Close();
    ReleaseSyncObject();
}

// The handle's own threads cannot wait for themselves: a short-lived helper finishes the close
// once the callback has returned. Without a thread to be had the handle is left open rather than
// deleted under a running callback.
template <class F>
static void RunOnHelper(F&& f) {
    try {
        std::thread(std::forward<F>(f)).detach();
    } catch (...) {}
}

void CKv7Handle::FinishClose(CKv7Handle* h) {
    unsigned before = h->lifeState_.fetch_or(1, std::memory_order_acq_rel);
    if ((before >> 1) == 0 && !(before & 1)) delete h;  // Close runs in the destructor
}

void CKv7Handle::LeaveCall() {
    unsigned before = lifeState_.fetch_sub(2, std::memory_order_acq_rel);
    if (before != 3) return;  // calls still in flight, or no close asked for
    if (OnOwnThread()) {
        CKv7Handle* self = this;
        RunOnHelper([self] { delete self; });
    } else {
        delete this;
    }
}

void CKv7Handle::Destroy(CKv7Handle* h) {
    if (!h) return;
    h->BeginClose();
    if (h->OnOwnThread()) {
        // Called from a report, loss or download callback on the handle's own thread: that
        // thread cannot wait for itself, so a helper finishes once the callback has returned.
        RunOnHelper([h] { FinishClose(h); });
        return;
    }
    FinishClose(h);
}

bool CKv7Handle::IsOpen() const { return device_->IsOpen() && !closeRequested_.load(); }

void CKv7Handle::SetNotify(std::shared_ptr<IKv7HandleNotify> notify) {
    std::lock_guard<std::mutex> lock(notifyMutex_);
    notify_ = std::move(notify);
}

std::shared_ptr<CKv7Handle::IKv7HandleNotify> CKv7Handle::Notify() const {
    std::lock_guard<std::mutex> lock(notifyMutex_);
    return notify_;
}

const char* CKv7Handle::DevicePath() const { return device_->IsOpen() ? device_->OpenPath() : nullptr; }

bool CKv7Handle::Open(uint16_t vendorId, uint16_t productId, uint16_t interfaceNumber, int index) {
    if (device_->IsOpen()) {
        Kv7SetLastErrorCode(Kv70ErrorAlreadyOpened);
        return false;
    }
    const char* path = device_->GetPath(vendorId, productId, interfaceNumber, index);
    if (!path) {
        Kv7SetLastErrorCode(Kv70ErrorNoDevice);
        return false;
    }
    std::memset(info_.path, 0, sizeof(info_.path));
    std::strncpy(info_.path, path, sizeof(info_.path) - 1);
    info_.vendorId = vendorId;
    info_.productId = productId;
    info_.interfaceNumber = interfaceNumber;
    info_.index = index;
    info_.handle = this;
    // Opened only once a device was found: without one the open leaves nothing behind.
    OpenDownloadCheck();

    if (!CreateSyncObject()) {
        closing_.store(true);
        StopTimer();
        timer_.Stop();
        device_->Close();
        ReleaseSyncObject();
        return false;
    }
    Kv7ReadCallbacks callbacks;
    callbacks.user = this;
    callbacks.data = &CKv7Handle::ReadDataProc;
    callbacks.lost = &CKv7Handle::ReadLostProc;
    device_->SetReadCallbacks(&callbacks);
    if (!device_->Open(vendorId, productId, interfaceNumber, index)) {
        ReleaseSyncObject();
        Kv7SetLastErrorCode(Kv70ErrorNoDevice);
        return false;
    }
    downloading_.store(false);
    int expiration;
    {
        std::lock_guard<std::recursive_mutex> lock(modeMutex_);
        expiration = expiration_;
    }
    StartInstantModeTimer(expiration);
    if (platform_->RunTimerThread()) timer_.Start(this, 100);
    Kv7SetLastErrorCode(Kv70ErrorNone);
    return true;
}

// ---- reading ---------------------------------------------------------------------------------

void CKv7Handle::ReadDataProc(const uint8_t* data, int length, void* user) {
    auto* h = static_cast<CKv7Handle*>(user);
    DispatchMark mark(h);
    if (length > 0) h->OnReadData(data, static_cast<unsigned>(length));
}

void CKv7Handle::ReadLostProc(void* user) {
    auto* h = static_cast<CKv7Handle*>(user);
    DispatchMark mark(h);
    h->closing_.store(true);
    h->Wake();
    if (auto n = h->Notify()) n->OnDeviceLost(&h->info_);
}

void CKv7Handle::OnReadData(const uint8_t* data, unsigned length) {
    auto notify = Notify();
    for (unsigned at = 0; at < length; at += kReportLength) {
        if (closeRequested_.load()) return;
        const int n = static_cast<int>(std::min<unsigned>(kReportLength, length - at));
        if (notify && notify->OnRawInput(&info_, data + at, n)) return;
        packets_.OnInputReport(data + at, n);
    }
}

bool CKv7Handle::IsWaitedId(uint8_t packetId) { return responses_.TakePending(packetId); }

void CKv7Handle::OnWaitedId(uint8_t packetId) {
    responses_.AddReceived(packetId);
    Wake();
}

void CKv7Handle::OnPacketCode(uint16_t code) {
    bool answered = false;
    {
        std::lock_guard<std::mutex> lock(rawMutex_);
        if (pendingRawCode_ != kNoRawCode && code == pendingRawCode_) {
            pendingRawCode_ = kNoRawCode;
            rawAnswered_ = rawSerial_;
            answered = true;
        }
    }
    if (answered) Wake();
}

void CKv7Handle::OnVersionProbeAnswer(uint16_t, uint16_t value) { probeAnswer_.store(value); }

void CKv7Handle::OnReport(const Kv7Report* report, bool waited) {
    if (closeRequested_.load()) return;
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
    if (bit && !(ReportMask() & bit)) return;
    if (auto n = Notify()) n->OnReport(&info_, report, waited);
}

// ---- sending ---------------------------------------------------------------------------------

bool CKv7Handle::WritePacket(const uint8_t* packet, size_t length) {
    return Kv7FramePacket(packet, length,
                          [this](const uint8_t* report) { return device_->Write(report, kReportLength); });
}

bool CKv7Handle::DownloadGate() {
    auto downloadingNow = [this] {
        if (!download_ || !download_->Lock()) {
            // The firmware tool holds its lock too long (or died holding it): read the word as
            // it stands; a single aligned word cannot tear.
            if (!download_) return false;
            return std::atomic_ref<uint32_t>(*static_cast<uint32_t*>(download_->GetData())).load() != 0;
        }
        const bool on = *static_cast<const uint32_t*>(download_->GetData()) != 0;
        download_->Unlock();
        return on;
    };
    if (!downloading_.load() && downloadingNow()) {
        if (!downloading_.exchange(true)) {
            Kv7SetLastErrorCode(Kv70ErrorFirmwareDownload);
            if (auto n = Notify(); n && !closeRequested_.load()) n->OnFirmwareDownload(&info_, true);
        }
    }
    if (downloading_.load() && !downloadingNow()) {
        if (downloading_.exchange(false)) {
            bool resend;
            int mask, expiration, gesture;
            {
                std::lock_guard<std::recursive_mutex> lock(modeMutex_);
                resend = instantModeSet_;
                mask = reportMask_;
                expiration = expiration_;
                gesture = gestureMask_;
            }
            if (resend) SetInstantMode(mask, expiration, gesture);
            if (auto n = Notify(); n && !closeRequested_.load()) n->OnFirmwareDownload(&info_, false);
        }
    }
    if (downloading_.load()) {
        Kv7SetLastErrorCode(Kv70ErrorFirmwareDownload);
        return false;
    }
    return true;
}

int CKv7Handle::SendCommand(const char* text, bool async, uint16_t timeout) {
    Kv7InstantModeRequest request;
    if (!Kv7ParseInstantModeText(text, &request) || request.query) return SendText(text, async, timeout);
    int result = SetInstantMode(request.mask, request.expiration, request.gestureMask);
    if (result > 0) return result;
    return SendText(text, async, timeout);
}

int CKv7Handle::SendText(const char* text, bool async, uint16_t timeout) {
    if (!IsOpen()) {
        Kv7SetLastErrorCode(Kv70ErrorNoDevice);
        return async ? -1 : 0;
    }
    if (!DownloadGate()) return async ? -1 : 0;
    Kv7SetLastErrorCode(Kv70ErrorNone);
    const uint8_t id = NextPacketId();
    const size_t length = std::strlen(text);
    if (async) return PostCommand(text, length, id) ? id : -1;
    return SendCommandSync(text, length, id, timeout) ? 1 : 0;
}

bool CKv7Handle::PostCommand(const char* text, size_t length, uint8_t packetId) {
    if (!IsOpen()) {
        Kv7SetLastErrorCode(Kv70ErrorNoDevice);
        return false;
    }
    uint8_t packet[kOutgoingBuffer];
    uint16_t packetLength = 0;
    if (!Kv7BuildTextPacket(text, length, packetId, packet, &packetLength)) {
        Kv7SetLastErrorCode(Kv70ErrorUnknown);
        return false;
    }
    bool written;
    {
        std::lock_guard<std::mutex> lock(sendMutex_);
        written = WritePacket(packet, packetLength);
    }
    if (!written) {
        Kv7SetLastErrorCode(Kv70ErrorSendFail);
        return false;
    }
    return true;
}

bool CKv7Handle::SendCommandSync(const char* text, size_t length, uint8_t packetId, uint16_t timeout) {
    if (!IsOpen()) {
        Kv7SetLastErrorCode(Kv70ErrorNoDevice);
        return false;
    }
    uint8_t packet[kOutgoingBuffer];
    uint16_t packetLength = 0;
    if (!Kv7BuildTextPacket(text, length, packetId, packet, &packetLength)) {
        Kv7SetLastErrorCode(Kv70ErrorUnknown);
        return false;
    }
    responses_.AddPending(packetId);
    bool written;
    {
        std::lock_guard<std::mutex> lock(sendMutex_);
        written = WritePacket(packet, packetLength);
    }
    if (!written) {
        Kv7SetLastErrorCode(Kv70ErrorSendFail);
        responses_.RemovePending(packetId);
        return false;
    }
    if (!WaitForResponse(packetId, timeout)) {
        Kv7SetLastErrorCode(Kv70ErrorTimeout);
        return false;
    }
    return true;
}

bool CKv7Handle::WaitTurn() {
    if (auto n = Notify()) n->OnWait(&info_);
    std::unique_lock<std::mutex> lock(wakeMutex_);
    wakeCv_.wait_for(lock, std::chrono::milliseconds(1));
    return true;
}

bool CKv7Handle::WaitForResponse(uint8_t packetId, uint32_t timeout) {
    Stopwatch watch;
    for (;;) {
        if (responses_.TakeReceived(packetId)) return true;
        if (closing_.load()) {
            responses_.RemovePending(packetId);
            return false;
        }
        if (watch.Elapsed() >= timeout) {
            responses_.RemovePending(packetId);
            return false;
        }
        WaitTurn();
    }
}

bool CKv7Handle::SendRawReport(const uint8_t* report, size_t length, bool async, uint16_t timeout) {
    if (!IsOpen()) {
        Kv7SetLastErrorCode(Kv70ErrorNoDevice);
        return false;
    }
    if (!DownloadGate()) return false;
    Kv7SetLastErrorCode(Kv70ErrorNone);
    // Exactly one report goes out, whatever length the caller gave.
    uint8_t buffer[kReportLength] = {};
    std::memcpy(buffer, report, std::min<size_t>(length, kReportLength));
    if (async) {
        std::lock_guard<std::mutex> lock(sendMutex_);
        return device_->Write(buffer, kReportLength);
    }
    const uint16_t code = static_cast<uint16_t>(buffer[3] | (buffer[4] << 8));
    uint64_t serial;
    {
        std::lock_guard<std::mutex> lock(rawMutex_);
        if (pendingRawCode_ != kNoRawCode) {
            Kv7SetLastErrorCode(Kv70ErrorDeviceBusy);
            return false;
        }
        pendingRawCode_ = code;
        serial = ++rawSerial_;
    }
    auto clearPending = [&] {
        std::lock_guard<std::mutex> lock(rawMutex_);
        if (rawSerial_ == serial) pendingRawCode_ = kNoRawCode;
    };
    bool written;
    {
        std::lock_guard<std::mutex> lock(sendMutex_);
        written = device_->Write(buffer, kReportLength);
    }
    if (!written) {
        clearPending();
        return false;
    }
    Stopwatch watch;
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(rawMutex_);
            if (rawAnswered_ == serial) return true;
        }
        if (closing_.load()) {
            clearPending();
            return false;
        }
        if (watch.Elapsed() >= timeout) {
            clearPending();
            return false;
        }
        WaitTurn();
    }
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
    probeAnswer_.store(0);
    const bool probed = SendVersionProbe(partBits, timeout);
    const int answer = probed ? probeAnswer_.load() : 0;
    if (probeAnswer) *probeAnswer = answer;
    if (!probed) return false;
    if (answer == 1 || answer == 3) return SendVersionRequestEx(partBits, async, timeout);
    return SendVersionRequest(partBits, async, timeout);
}

// ---- client table ----------------------------------------------------------------------------

template <class F>
bool CKv7Handle::WithTable(F&& f) {
    if (!table_ || !table_->Lock()) return false;
    f(*static_cast<Kv7SharedClientTable*>(table_->GetData()));
    table_->Unlock();
    return true;
}

bool CKv7Handle::IsFirstDevice(IKv7Platform* platform, uint16_t vendorId, uint16_t productId,
                               uint16_t interfaceNumber) {
    auto probe = platform->CreateTransport();
    for (const PreferredModel& m : kPreferredModels) {
        if (probe->Count(m.vendorId, m.productId, m.interfaceNumber) > 0) {
            return vendorId == m.vendorId && productId == m.productId && interfaceNumber == m.interfaceNumber;
        }
    }
    return false;
}

bool CKv7Handle::CreateSyncObject() {
    const int mask = ReportMask();  // the mode lock comes before the client lock, never after
    std::lock_guard<std::mutex> lock(clientMutex_);
    client_.slot = -1;
    client_.processId = platform_->CurrentProcessId();
    client_.reportMask = static_cast<uint16_t>(mask & 0x3FF);
    const bool preferred = IsFirstDevice(platform_, info_.vendorId, info_.productId, info_.interfaceNumber);
    const Kv7TableNames names = Kv7ClientTableNames(preferred, info_.path);
    table_ = platform_->CreateSharedMemory(kTableLockHolderOffset);
    bool created = false;
    if (!table_ || !table_->Create(names.semaphore.c_str(), names.mapping.c_str(),
                                   sizeof(Kv7SharedClientTable), &created)) {
        table_.reset();
        Kv7SetLastErrorCode(Kv70ErrorUnknown);
        return false;
    }
    int rc = 0;
    if (!WithTable([&](Kv7SharedClientTable& t) { rc = Kv7TableRegister(t, client_); }))
        rc = Kv70ErrorUnknown;
    if (rc != 0) {
        table_->Close();
        table_.reset();
        Kv7SetLastErrorCode(rc);
        return false;
    }
    registered_.store(true);
    return client_.slot >= 0;
}

void CKv7Handle::ReleaseSyncObject() {
    std::lock_guard<std::mutex> lock(clientMutex_);
    if (!registered_.load()) return;
    WithTable([&](Kv7SharedClientTable& t) { Kv7TableUnregister(t, client_); });
    if (table_) table_->Close();
    table_.reset();
    client_.slot = -1;
    registered_.store(false);
}

Kv7MergeResult CKv7Handle::MergeClientMasks(int gestureMask) {
    std::lock_guard<std::mutex> lock(clientMutex_);
    Kv7MergeResult r;
    r.combinedMask = client_.reportMask;
    r.gestureMaskToSend = client_.gestureMask != -1 ? client_.gestureMask : 0;
    WithTable([&](Kv7SharedClientTable& t) { r = Kv7TableMerge(t, client_, gestureMask); });
    return r;
}

bool CKv7Handle::IsActiveClient() {
    std::lock_guard<std::mutex> lock(clientMutex_);
    bool active = false;
    WithTable([&](Kv7SharedClientTable& t) { active = Kv7TableIsActive(t, client_); });
    return active;
}

void CKv7Handle::UseTopMostApplication(bool use) {
    std::lock_guard<std::mutex> lock(clientMutex_);
    client_.topMost = use;
    WithTable([&](Kv7SharedClientTable& t) { Kv7TableSetTopMost(t, client_, use); });
}

uint8_t CKv7Handle::NextPacketId() {
    std::lock_guard<std::mutex> lock(clientMutex_);
    uint8_t id = 0;
    if (!WithTable([&](Kv7SharedClientTable& t) { id = Kv7TableNextPacketId(t); })) {
        localPacketId_ = static_cast<uint8_t>(localPacketId_ == 255 ? 1 : localPacketId_ + 1);
        id = localPacketId_;
    }
    return id;
}

void CKv7Handle::RemoveDeadClients() {
    uint32_t serial = 0;
    {
        std::lock_guard<std::mutex> lock(clientMutex_);
        if (!WithTable([&](Kv7SharedClientTable& t) { serial = t.registrationSerial; })) return;
    }
    std::vector<uint32_t> alive;
    if (!platform_->SnapshotProcesses(&alive)) return;
    std::lock_guard<std::mutex> lock(clientMutex_);
    WithTable([&](Kv7SharedClientTable& t) { Kv7TableSweep(t, serial, alive); });
}

bool CKv7Handle::CheckForeground(bool* changed) {
    if (changed) *changed = false;
    uint32_t pid = 0;
    if (!platform_->ForegroundProcess(&pid)) return false;
    std::lock_guard<std::mutex> lock(clientMutex_);
    bool found = false;
    WithTable([&](Kv7SharedClientTable& t) { found = Kv7TableFollowForeground(t, pid, changed); });
    return found;
}

// ---- instant mode ----------------------------------------------------------------------------

int CKv7Handle::ReportMask() const {
    std::lock_guard<std::recursive_mutex> lock(modeMutex_);
    return reportMask_;
}
int CKv7Handle::Expiration() const {
    std::lock_guard<std::recursive_mutex> lock(modeMutex_);
    return expiration_;
}
int CKv7Handle::GestureMask() const {
    std::lock_guard<std::recursive_mutex> lock(modeMutex_);
    return gestureMask_;
}
int CKv7Handle::RefreshCount() const {
    std::lock_guard<std::recursive_mutex> lock(modeMutex_);
    return refreshCount_;
}
int CKv7Handle::Slot() const {
    std::lock_guard<std::mutex> lock(clientMutex_);
    return client_.slot;
}
bool CKv7Handle::TimerRunning() const { return timerRunning_.load(); }

void CKv7Handle::StopTimer() {
    // The thread keeps running until the close and only idles meanwhile: stopping it here could
    // wait for a tick that waits for the mode lock.
    timerRunning_.store(false);
}

void CKv7Handle::StartInstantModeTimer(int expiration) {
    {
        std::lock_guard<std::recursive_mutex> lock(modeMutex_);
        refreshCount_ = Kv7RefreshCount(expiration);
        tickCounter_ = 0;
    }
    timerRunning_.store(true);
}

int CKv7Handle::SetInstantMode(int mask, int expiration, int gestureMask) {
    std::lock_guard<std::recursive_mutex> lock(modeMutex_);
    if (!IsOpen() || Slot() < 0) {
        reportMask_ = mask;
        expiration_ = expiration;
        instantModeSet_ = true;
        Kv7SetLastErrorCode(Kv70ErrorNoDevice);
        return 0;
    }
    reportMask_ = mask;
    {
        std::lock_guard<std::mutex> clientLock(clientMutex_);
        client_.reportMask = static_cast<uint16_t>(mask & 0x3FF);
    }
    if (expiration == 0) {
        StopTimer();
        expiration_ = 0;
        return 1;
    }
    const bool active = IsActiveClient();
    {
        std::lock_guard<std::mutex> clientLock(clientMutex_);
        if (active) client_.gestureChange = true;
        client_.gestureMask = gestureMask;
    }
    instantModeSet_ = true;
    gestureMask_ = gestureMask;
    const Kv7MergeResult merged = MergeClientMasks(gestureMask);
    if (expiration != expiration_ || !timerRunning_.load()) StartInstantModeTimer(expiration);  // restart
    expiration_ = expiration;
    const std::string text =
        Kv7BuildInstantModeText(merged.combinedMask, expiration, merged.gestureMaskToSend);
    return SendText(text.c_str(), true, 1000);
}

void CKv7Handle::OnTimer() {
    DispatchMark mark(this);
    if (closeRequested_.load() || !timerRunning_.load()) return;
    int tick, refresh, mask;
    {
        std::lock_guard<std::recursive_mutex> lock(modeMutex_);
        tick = ++tickCounter_;
        refresh = refreshCount_;
        mask = reportMask_;
    }
    if (tick % 10 == 0) {
        RemoveDeadClients();
        if (mask != 0) {
            bool changed = false;
            if (CheckForeground(&changed) && changed) {
                std::lock_guard<std::recursive_mutex> lock(modeMutex_);
                if (instantModeSet_) SetInstantMode(reportMask_, expiration_, gestureMask_);
            }
        }
        DownloadGate();
    }
    if (closeRequested_.load()) return;
    if (tick >= refresh) {
        {
            std::lock_guard<std::recursive_mutex> lock(modeMutex_);
            tickCounter_ = 0;
        }
        if (IsActiveClient()) {
            std::lock_guard<std::recursive_mutex> lock(modeMutex_);
            if (instantModeSet_) SetInstantMode(reportMask_, expiration_, gestureMask_);
        }
    }
}

}  // namespace kv7_hid_library
