/*
 * Carries reports between transports and simulated devices, and keeps the buffers that serve as
 * named shared memory. A Write runs the device on the caller's thread; answers go through the sink
 * set by Plug to Deliver, which queues them on each transport open on that device, and the
 * transport's reader thread hands them to the callbacks. The world's mutex guards the device list,
 * open transports, named buffers and process list, and is taken before a transport's queue mutex,
 * not after it. The world has to outlive the objects that refer to it.
 */
#include "sim_platform.h"

#include <algorithm>
#include <cstring>

#include "kv7_handle.h"
#include "kv7_text.h"

using namespace kv7_hid_library;

namespace kv7sim {

// Between Open and Close the world holds a bare pointer to this object, so it must be detached
// before it is destroyed; the destructor sees to that through Close.
class SimTransport : public IKv7Transport {
public:
    explicit SimTransport(SimWorld& world) : m_world(world) {}
    ~SimTransport() override { Close(); }

    int Count(uint16_t v, uint16_t p, uint16_t i) override {
        return static_cast<int>(m_world.Matches(v, p, i).size());
    }
    // The returned pointer is valid until the next successful GetPath on this transport. The index
    // counts through a list built afresh on each call, so it shifts if an earlier match is
    // unplugged in between.
    const char* GetPath(uint16_t v, uint16_t p, uint16_t i, int index) override {
        auto m = m_world.Matches(v, p, i);
        if (index < 0 || index >= static_cast<int>(m.size())) return nullptr;
        m_lookedUp = m[index].path;
        return m_lookedUp.c_str();
    }
    bool Open(uint16_t v, uint16_t p, uint16_t i, int index) override {
        auto m = m_world.Matches(v, p, i);
        if (index < 0 || index >= static_cast<int>(m.size())) return false;
        // The device is set before Attach because Deliver and Unplug pick transports by it, and
        // the flags are cleared before the thread that tests them starts. Reports that arrive
        // before the thread runs wait in the queue.
        m_device = m[index].device;
        m_path = m[index].path;
        m_stop = false;
        m_lost = false;
        m_open = true;
        m_world.Attach(this);
        m_reader = std::thread([this] { ReadLoop(); });
        return true;
    }
    bool IsOpen() override { return m_open; }
    void SetReadCallbacks(const Kv7ReadCallbacks* c) override { m_callbacks = c ? *c : Kv7ReadCallbacks{}; }
    bool Write(const uint8_t* report, int length) override {
        SimDevice* device = m_device.load();
        if (!m_open || !device) return false;
        // The second test settles a race: with one failure left, two writers may both load 1, but
        // fetch_sub returns 1 to the first and 0 to the other, so just one of them fails.
        if (m_world.m_failWrites.load() > 0 && m_world.m_failWrites.fetch_sub(1) > 0) {
            Kv7SetLastErrorCode(Kv70ErrSendFail);
            return false;
        }
        {
            std::unique_lock<std::mutex> hold(m_world.m_holdMutex);
            // The count changes under the mutex, and the wait gives the mutex up only while writes
            // are held, so a writer passing straight through does not show in HeldWriters.
            ++m_world.m_heldWriters;
            m_world.m_holdCv.wait(hold, [&] { return !m_world.m_holdWrites; });
            --m_world.m_heldWriters;
        }
        // The device runs inside this call, so its answers are already queued when Write returns.
        std::lock_guard<std::mutex> lock(m_writeMutex);
        device->OnOutputReport(report, length);
        return true;
    }
    // On the query handle: no read thread is involved, and a lost device answers nothing.
    bool GetFeature(uint8_t* buffer, int length) override {
        SimDevice* device = m_device.load();
        return m_open && device && m_world.IsPlugged(device) && device->GetFeature(buffer, length);
    }
    bool SetFeature(const uint8_t* buffer, int length) override {
        SimDevice* device = m_device.load();
        return m_open && device && m_world.IsPlugged(device) && device->SetFeature(buffer, length);
    }
    void Close() override {
        if (!m_open) return;
        // Detach comes first: it waits for a Deliver or Unplug in progress and keeps new ones from
        // reaching this object. The stop flag is set under the queue mutex so that the reader
        // cannot miss it between testing its condition and going to sleep.
        m_world.Detach(this);
        {
            std::lock_guard<std::mutex> lock(m_queueMutex);
            m_stop = true;
        }
        m_queueCv.notify_all();
        if (m_reader.joinable()) {
            // A thread cannot join itself. m_open stays true here, so a later Close from another
            // thread gets past the first check and joins.
            if (m_reader.get_id() == std::this_thread::get_id()) return;  // the owner joins later
            m_reader.join();
        }
        m_open = false;
        m_device = nullptr;
    }
    const char* OpenPath() override { return m_open ? m_path.c_str() : nullptr; }

    SimDevice* Device() const { return m_device.load(); }
    void Push(const uint8_t* report, int length) {
        {
            std::lock_guard<std::mutex> lock(m_queueMutex);
            m_queue.emplace_back(report, report + length);
        }
        m_queueCv.notify_all();
    }
    void Lose() {
        {
            std::lock_guard<std::mutex> lock(m_queueMutex);
            m_lost = true;
        }
        m_queueCv.notify_all();
    }

private:
    void ReadLoop() {
        for (;;) {
            Bytes batch;
            bool lost = false;
            {
                std::unique_lock<std::mutex> lock(m_queueMutex);
                m_queueCv.wait(lock, [&] { return m_stop || m_lost || !m_queue.empty(); });
                if (m_stop) return;
                // Up to ten reports per read, as the driver gives them.
                for (int i = 0; i < 10 && !m_queue.empty(); ++i) {
                    batch.insert(batch.end(), m_queue.front().begin(), m_queue.front().end());
                    m_queue.pop_front();
                }
                // Loss is reported once the queue is empty, so reports sent before the unplugging
                // still arrive. With 25 waiting, the passes take 10, 10 and 5, and the next one
                // calls lost and ends the thread.
                lost = m_lost && batch.empty();
            }
            if (lost) {
                if (m_callbacks.lost) m_callbacks.lost(m_callbacks.user);
                return;
            }
            // Runs without the queue mutex, so a callback may write and have the answer pushed
            // onto this same queue.
            if (m_callbacks.data)
                m_callbacks.data(batch.data(), static_cast<int>(batch.size()), m_callbacks.user);
        }
    }

    SimWorld& m_world;
    std::atomic<SimDevice*> m_device{nullptr};
    std::string m_lookedUp, m_path;
    std::atomic<bool> m_open{false};
    Kv7ReadCallbacks m_callbacks;
    std::thread m_reader;
    std::mutex m_queueMutex, m_writeMutex;
    std::condition_variable m_queueCv;
    std::deque<Bytes> m_queue;
    bool m_stop = false;
    bool m_lost = false;
};

class SimSharedMemory : public IKv7SharedMemory {
public:
    explicit SimSharedMemory(SimWorld& world) : m_world(world) {}
    ~SimSharedMemory() override { Close(); }
    // The first Create sizes and zeroes the buffer; later ones join it and their size is ignored.
    // The first name is unused because the lock lives beside the buffer in the same slot.
    bool Create(const char*, const char* mappingName, uint32_t size, bool* created) override {
        std::lock_guard<std::mutex> lock(m_world.m_mutex);
        auto& slot = m_world.m_named[mappingName];
        if (created) *created = !slot;
        if (!slot) {
            slot = std::make_shared<SimWorld::Named>();
            slot->data.assign(size, 0);
        }
        slot->refs += 1;
        m_name = mappingName;
        m_named = slot;
        return true;
    }
    bool Lock() override {
        if (!m_named) return false;
        m_named->lock.lock();
        return true;
    }
    void Unlock() override {
        if (m_named) m_named->lock.unlock();
    }
    void* GetData() override { return m_named ? m_named->data.data() : nullptr; }
    void Close() override {
        if (!m_named) return;
        std::lock_guard<std::mutex> lock(m_world.m_mutex);
        // The last holder takes the name out of the registry, so the next Create begins with
        // zeros. A Memory or EditMemory call under way keeps the buffer alive through its own
        // shared_ptr.
        if (--m_named->refs == 0) m_world.m_named.erase(m_name);
        m_named.reset();
    }

private:
    SimWorld& m_world;
    std::string m_name;
    std::shared_ptr<SimWorld::Named> m_named;
};

SimWorld::SimWorld() = default;
SimWorld::~SimWorld() = default;

void SimWorld::Plug(SimDevice* device, const std::string& path, uint16_t v, uint16_t p, uint16_t i) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_devices.push_back({device, path, v, p, i});
    }
    device->SetSink([this, device](const uint8_t* report, int length) { Deliver(device, report, length); });
}

void SimWorld::Unplug(SimDevice* device) {
    std::vector<SimTransport*> lost;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_devices.erase(std::remove_if(m_devices.begin(), m_devices.end(),
                                       [&](const Plugged& d) { return d.device == device; }),
                        m_devices.end());
        for (SimTransport* t : m_open) {
            if (t->Device() == device) lost.push_back(t);
        }
        // Lose runs under the world's mutex, so no listed transport can get through Detach and be
        // destroyed before it is told.
        for (SimTransport* t : lost) t->Lose();
    }
}

void SimWorld::SetAlive(uint32_t pid, bool alive) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (alive)
        m_alive.insert(pid);
    else
        m_alive.erase(pid);
}

void SimWorld::SetDownloading(bool on) {
    std::shared_ptr<Named> flag;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto& slot = m_named[kDownloadMapping];
        if (!slot) {
            slot = std::make_shared<Named>();
            slot->data.assign(4, 0);
            slot->refs = 1;  // the firmware tool keeps it open
        }
        flag = slot;
    }
    // The world's mutex is already released here: waiting for a client that holds the buffer's
    // lock would otherwise stall every other use of the world.
    std::lock_guard<std::mutex> lock(flag->lock);
    uint32_t v = on ? 1 : 0;
    std::memcpy(flag->data.data(), &v, 4);
}

std::vector<uint8_t> SimWorld::Memory(const std::string& mappingName) {
    std::shared_ptr<Named> n;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_named.find(mappingName);
        if (it == m_named.end()) return {};
        n = it->second;
    }
    std::lock_guard<std::mutex> lock(n->lock);
    return n->data;
}

bool SimWorld::IsPlugged(SimDevice* device) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return std::any_of(m_devices.begin(), m_devices.end(),
                       [&](const Plugged& d) { return d.device == device; });
}

std::vector<SimWorld::Plugged> SimWorld::Matches(uint16_t v, uint16_t p, uint16_t i) {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<Plugged> m;
    for (const Plugged& d : m_devices) {
        if (d.vendorId == v && d.productId == p && d.interfaceNumber == i) m.push_back(d);
    }
    return m;
}

void SimWorld::Attach(SimTransport* t) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_open.insert(t);
}

void SimWorld::Detach(SimTransport* t) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_open.erase(t);
}

void SimWorld::Deliver(SimDevice* from, const uint8_t* report, int length) {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (SimTransport* t : m_open) {
        if (t->Device() == from) t->Push(report, length);
    }
}

std::unique_ptr<IKv7Transport> SimPlatform::CreateTransport() {
    return std::make_unique<SimTransport>(m_world);
}

// The argument is unused, since locking here is a plain mutex with no holder recorded in the
// buffer.
std::unique_ptr<IKv7SharedMemory> SimPlatform::CreateSharedMemory(int) {
    return std::make_unique<SimSharedMemory>(m_world);
}

bool SimPlatform::SnapshotProcesses(std::vector<uint32_t>* pids) {
    std::lock_guard<std::mutex> lock(m_world.m_mutex);
    pids->assign(m_world.m_alive.begin(), m_world.m_alive.end());
    return true;
}

// A pid of 0 stands for no foreground process; it is written to the output in that case too.
bool SimPlatform::ForegroundProcess(uint32_t* pid) {
    *pid = m_world.m_foreground.load();
    return *pid != 0;
}

}  // namespace kv7sim
