// The configurator's rules against fake system layers: command words, the start-up entry's data,
// every path of Apply's second half and of the host restart, and the dialog's layout arithmetic.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CfgLogic.h"

using namespace lxcfg;

// Checks the configurator's decisions without touching the real system. Plain functions are
// compared with expected values, while FinishApply and RestartHost run against fakes that
// implement their system interfaces. Each fake appends a short text to its call list, so a test
// compares the whole sequence of side effects as well as the result. FakeHost also carries its own
// millisecond clock, which moves only in its waits, sleeps and failed terminations, so timing can
// be checked to the millisecond and no test really waits.
TEST(CfgCommandLine, RunWordsAreExact) {
    // A missing prefix and a bad word end differently. Without an exact lower-case "/run:" the
    // line means the dialog, so "/RUN:init" gives Dialog; once the prefix is found, anything but
    // an exact known word gives Unknown, so the trailing blank in "/run:init " is enough to refuse
    // it.
    const std::pair<const wchar_t*, RunCommand> cases[] = {
        {L"", RunCommand::Dialog},
        {L"-x other", RunCommand::Dialog},
        {L"/run:init", RunCommand::Init},
        {L"/run:INIT", RunCommand::Unknown},
        {L"/run:init ", RunCommand::Unknown},
        {L"/run: init", RunCommand::Unknown},
        {L"/run:", RunCommand::Unknown},
        {L"/run:run_autorun", RunCommand::RunAutorun},
        {L"/run:stop_autorun", RunCommand::StopAutorun},
        {L"/RUN:init", RunCommand::Dialog},
        // Only the text after the first "/run:" counts.
        {L"x /run:stop_autorun", RunCommand::StopAutorun},
        {L"/run:/run:init", RunCommand::Unknown},
    };
    for (const auto& [line, expected] : cases) {
        // The failure text is built by narrowing each wide character, which loses nothing because
        // the lines in the table are plain ASCII.
        EXPECT_EQ(ParseRunCommand(line), expected) << std::string(line, line + std::wcslen(line));
    }
}

TEST(CfgCommandLine, StartUpEntryData) {
    EXPECT_EQ(FolderOf(L"C:\\Program Files\\Scribora\\ScriboraCfg.exe"), L"C:\\Program Files\\Scribora");
    // The program path has to be quoted: the folder contains a space, and an unquoted command line
    // could be split after "C:\Program". The switch stays outside the quotes.
    EXPECT_EQ(AutoStartData(FolderOf(L"C:\\Program Files\\Scribora\\ScriboraCfg.exe")),
              L"\"C:\\Program Files\\Scribora\\Scribora.exe\" /tray");
    // A folder name outside ASCII must come through unchanged, which a detour through a narrow
    // string could spoil.
    EXPECT_EQ(HostProgramPath(L"D:\\한글"), L"D:\\한글\\Scribora.exe");
}

namespace {

// Records every call of Apply's second half.
struct FakeStartup : IStartupSystem {
    bool elevated = false;
    bool registered = false;
    // Resetting this plays the case in which the process cannot find out its own path, so that
    // there is nothing to start elevated.
    std::optional<std::wstring> self = L"C:\\Suite\\ScriboraCfg.exe";
    // Zero means that the elevated process was started; other values are handed to FinishApply as
    // the system's error code.
    unsigned long startError = 0;
    std::vector<std::wstring> calls;

    bool IsProcessElevated() override { return elevated; }
    bool IsAutoStartRegistered() override { return registered; }
    // The call is recorded before the elevation check, so a refused attempt still shows up as "set
    // on" or "set off" while registered keeps its value.
    bool SetAutoStart(bool on) override {
        calls.push_back(on ? L"set on" : L"set off");
        if (!elevated) return false;
        registered = on;
        return true;
    }
    std::optional<std::wstring> OwnPath() override { return self; }
    unsigned long StartElevated(const std::wstring& program, const std::wstring& parameters) override {
        calls.push_back(L"runas " + program + L" " + parameters);
        return startError;
    }
    void RestartHost() override { calls.push_back(L"restart"); }
};

using Calls = std::vector<std::wstring>;

}  // namespace

TEST(CfgApply, ElevatedChangesTheEntryDirectlyAndCloses) {
    FakeStartup sys;
    sys.elevated = true;
    EXPECT_EQ(FinishApply(sys, true), ApplyEnd::CloseDialog);
    // The parentheses round Calls{...} are needed: the preprocessor does not treat braces as
    // grouping and would split the macro's arguments at the comma.
    EXPECT_EQ(sys.calls, (Calls{L"set on", L"restart"}));
    EXPECT_TRUE(sys.registered);

    // The same object goes on to the next step, so registered is still true from the first call
    // and only the call list is cleared. That is what makes the second Apply a case with no
    // change.
    sys.calls.clear();
    EXPECT_EQ(FinishApply(sys, true), ApplyEnd::CloseDialog);  // unchanged box: entry untouched
    EXPECT_EQ(sys.calls, (Calls{L"restart"}));

    sys.calls.clear();
    EXPECT_EQ(FinishApply(sys, false), ApplyEnd::CloseDialog);
    EXPECT_EQ(sys.calls, (Calls{L"set off", L"restart"}));
}

TEST(CfgApply, NotElevatedStartsItselfElevated) {
    struct Case {
        bool registered;
        bool box;
        unsigned long startError;
        ApplyEnd end;
        Calls calls;
    };
    // Each row gives the entry's state, the box, the error from the elevated start, and then the
    // expected end and calls. A start is tried only where entry and box differ, and the box picks
    // the word: ticked gives run_autorun, cleared gives stop_autorun.
    const Case cases[] = {
        // Started: restart the host, stay open.
        {false,
         true,
         0,
         ApplyEnd::StayOpen,
         {L"runas C:\\Suite\\ScriboraCfg.exe /run:run_autorun", L"restart"}},
        {true,
         false,
         0,
         ApplyEnd::StayOpen,
         {L"runas C:\\Suite\\ScriboraCfg.exe /run:stop_autorun", L"restart"}},
        // Declined: nothing more.
        {false,
         true,
         kErrorCancelled,
         ApplyEnd::StayOpen,
         {L"runas C:\\Suite\\ScriboraCfg.exe /run:run_autorun"}},
        // Another failure: the direct path (which cannot change the entry) and close.
        {false,
         true,
         2,
         ApplyEnd::CloseDialog,
         {L"runas C:\\Suite\\ScriboraCfg.exe /run:run_autorun", L"set on", L"restart"}},
        // The box agrees with the entry: no elevation at all.
        {true, true, 0, ApplyEnd::CloseDialog, {L"restart"}},
    };
    for (const Case& c : cases) {
        FakeStartup sys;
        sys.registered = c.registered;
        sys.startError = c.startError;
        EXPECT_EQ(FinishApply(sys, c.box), c.end);
        EXPECT_EQ(sys.calls, c.calls);
        EXPECT_EQ(sys.registered, c.registered);  // never changed by the unelevated process
    }
}

// The entry is off and the box is on, so elevation would be wanted, but without a path no "runas"
// call may appear. The direct attempt is still made and the host is still restarted.
TEST(CfgApply, OwnPathUnreadableTakesTheDirectPath) {
    FakeStartup sys;
    sys.self.reset();
    EXPECT_EQ(FinishApply(sys, true), ApplyEnd::CloseDialog);
    EXPECT_EQ(sys.calls, (Calls{L"set on", L"restart"}));
}

// The shield is expected only when the first argument is false and the other two differ; equal
// values, or a true first argument, give none.
TEST(CfgApply, Shield) {
    EXPECT_TRUE(ApplyNeedsShield(false, true, false));
    EXPECT_TRUE(ApplyNeedsShield(false, false, true));
    EXPECT_FALSE(ApplyNeedsShield(false, true, true));
    EXPECT_FALSE(ApplyNeedsShield(true, true, false));
}

namespace {

// A host on a fake clock: it ends after a number of milliseconds once asked to close, or never
// (deaf to WM_CLOSE); termination may fail a number of times.
struct FakeHost : IHostControl {
    bool running = true;
    bool canOpen = true;
    long endsAfterClose = 100;  // < 0: never
    int terminateFailures = 0;
    unsigned long now = 0;
    // Stays -1 until SendClose stores the time; Ended needs a stored time, so a host that was not
    // asked to close does not run out by itself.
    long closedAt = -1;
    int opens = 0;
    std::vector<std::wstring> calls;
    std::vector<std::wstring> debug;

    // With closedAt 0 and endsAfterClose 100 this turns true at tick 100. A host that ends this
    // way leaves running set, since only TerminateHost clears it, so FindHost keeps reporting it.
    bool Ended() const {
        return !running ||
               (closedAt >= 0 && endsAfterClose >= 0 && static_cast<long>(now) >= closedAt + endsAfterClose);
    }

    bool FindHost() override { return running; }
    bool OpenHostProcess() override {
        ++opens;
        return canOpen;
    }
    void SendClose() override {
        calls.push_back(L"close");
        closedAt = static_cast<long>(now);
    }
    // Time advances one millisecond at a time and stops at the host's end, so a long wait costs
    // just what the host needed. A host that has already ended costs nothing.
    bool WaitHostExit(unsigned ms) override {
        const unsigned long until = now + ms;
        while (now < until && !Ended()) ++now;
        return Ended();
    }
    bool TerminateHost(unsigned code) override {
        calls.push_back(L"terminate " + std::to_wstring(code));
        // A failed attempt takes 10 ms of fake time, so a caller that retries against a time limit
        // gets nearer to it with each failure.
        if (terminateFailures > 0) {
            --terminateFailures;
            now += 10;
            return false;
        }
        running = false;
        return true;
    }
    unsigned long LastError() override { return 5; }
    unsigned long Ticks() override { return now; }
    // Only a sleep of exactly kRestartPauseMs is recorded as the pause. Sleeps of another length
    // move the clock but stay out of the call list, so the expected sequences don't depend on how
    // often the code polls.
    void Sleep(unsigned ms) override {
        now += ms;
        if (ms == kRestartPauseMs) calls.push_back(L"pause");
    }
    void StartHost() override { calls.push_back(L"start"); }
    void Debug(const std::wstring& text) override { debug.push_back(text); }
};

}  // namespace

TEST(CfgRestart, NoHostNoStart) {
    FakeHost host;
    host.running = false;
    RestartHost(host);
    EXPECT_TRUE(host.calls.empty());
    EXPECT_EQ(host.opens, 0);
}

TEST(CfgRestart, HostThatClosesIsStartedAgain) {
    FakeHost host;
    RestartHost(host);
    EXPECT_EQ(host.calls, (Calls{L"close", L"pause", L"start"}));
    EXPECT_EQ(host.opens, 1);
    EXPECT_EQ(host.debug, (Calls{L"Close Scribora OK\r\n"}));
    EXPECT_EQ(host.now, 100u + kRestartPauseMs);  // no waiting beyond the host's own end
}

TEST(CfgRestart, DeafHostIsTerminatedWithOneAfterTheWait) {
    FakeHost host;
    host.endsAfterClose = -1;
    RestartHost(host);
    EXPECT_EQ(host.calls, (Calls{L"close", L"terminate 1", L"pause", L"start"}));
    EXPECT_EQ(host.opens, 1);  // the handle opened before WM_CLOSE is the one terminated
    EXPECT_EQ(host.debug, (Calls{L"Close Scribora Failure\r\n"}));
    EXPECT_EQ(host.now, kCloseWaitMs + kRestartPauseMs);
}

TEST(CfgRestart, TerminationRetriesWithinItsTimeAndStartsAnyway) {
    FakeHost host;
    host.endsAfterClose = -1;
    // Set high so that the retries are meant to run out of time before they run out of failures.
    host.terminateFailures = 1000;
    RestartHost(host);
    ASSERT_GE(host.debug.size(), 2u);
    EXPECT_EQ(host.debug[1], L"TerminateProcess Fail: 5\r\n");
    EXPECT_EQ(host.calls.back(), L"start");
    // The upper bound leaves 60 ms of slack past the limit, since an attempt begun just before it
    // still takes its 10 ms.
    EXPECT_LE(host.now, kCloseWaitMs + kTerminateWaitMs + 60 + kRestartPauseMs);
    EXPECT_GT(host.now, kCloseWaitMs + kTerminateWaitMs);
}

// Without a process handle the host is still asked to close, and although this one is deaf, no
// termination is tried and the start follows after the pause.
TEST(CfgRestart, UnopenableHostIsNotTerminated) {
    FakeHost host;
    host.canOpen = false;
    host.endsAfterClose = -1;
    RestartHost(host);
    EXPECT_EQ(host.calls, (Calls{L"close", L"pause", L"start"}));
}

TEST(CfgLayout, MirrorAndLowerPart) {
    // In a width of 300 the edges swap roles: the new left is 300 - 60 = 240 and the new right is
    // 300 - 10 = 290, while top and bottom stay. Mirroring twice must give back the starting
    // rectangle.
    EXPECT_EQ(MirrorHorizontally(Rect{10, 5, 60, 25}, 300), (Rect{240, 5, 290, 25}));
    EXPECT_EQ(MirrorHorizontally(MirrorHorizontally(Rect{10, 5, 60, 25}, 300), 300), (Rect{10, 5, 60, 25}));

    const LowerLayout l =
        LayOutLower(Rect{10, 200, 300, 240}, 340, Rect{150, 400, 225, 423}, Rect{235, 400, 310, 423});
    // The expected numbers hang on the upper part's bottom edge, 240: the separator lies 10 below
    // it at 250, the 20-pixel expand button is centred on that line (240 to 260), and Apply and
    // Cancel move up to 265, keeping their x range and height of 23. The client area ends 10 below
    // them: 288 + 10 = 298.
    EXPECT_EQ(l.separator, (Rect{5, 250, 315, 251}));
    EXPECT_EQ(l.expandButton, (Rect{315, 240, 335, 260}));
    EXPECT_EQ(l.apply, (Rect{150, 265, 225, 288}));
    EXPECT_EQ(l.cancel, (Rect{235, 265, 310, 288}));
    EXPECT_EQ(l.clientHeight, 298);
}
