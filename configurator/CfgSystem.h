#pragma once
// The configurator's system layer on Windows: its own folder, the settings file's place, the
// start-up entry in the registry, the process's elevation, the elevated self-start and the host
// program's restart.

#include <windows.h>

#include <optional>
#include <string>

#include "CfgLogic.h"

namespace lxcfg {

// The configurator's full path, or nullopt when it cannot be read.
std::optional<std::wstring> OwnProgramPath();
// The folder of the configurator (the text before the last backslash of its path).
std::wstring OwnFolder();
// "<Documents>\Scribora", created with its parents; empty when the Documents folder is unknown.
std::wstring SettingsFolder();
// "<Documents>\Scribora\ScriboraCfg.ini" (the folder created first); empty when unknown.
std::wstring SettingsFilePath();

// TRUE when the start-up entry exists and is not empty.
BOOL IsAutoStartRegistered();
// TRUE when the process may change the start-up entry: Windows before 6.0, or an elevated token.
// A token that cannot be opened or asked counts as not elevated (Apply then asks for elevation).
BOOL IsProcessElevated();
// Writes (on) or deletes (off) the start-up entry; FALSE when not elevated or on failure.
BOOL SetAutoStart(BOOL on);

// The system layer of Apply's second half, for a dialog window (the owner of the prompt).
class CWinStartupSystem : public IStartupSystem {
public:
    explicit CWinStartupSystem(HWND owner) noexcept : m_owner(owner) {}
    bool IsProcessElevated() override;
    bool IsAutoStartRegistered() override;
    bool SetAutoStart(bool on) override;
    std::optional<std::wstring> OwnPath() override;
    unsigned long StartElevated(const std::wstring& program, const std::wstring& parameters) override;
    void RestartHost() override;

private:
    HWND m_owner;
};

// Closes the running host program and starts it again from the configurator's folder.
void RestartRunningHost();

}  // namespace lxcfg
