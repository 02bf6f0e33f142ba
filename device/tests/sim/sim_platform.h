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
    bool IsPlugged(SimDevice* device);

    void SetAlive(uint32_t pid, bool alive);
    void SetForeground(uint32_t pid) { m_foreground = pid; }
    // The next `count` writes of any transport fail.
    void FailWrites(int count) { m_failWrites = count; }
    // While held, every write waits inside the transport (a device slow to take its reports).
    void HoldWrites(bool hold) {
        {
            std::lock_guard<std::mutex> lock(m_holdMutex);
            m_holdWrites = hold;
        }
        m_holdCv.notify_all();
    }
    int HeldWriters() {
        std::lock_guard<std::mutex> lock(m_holdMutex);
        return m_heldWriters;
    }
    // Raises or clears the firmware tool's download flag.
    void SetDownloading(bool on);
    // The named memory as it stands (null when nobody holds it open).
    std::vector<uint8_t> Memory(const std::string& mappingName);
    // Runs `edit` on the named memory under its lock; false when nobody holds it open.
    template <class F>
    bool EditMemory(const std::string& mappingName, F&& edit) {
        std::shared_ptr<Named> n;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            auto it = m_named.find(mappingName);
            if (it == m_named.end()) return false;
            n = it->second;
        }
        std::lock_guard<std::mutex> lock(n->lock);
        edit(n->data.data());
        return true;
    }
    int OpenTransports() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return static_cast<int>(m_open.size());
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

    std::mutex m_mutex;
    std::vector<Plugged> m_devices;
    std::set<SimTransport*> m_open;
    std::map<std::string, std::shared_ptr<Named>> m_named;
    std::set<uint32_t> m_alive;
    std::atomic<uint32_t> m_foreground{0};
    std::atomic<int> m_failWrites{0};
    std::mutex m_holdMutex;
    std::condition_variable m_holdCv;
    bool m_holdWrites = false;
    int m_heldWriters = 0;
};

class SimPlatform : public kv7_hid_library::IKv7Platform {
public:
    SimPlatform(SimWorld& world, uint32_t pid, bool manualTimer)
        : m_world(world), m_pid(pid), m_manualTimer(manualTimer) {
        m_world.SetAlive(pid, true);
    }
    std::unique_ptr<kv7_hid_library::IKv7Transport> CreateTransport() override;
    std::unique_ptr<kv7_hid_library::IKv7SharedMemory> CreateSharedMemory(int lockHolderOffset) override;
    uint32_t CurrentProcessId() override { return m_pid; }
    bool SnapshotProcesses(std::vector<uint32_t>* pids) override;
    bool ForegroundProcess(uint32_t* pid) override;
    bool RunTimerThread() override { return !m_manualTimer; }

private:
    SimWorld& m_world;
    uint32_t m_pid;
    bool m_manualTimer;
};

}  // namespace kv7sim
