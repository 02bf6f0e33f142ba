#pragma once
// In-process system for the handle engine (test equipment): a bus of simulated devices, named
// shared memory as a registry of buffers with locks, a process list and a foreground process.
// Several platform objects over one world stand for several processes sharing a device.

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "kv7_platform.h"
#include "sim_device.h"

namespace kv7sim {

class SimTransport;

class SimWorld {
public:
    SimWorld();
    ~SimWorld();

    void Plug(SimDevice* device, const std::string& path, uint16_t vendorId, uint16_t productId,
              uint16_t interfaceNumber);
    // Open transports of the device see it lost on their read threads.
    void Unplug(SimDevice* device);

    void SetAlive(uint32_t pid, bool alive);
    void SetForeground(uint32_t pid) { foreground_ = pid; }
    // The next `count` writes of any transport fail.
    void FailWrites(int count) { failWrites_ = count; }
    // Raises or clears the firmware tool's download flag.
    void SetDownloading(bool on);
    // The named memory as it stands (null when nobody holds it open).
    std::vector<uint8_t> Memory(const std::string& mappingName);
    // Runs `edit` on the named memory under its lock; false when nobody holds it open.
    template <class F>
    bool EditMemory(const std::string& mappingName, F&& edit) {
        std::shared_ptr<Named> n;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            auto it = named_.find(mappingName);
            if (it == named_.end()) return false;
            n = it->second;
        }
        std::lock_guard<std::mutex> lock(n->lock);
        edit(n->data.data());
        return true;
    }
    int OpenTransports() {
        std::lock_guard<std::mutex> lock(mutex_);
        return static_cast<int>(open_.size());
    }

    struct Plugged {
        SimDevice* device;
        std::string path;
        uint16_t vendorId, productId, interfaceNumber;
    };

    struct Named {
        std::mutex lock;
        std::vector<uint8_t> data;
        int refs = 0;
    };

private:
    friend class SimTransport;
    friend class SimSharedMemory;
    friend class SimPlatform;

    std::vector<Plugged> Matches(uint16_t vendorId, uint16_t productId, uint16_t interfaceNumber);
    void Attach(SimTransport* t);
    void Detach(SimTransport* t);
    void Deliver(SimDevice* from, const uint8_t* report, int length);

    std::mutex mutex_;
    std::vector<Plugged> devices_;
    std::set<SimTransport*> open_;
    std::map<std::string, std::shared_ptr<Named>> named_;
    std::set<uint32_t> alive_;
    std::atomic<uint32_t> foreground_{0};
    std::atomic<int> failWrites_{0};
};

class SimPlatform : public kv7_hid_library::IKv7Platform {
public:
    SimPlatform(SimWorld& world, uint32_t pid, bool manualTimer)
        : world_(world), pid_(pid), manualTimer_(manualTimer) {
        world_.SetAlive(pid, true);
    }
    std::unique_ptr<kv7_hid_library::IKv7Transport> CreateTransport() override;
    std::unique_ptr<kv7_hid_library::IKv7SharedMemory> CreateSharedMemory(int lockHolderOffset) override;
    uint32_t CurrentProcessId() override { return pid_; }
    bool SnapshotProcesses(std::vector<uint32_t>* pids) override;
    bool ForegroundProcess(uint32_t* pid) override;
    bool RunTimerThread() override { return !manualTimer_; }

private:
    SimWorld& world_;
    uint32_t pid_;
    bool manualTimer_;
};

}  // namespace kv7sim
