#include "sim_platform.h"

#include <algorithm>
#include <cstring>

#include "kv7_handle.h"
#include "kv7_text.h"

using namespace kv7_hid_library;

namespace kv7sim {

class SimTransport : public IKv7Transport {
public:
    explicit SimTransport(SimWorld& world) : world_(world) {}
    ~SimTransport() override { Close(); }

    int Count(uint16_t v, uint16_t p, uint16_t i) override {
        return static_cast<int>(world_.Matches(v, p, i).size());
    }
    const char* GetPath(uint16_t v, uint16_t p, uint16_t i, int index) override {
        auto m = world_.Matches(v, p, i);
        if (index < 0 || index >= static_cast<int>(m.size())) return nullptr;
        lookedUp_ = m[index].path;
        return lookedUp_.c_str();
    }
    bool Open(uint16_t v, uint16_t p, uint16_t i, int index) override {
        auto m = world_.Matches(v, p, i);
        if (index < 0 || index >= static_cast<int>(m.size())) return false;
        device_ = m[index].device;
        path_ = m[index].path;
        stop_ = false;
        lost_ = false;
        open_ = true;
        world_.Attach(this);
        reader_ = std::thread([this] { ReadLoop(); });
        return true;
    }
    bool IsOpen() override { return open_; }
    void SetReadCallbacks(const Kv7ReadCallbacks* c) override { callbacks_ = c ? *c : Kv7ReadCallbacks{}; }
    bool Write(const uint8_t* report, int length) override {
        SimDevice* device = device_.load();
        if (!open_ || !device) return false;
        if (world_.failWrites_.load() > 0 && world_.failWrites_.fetch_sub(1) > 0) {
            Kv7SetLastErrorCode(Kv70ErrorSendFail);
            return false;
        }
        std::lock_guard<std::mutex> lock(writeMutex_);
        device->OnOutputReport(report, length);
        return true;
    }
    bool GetFeature(uint8_t*, int) override { return false; }
    bool SetFeature(const uint8_t*, int) override { return false; }
    void Close() override {
        if (!open_) return;
        world_.Detach(this);
        {
            std::lock_guard<std::mutex> lock(queueMutex_);
            stop_ = true;
        }
        queueCv_.notify_all();
        if (reader_.joinable()) {
            if (reader_.get_id() == std::this_thread::get_id()) return;  // the owner joins later
            reader_.join();
        }
        open_ = false;
        device_ = nullptr;
    }
    const char* OpenPath() override { return open_ ? path_.c_str() : nullptr; }

    SimDevice* Device() const { return device_.load(); }
    void Push(const uint8_t* report, int length) {
        {
            std::lock_guard<std::mutex> lock(queueMutex_);
            queue_.emplace_back(report, report + length);
        }
        queueCv_.notify_all();
    }
    void Lose() {
        {
            std::lock_guard<std::mutex> lock(queueMutex_);
            lost_ = true;
        }
        queueCv_.notify_all();
    }

private:
    void ReadLoop() {
        for (;;) {
            Bytes batch;
            bool lost = false;
            {
                std::unique_lock<std::mutex> lock(queueMutex_);
                queueCv_.wait(lock, [&] { return stop_ || lost_ || !queue_.empty(); });
                if (stop_) return;
                // Up to ten reports per read, as the driver gives them.
                for (int i = 0; i < 10 && !queue_.empty(); ++i) {
                    batch.insert(batch.end(), queue_.front().begin(), queue_.front().end());
                    queue_.pop_front();
                }
                lost = lost_ && batch.empty();
            }
            if (lost) {
                if (callbacks_.lost) callbacks_.lost(callbacks_.user);
                return;
            }
            if (callbacks_.data)
                callbacks_.data(batch.data(), static_cast<int>(batch.size()), callbacks_.user);
        }
    }

    SimWorld& world_;
    std::atomic<SimDevice*> device_{nullptr};
    std::string lookedUp_, path_;
    std::atomic<bool> open_{false};
    Kv7ReadCallbacks callbacks_;
    std::thread reader_;
    std::mutex queueMutex_, writeMutex_;
    std::condition_variable queueCv_;
    std::deque<Bytes> queue_;
    bool stop_ = false;
    bool lost_ = false;
};

class SimSharedMemory : public IKv7SharedMemory {
public:
    explicit SimSharedMemory(SimWorld& world) : world_(world) {}
    ~SimSharedMemory() override { Close(); }
    bool Create(const char*, const char* mappingName, uint32_t size, bool* created) override {
        std::lock_guard<std::mutex> lock(world_.mutex_);
        auto& slot = world_.named_[mappingName];
        if (created) *created = !slot;
        if (!slot) {
            slot = std::make_shared<SimWorld::Named>();
            slot->data.assign(size, 0);
        }
        slot->refs += 1;
        name_ = mappingName;
        named_ = slot;
        return true;
    }
    bool Lock() override {
        if (!named_) return false;
        named_->lock.lock();
        return true;
    }
    void Unlock() override {
        if (named_) named_->lock.unlock();
    }
    void* GetData() override { return named_ ? named_->data.data() : nullptr; }
    void Close() override {
        if (!named_) return;
        std::lock_guard<std::mutex> lock(world_.mutex_);
        if (--named_->refs == 0) world_.named_.erase(name_);
        named_.reset();
    }

private:
    SimWorld& world_;
    std::string name_;
    std::shared_ptr<SimWorld::Named> named_;
};

SimWorld::SimWorld() = default;
SimWorld::~SimWorld() = default;

void SimWorld::Plug(SimDevice* device, const std::string& path, uint16_t v, uint16_t p, uint16_t i) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        devices_.push_back({device, path, v, p, i});
    }
    device->SetSink([this, device](const uint8_t* report, int length) { Deliver(device, report, length); });
}

void SimWorld::Unplug(SimDevice* device) {
    std::vector<SimTransport*> lost;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        devices_.erase(std::remove_if(devices_.begin(), devices_.end(),
                                      [&](const Plugged& d) { return d.device == device; }),
                       devices_.end());
        for (SimTransport* t : open_) {
            if (t->Device() == device) lost.push_back(t);
        }
        for (SimTransport* t : lost) t->Lose();
    }
}

void SimWorld::SetAlive(uint32_t pid, bool alive) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (alive)
        alive_.insert(pid);
    else
        alive_.erase(pid);
}

void SimWorld::SetDownloading(bool on) {
    std::shared_ptr<Named> flag;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto& slot = named_[kDownloadMapping];
        if (!slot) {
            slot = std::make_shared<Named>();
            slot->data.assign(4, 0);
            slot->refs = 1;  // the firmware tool keeps it open
        }
        flag = slot;
    }
    std::lock_guard<std::mutex> lock(flag->lock);
    uint32_t v = on ? 1 : 0;
    std::memcpy(flag->data.data(), &v, 4);
}

std::vector<uint8_t> SimWorld::Memory(const std::string& mappingName) {
    std::shared_ptr<Named> n;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = named_.find(mappingName);
        if (it == named_.end()) return {};
        n = it->second;
    }
    std::lock_guard<std::mutex> lock(n->lock);
    return n->data;
}

std::vector<SimWorld::Plugged> SimWorld::Matches(uint16_t v, uint16_t p, uint16_t i) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<Plugged> m;
    for (const Plugged& d : devices_) {
        if (d.vendorId == v && d.productId == p && d.interfaceNumber == i) m.push_back(d);
    }
    return m;
}

void SimWorld::Attach(SimTransport* t) {
    std::lock_guard<std::mutex> lock(mutex_);
    open_.insert(t);
}

void SimWorld::Detach(SimTransport* t) {
    std::lock_guard<std::mutex> lock(mutex_);
    open_.erase(t);
}

void SimWorld::Deliver(SimDevice* from, const uint8_t* report, int length) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (SimTransport* t : open_) {
        if (t->Device() == from) t->Push(report, length);
    }
}

std::unique_ptr<IKv7Transport> SimPlatform::CreateTransport() {
    return std::make_unique<SimTransport>(world_);
}

std::unique_ptr<IKv7SharedMemory> SimPlatform::CreateSharedMemory(int) {
    return std::make_unique<SimSharedMemory>(world_);
}

bool SimPlatform::SnapshotProcesses(std::vector<uint32_t>* pids) {
    std::lock_guard<std::mutex> lock(world_.mutex_);
    pids->assign(world_.alive_.begin(), world_.alive_.end());
    return true;
}

bool SimPlatform::ForegroundProcess(uint32_t* pid) {
    *pid = world_.foreground_.load();
    return *pid != 0;
}

}  // namespace kv7sim
