#pragma once
// Start-up of the board core library, the folder helper the host shares, and the debug log.
//
// Loading the library does no file, registry or shell work (the loader lock is held then): the
// library starts on the first call that needs it, or when a program calls LxBoardStartup.

#include <cstdarg>
#include <string>

#include "LxBoard/LxBoardApi.h"
#include "LxBoard/LxTypes.h"

#if defined(_WIN32)

// Creates a folder and its missing parents; the system's last error tells the outcome.
LXBOARD_API void CreateDirectoryTree(const wchar_t* path) noexcept;

// Runs the library's start-up once (later calls return the first result): reads the settings
// file's language index and sets up the library's own language manager from the "Language"
// folder beside the library. Safe to call from any thread, never from DllMain.
LXBOARD_API BOOL LxBoardStartup() noexcept;
// The library's module handle.
LXBOARD_API HINSTANCE LxBoardModule() noexcept;
// The library's folder (no final backslash).
LXBOARD_API std::wstring LxBoardFolder() noexcept;

// The settings file: "<Documents>\Scribora\ScriboraCfg.ini" when it exists, else
// "<fallbackFolder>\ScriboraCfg.ini". The Documents folder is created when missing.
LXBOARD_API std::wstring FindSettingsFile(const wchar_t* fallbackFolder) noexcept;
// The language index of a settings file (−1 when the file, the section or the key is missing or
// the index is outside the language table).
LXBOARD_API int ReadSettingsLanguageIndex(const wchar_t* settingsPath) noexcept;

class CLangManager;

// The library's own language manager, after the library's start-up.
LXBOARD_API CLangManager* LxBoardLanguage() noexcept;
// True once the library's start-up has run.
LXBOARD_API BOOL LxBoardIsStarted() noexcept;

// What every module that shows texts does at start: the settings file's language index
// (settingsPath null: FindSettingsFile(moduleFolder)), then manager->SetFolder with
// "<moduleFolder>\Language", then SetLanguage with the index when it is 0 or more.
LXBOARD_API BOOL SetupLanguageManager(CLangManager* manager, const wchar_t* moduleFolder,
                                      const wchar_t* settingsPath = nullptr) noexcept;

class LXBOARD_API CLxBoardApp {
public:
    // What the library does when it starts: see LxBoardStartup.
    static BOOL InitInstance() noexcept;
    // At unload: releases what the library holds for this process.
    static void ExitInstance() noexcept;
};

extern "C" {
// Opens a new debug log beside the program ("Dbg<MMDDhhmmss>.txt"); non-zero when it opened.
LXBOARD_API int DbgNew(void);
// Appends "source(line)", the milliseconds since the last entry and the message; 0 when no log
// file could be opened.
LXBOARD_API int DbgTextOut(const char* source, int line, const char* format, va_list arguments);
}

#endif  // _WIN32
