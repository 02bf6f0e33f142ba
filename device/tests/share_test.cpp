// Two (and three) client processes share one simulated device through the real named client
// table: slots, merged masks, packet ids, the foreground hand-over, a process killed while it
// holds the table's lock, and the sweep of killed clients.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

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
        HANDLE childIn = nullptr, childOut = nullptr;
        CreatePipe(&childIn, &in_, &sa, 0);
        CreatePipe(&out_, &childOut, &sa, 0);
        SetHandleInformation(in_, HANDLE_FLAG_INHERIT, 0);
        SetHandleInformation(out_, HANDLE_FLAG_INHERIT, 0);
        STARTUPINFOW si{};
        si.cb = sizeof(si);
        si.dwFlags = STARTF_USESTDHANDLES;
        si.hStdInput = childIn;
        si.hStdOutput = childOut;
        si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
        std::wstring cmd = L"\"" + BinDir() + exe + L"\" " + tag;
        started_ =
            CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi_);
        CloseHandle(childIn);
        CloseHandle(childOut);
    }
    ~Child() {
        if (started_) {
            if (WaitForSingleObject(pi_.hProcess, 3000) != WAIT_OBJECT_0) TerminateProcess(pi_.hProcess, 1);
            CloseHandle(pi_.hProcess);
            CloseHandle(pi_.hThread);
        }
        CloseHandle(in_);
        CloseHandle(out_);
    }
    bool Started() const { return started_; }
    DWORD Pid() const { return pi_.dwProcessId; }

    std::string Ask(const std::string& command, DWORD timeout = 15000) {
        std::string line = command + "\n";
        DWORD written = 0;
        WriteFile(in_, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
        const DWORD until = GetTickCount() + timeout;
        for (;;) {
            size_t nl = buffer_.find('\n');
            if (nl != std::string::npos) {
                std::string answer = buffer_.substr(0, nl);
                buffer_.erase(0, nl + 1);
                if (!answer.empty() && answer.back() == '\r') answer.pop_back();
                return answer;
            }
            DWORD available = 0;
            if (!PeekNamedPipe(out_, nullptr, 0, nullptr, &available, nullptr)) return "<gone>";
            if (available) {
                char chunk[256];
                DWORD got = 0;
                ReadFile(out_, chunk, std::min<DWORD>(available, sizeof(chunk)), &got, nullptr);
                buffer_.append(chunk, got);
                continue;
            }
            if (GetTickCount() > until) return "<timeout>";
            Sleep(5);
        }
    }

    void Kill() {
        TerminateProcess(pi_.hProcess, 9);
        WaitForSingleObject(pi_.hProcess, 5000);
    }

private:
    PROCESS_INFORMATION pi_{};
    HANDLE in_ = nullptr, out_ = nullptr;
    bool started_ = false;
    std::string buffer_;
};

class Broker {
public:
    explicit Broker(const std::wstring& tag) : process_(L"kv7_sim_broker.exe", tag) {
        const std::wstring name = L"\\\\.\\pipe\\kv7sim-ctl-" + tag;
        for (int i = 0; i < 100 && control_ == INVALID_HANDLE_VALUE; ++i) {
            control_ = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                                   nullptr);
            if (control_ == INVALID_HANDLE_VALUE) Sleep(50);
        }
    }
    ~Broker() {
        if (control_ != INVALID_HANDLE_VALUE) {
            DWORD written = 0;
            WriteFile(control_, "quit\n", 5, &written, nullptr);
            CloseHandle(control_);
        }
    }
    bool Ready() const { return control_ != INVALID_HANDLE_VALUE; }
    std::string Ask(const std::string& command) {
        std::string line = command + "\n";
        DWORD io = 0;
        WriteFile(control_, line.data(), static_cast<DWORD>(line.size()), &io, nullptr);
        std::string answer;
        char c;
        while (ReadFile(control_, &c, 1, &io, nullptr) && io == 1 && c != '\n') answer += c;
        return answer;
    }

private:
    Child process_;
    HANDLE control_ = INVALID_HANDLE_VALUE;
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

    // Packet ids come from the shared counter: alternate senders never repeat one.
    broker.Ask("clear");
    std::vector<int> ids;
    for (int i = 0; i < 6; ++i) ids.push_back(std::stoi((i % 2 ? b : a).Ask("send quiet")));
    for (size_t i = 1; i < ids.size(); ++i) EXPECT_EQ(ids[i], ids[i - 1] % 255 + 1);
    EXPECT_TRUE(Eventually([&] { return Numbers(broker.Ask("ids?")) == ids; })) << broker.Ask("ids?");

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

}  // namespace
