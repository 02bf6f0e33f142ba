#pragma once
// Tool-bar items described by a section of the board profile: what they run ("action"), which
// icons they show ("icon") and what their tooltip says ("description", "lang://KEY" allowed),
// and the item that starts a program and ends it on the next click.
//
// Programs named by a profile are looked for in the profile's folder, then in the program's
// folder, and run by full path only: never from the current directory or the search path.

#include <LxBoard/BoardContents.h>
#include <LxBoard/IProfile.h>
#include <LxBoard/LxBoardApi.h>
#include <LxBoard/LxTypes.h>

#include <string>

#if defined(_WIN32)
#include <lxw/handles.h>
#endif

namespace BoardContentsInterface {

// Joins relative onto base ("." and ".." folded, a drive or a double separator restarts the
// path; ".." never leaves a drive root) and returns the length of the result in characters.
// The result and its terminator are copied into out when out is given, at most outLength
// characters in all (the result is cut to fit); call first with a null out for the length.
LXBOARD_API int ChangeFilePath(const wchar_t* base, const wchar_t* relative, wchar_t* out,
                               int outLength) noexcept;

}  // namespace BoardContentsInterface

#if defined(_WIN32)

namespace BoardManagerInterface {

class LXBOARD_API CMenuItem : public BoardContentsInterface::BoardObject {
public:
    enum State { Normal = 0, Disabled = 1, Actived = 2, ActivedDisabled = 3 };

    CMenuItem(const CMenuItem&) = delete;
    CMenuItem& operator=(const CMenuItem&) = delete;
    virtual ~CMenuItem();

    virtual BOOL Action() = 0;
    virtual BOOL IsActived() = 0;
    virtual BOOL IsEnabled() = 0;
    // The icon of a state; null for other values. The item keeps ownership.
    virtual HICON GetIcon(State state);
    // The tooltip text with "lang://KEY" replaced by the text of KEY in section "SCRIBORA" of the
    // current language. Null buffer: *length receives the length without terminator. Buffer and
    // length: at most *length characters, no terminator, *length set to the number copied.
    // Buffer alone: the whole text and its terminator. FALSE only with neither buffer nor length.
    virtual BOOL GetDescription(wchar_t* buffer, int* length);

protected:
    // Takes ownership of profile (may be null: an item without icons, texts or action).
    // defaultIconFile is the icon file used when nothing else gives an icon; may be null.
    CMenuItem(BoardContentsInterface::IProfile* profile, const wchar_t* defaultIconFile);

    // A value of the item's section; empty when missing.
    std::wstring ReadKey(const wchar_t* key);
    // The profile's folder, the running program's folder and the system folder.
    void PathFolders(std::wstring* profileFolder, std::wstring* programFolder, std::wstring* systemFolder);

    BoardContentsInterface::IProfile* m_pProfile = nullptr;
    std::wstring m_action;  // quotes removed, resolved against the two folders
    lxw::unique_hicon m_hIcons[4];
    wchar_t* m_pszDescription = nullptr;  // as read; null without a profile
};

// Starts its action as a program and, on the next click while it runs, ends it. Unless the item's
// "action_type" is "run/run", the program is tied to a job that ends it when this library is
// unloaded, that is when the host ends.
class LXBOARD_API CMenuItemExec : public CMenuItem {
public:
    CMenuItemExec(BoardContentsInterface::IProfile* profile, const wchar_t* defaultIconFile);
    // Closes the handle of the last program; the program keeps running.
    ~CMenuItemExec() override;

    BOOL Action() override;
    BOOL IsActived() override;
    BOOL IsEnabled() override;

    // The process handle of the last started program (null when none); the item keeps it.
    HANDLE GetProcess() const noexcept { return m_hProcess.get(); }

private:
    lxw::unique_handle m_hProcess;
};

}  // namespace BoardManagerInterface

#endif  // _WIN32
