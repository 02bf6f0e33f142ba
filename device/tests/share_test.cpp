// Two (and three) client processes share one simulated device through the real named client
// table: slots, merged masks, packet ids, the foreground hand-over, a process killed while it
// holds the table's lock, and the sweep of killed clients.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "lxw/handles.h"

namespace {

std::wstring BinDir() {
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring p = path;
    return p.substr(0, p.find_last_of(L"\\/") + 1);
}

bool Eventually(const std::function<bool()>& pred, DWORD ms = 8000) {
    const DWORD until = GetTickCount() + ms;
    while (GetTickCount() < until) {
        if (pred()) return true;
        Sleep(20);
    }
    return pred();
}

// A child process spoken to in lines over its standard input and output.
class Child {
public:
    Child(const std::wstring& exe, const std::wstring& tag) {
        SECURITY_ATTRIBUTES sa{sizeof(sa), nullptr, TRUE};
        lxw::unique_handle childIn, childOut;
        CreatePipe(childIn.put(), m_in.put(), &sa, 0);
        CreatePipe(m_out.put(), childOut.put(), &sa, 0);
        SetHandleInformation(m_in.get(), HANDLE_FLAG_INHERIT, 0);
        SetHandleInformation(m_out.get(), HANDLE_FLAG_INHERIT, 0);
        STARTUPINFOW si{};
        si.cb = sizeof(si);
        si.dwFlags = STARTF_USESTDHANDLES;
        si.hStdInput = childIn.get();
        si.hStdOutput = childOut.get();
        si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
        std::wstring cmd = L"\"" + BinDir() + exe + L"\" " + tag;
        PROCESS_INFORMATION pi{};
        m_started =
            CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
        if (m_started) {
            m_process.reset(pi.hProcess);
            m_thread.reset(pi.hThread);
            m_pid = pi.dwProcessId;
        }
    }
    ~Child() {
        if (m_started && WaitForSingleObject(m_process.get(), 3000) != WAIT_OBJECT_0)
            TerminateProcess(m_process.get(), 1);
    }
    bool Started() const { return m_started; }
    DWORD Pid() const { return m_pid; }

    std::string Ask(const std::string& command, DWORD timeout = 15000) {
        std::string line = command + "\n";
        DWORD written = 0;
        WriteFile(m_in.get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
        const DWORD until = GetTickCount() + timeout;
        for (;;) {
            size_t nl = m_buffer.find('\n');
            if (nl != std::string::npos) {
                std::string answer = m_buffer.substr(0, nl);
                m_buffer.erase(0, nl + 1);
                if (!answer.empty() && answer.back() == '\r') answer.pop_back();
                return answer;
            }
            DWORD available = 0;
            if (!PeekNamedPipe(m_out.get(), nullptr, 0, nullptr, &available, nullptr)) return "<gone>";
            if (available) {
                char chunk[256];
                DWORD got = 0;
                ReadFile(m_out.get(), chunk, std::min<DWORD>(available, sizeof(chunk)), &got, nullptr);
                m_buffer.append(chunk, got);
                continue;
            }
            if (GetTickCount() > until) return "<timeout>";
            Sleep(5);
        }
    }

    void Kill() {
        TerminateProcess(m_process.get(), 9);
        WaitForSingleObject(m_process.get(), 5000);
    }

private:
    lxw::unique_handle m_process, m_thread;
    DWORD m_pid = 0;
    lxw::unique_handle m_in, m_out;
    bool m_started = false;
    std::string m_buffer;
};

class Broker {
public:
    explicit Broker(const std::wstring& tag) : m_process(L"kv7_sim_broker.exe", tag) {
        const std::wstring name = L"\\\\.\\pipe\\kv7sim-ctl-" + tag;
        for (int i = 0; i < 100 && !m_control; ++i) {
            m_control.reset(CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                        0, nullptr));
            if (!m_control) Sleep(50);
        }
    }
    ~Broker() {
        if (m_control) {
            DWORD written = 0;
            WriteFile(m_control.get(), "quit\n", 5, &written, nullptr);
        }
    }
    bool Ready() const { return static_cast<bool>(m_control); }
    std::string Ask(const std::string& command) {
        std::string line = command + "\n";
        DWORD io = 0;
        WriteFile(m_control.get(), line.data(), static_cast<DWORD>(line.size()), &io, nullptr);
        std::string answer;
        char c;
        while (ReadFile(m_control.get(), &c, 1, &io, nullptr) && io == 1 && c != '\n') answer += c;
        return answer;
    }

private:
    Child m_process;
    lxw::unique_file m_control;
};

struct TableView {
    int count = -9, active = -9, combined = -1, mask0 = -1, mask1 = -1;
    unsigned pid0 = 0, pid1 = 0;
};

TableView ParseTable(const std::string& text) {
    TableView v;
    std::istringstream in(text);
    in >> v.count >> v.active >> v.combined >> v.mask0 >> v.mask1 >> v.pid0 >> v.pid1;
    return v;
}

std::vector<int> Numbers(const std::string& text) {
    std::vector<int> n;
    std::istringstream in(text);
    int v;
    while (in >> v) n.push_back(v);
    return n;
}

TEST(Kv7SharedDevice, ClientProcessesShareOneDevice) {
    const std::wstring tag = std::to_wstring(GetCurrentProcessId());
    Broker broker(tag);
    ASSERT_TRUE(broker.Ready());
    Child a(L"kv7_sim_client.exe", tag), b(L"kv7_sim_client.exe", tag);
    ASSERT_TRUE(a.Started() && b.Started());

    // Slots in order of registration; the first client is active.
    EXPECT_EQ(a.Ask("open"), "ok 0");
    EXPECT_EQ(b.Ask("open"), "ok 1");
    TableView t = ParseTable(a.Ask("table"));
    EXPECT_EQ(t.count, 2);
    EXPECT_EQ(t.active, 0);
    EXPECT_EQ(t.pid0, a.Pid());
    EXPECT_EQ(t.pid1, b.Pid());

    // Masks merge into the one mode the device gets; each client keeps its own reports.
    EXPECT_EQ(a.Ask("mode 20 5000 -1"), "1");
    EXPECT_EQ(b.Ask("mode 1 5000 -1"), "1");
    // The two modes travel over two pipes, so the device may take a's after b's; the active
    // client's refresh (at 70 % of 5000 ms, 35 ticks) sends the merged mode again.
    EXPECT_EQ(a.Ask("tick 35"), "ok");
    EXPECT_TRUE(Eventually([&] { return broker.Ask("mode?").rfind("instant_mode=MT,5000", 0) == 0; }))
        << broker.Ask("mode?");
    t = ParseTable(a.Ask("table"));
    EXPECT_EQ(t.combined, 0x21);
    EXPECT_EQ(t.mask0, 0x20);
    EXPECT_EQ(t.mask1, 0x01);
    broker.Ask("touch");
    broker.Ask("msg");
    EXPECT_TRUE(Eventually([&] { return a.Ask("reports") == "1 0" && b.Ask("reports") == "0 1"; }))
        << a.Ask("reports") << " / " << b.Ask("reports");

    // Packet ids come from the shared counter: alternate senders never repeat one, and each takes
    // the one after the last. The device reads the two clients over two pipes, so it may see them
    // in any order: it must see each id exactly once.
    broker.Ask("clear");
    std::vector<int> ids;
    for (int i = 0; i < 6; ++i) ids.push_back(std::stoi((i % 2 ? b : a).Ask("send quiet")));
    for (size_t i = 1; i < ids.size(); ++i) EXPECT_EQ(ids[i], ids[i - 1] % 255 + 1);
    std::vector<int> sent = ids;
    std::sort(sent.begin(), sent.end());
    auto seenByDevice = [&] {
        std::vector<int> seen = Numbers(broker.Ask("ids?"));
        std::sort(seen.begin(), seen.end());
        return seen;
    };
    EXPECT_TRUE(Eventually([&] { return seenByDevice() == sent; })) << broker.Ask("ids?");

    // The foreground moves to b's window: b's tenth tick makes its slot the active one.
    ASSERT_EQ(b.Ask("fg"), "ok");
    EXPECT_EQ(b.Ask("tick 10"), "ok");
    EXPECT_EQ(ParseTable(a.Ask("table")).active, 1);

    // A third client dies holding the table's lock, and b is killed: a's next sweep still runs
    // and removes both.
    Child c(L"kv7_sim_client.exe", tag);
    EXPECT_EQ(c.Ask("open"), "ok 2");
    EXPECT_EQ(ParseTable(a.Ask("table")).count, 3);
    EXPECT_EQ(c.Ask("hold"), "held");
    c.Kill();
    b.Kill();
    EXPECT_EQ(a.Ask("tick 10"), "ok");
    t = ParseTable(a.Ask("table"));
    EXPECT_EQ(t.count, 1);
    EXPECT_EQ(t.active, -1);
    EXPECT_EQ(t.mask1, 0xFFFF);
    EXPECT_EQ(t.pid1, 0u);
    EXPECT_EQ(a.Ask("exit"), "bye");
}

// Two programs of the flat interface share one simulated device through the broker, each with
// the library loaded by name from the test-only folder.
TEST(Kv70SharedDevice, TwoFlatClientsShareOneDevice) {
    const std::wstring tag = std::to_wstring(GetCurrentProcessId()) + L"f";
    Broker broker(tag);
    ASSERT_TRUE(broker.Ready());
    Child a(L"simflat\\kv70_flat_client.exe", tag), b(L"simflat\\kv70_flat_client.exe", tag);
    ASSERT_TRUE(a.Started() && b.Started());
    EXPECT_EQ(a.Ask("open"), "1");
    EXPECT_EQ(b.Ask("open"), "1");
    EXPECT_EQ(a.Ask("log"), "open;");
    EXPECT_EQ(b.Ask("log"), "open;");

    // Each asks for its own reports; the device's mode carries both letters (the active
    // client's refresh settles it whatever order the two modes arrived in).
    EXPECT_EQ(a.Ask("report T"), "ok");
    EXPECT_EQ(b.Ask("report T"), "ok");
    EXPECT_EQ(b.Ask("report G"), "ok");
    EXPECT_TRUE(Eventually([&] { return broker.Ask("mode?").rfind("instant_mode=TG,", 0) == 0; }))
        << broker.Ask("mode?");

    // One stroke reaches both, scaled alike; the gesture only the client that asked for it.
    broker.Ask("stroke");
    broker.Ask("gst");
    std::string logA, logB;
    auto strokeSeen = [](const std::string& log) { return log.find("tpt 4@") != std::string::npos; };
    EXPECT_TRUE(Eventually([&] {
        logA += a.Ask("log");
        logB += b.Ask("log");
        return strokeSeen(logA) && strokeSeen(logB) && logB.find("gst") != std::string::npos;
    })) << logA
        << " / " << logB;
    auto strokeOf = [](const std::string& log) {
        std::string tpts;
        std::istringstream in(log);
        std::string entry;
        while (std::getline(in, entry, ';'))
            if (entry.rfind("tpt", 0) == 0) tpts += entry + ";";
        return tpts;
    };
    EXPECT_EQ(strokeOf(logA), strokeOf(logB));
    EXPECT_NE(strokeOf(logA).find("tpt 2@"), std::string::npos) << logA;  // down, then move and up
    EXPECT_NE(strokeOf(logA).find("tpt 1@"), std::string::npos) << logA;
    EXPECT_EQ(logA.find("gst"), std::string::npos);
    EXPECT_NE(logB.find("gst 5 "), std::string::npos) << logB;

    // Killing one leaves the other receiving.
    b.Kill();
    broker.Ask("stroke");
    logA.clear();
    EXPECT_TRUE(Eventually([&] {
        logA += a.Ask("log");
        return strokeSeen(logA);
    })) << logA;

    // Camera views: a whole side-view image of three rows and a data block of two chunks.
    EXPECT_EQ(a.Ask("report V"), "ok");
    EXPECT_TRUE(Eventually([&] { return broker.Ask("mode?").rfind("instant_mode=VT,", 0) == 0; }));
    broker.Ask("prv");
    broker.Ask("ird");
    logA.clear();
    EXPECT_TRUE(Eventually([&] {
        logA += a.Ask("log");
        return logA.find("prv PRV1 8x3 414141") != std::string::npos &&
               logA.find("ird IRD1 0 100") != std::string::npos;
    })) << logA;

    // Unplugged: the program hears the close.
    broker.Ask("unplug");
    logA.clear();
    EXPECT_TRUE(Eventually([&] {
        logA += a.Ask("log");
        return logA.find("close") != std::string::npos;
    })) << logA;
    EXPECT_EQ(a.Ask("exit"), "bye");
}

}  // namespace
