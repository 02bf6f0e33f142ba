/*
 * Shows the stored settings, lets the user change them and writes them back on Apply. UpdateData
 * moves values between the controls and the members through DoDataExchange; WriteSettingsFile then
 * builds the file from the members and the language box. OnLangChange sets the texts and the
 * reading direction, and ends in SetExpanded, which places the lower controls and sizes the
 * window. Both work on m_placed, the record of control positions in the coordinates of the current
 * layout, so OnInitDialog has to fill it first.
 */
#include "ScriboraCfgDlg.h"

#include <commctrl.h>
#include <objidl.h>
#include <gdiplus.h>

#include <algorithm>
#include <iterator>
#include <string>

#include "CfgSystem.h"
#include "LxBoard/LxProfile.h"
#include "ScriboraSettings.h"
#include "ScriboraSettingsDocument.h"
#include "cfg_pictures.h"
#include "lxdraw/DrawingHelpers.h"
#include "resource.h"

namespace {

constexpr const wchar_t* kTextSection = L"SCRIBRA_CFG";

// The controls that carry translated texts, in the order they are set, with their keys.
struct ControlText {
    int id;
    const wchar_t* key;
};
constexpr ControlText kControlTexts[] = {
    {IDC_STATIC_LANGUAGE, L"TEXT_LANGUAGE"},
    {IDC_CHECK_AUTO_HIDE_CURSOR, L"TEXT_AUTO_HIDE_CURSOR"},
    {IDC_CHECK_CLICK_SOUND, L"TEXT_USE_CLICK_SOUND"},
    {IDC_CHECK_USE_HID_TPT, L"TEXT_USE_HID_TPT"},
    {IDC_CHECK_SAVE_HISTORY, L"TEXT_USE_SAVE_HISTORY"},
    {IDC_STATIC_DAYS, L"TEXT_DAYS"},
    {IDC_CHECK_SCRNLOCK_ANIMATION, L"TEXT_USE_SCRNLOCK_ANIMATION"},
    {IDC_BUTTON_APPLY, L"BTN_CAPTION_APPLY"},
    {IDC_BUTTON_CANCEL, L"BTN_CAPTION_CANCEL"},
    {IDC_GROUP_SIDEBAR, L"TEXT_SIDEBAR_LOC"},
    {IDC_RADIO_SIDEBAR_FIRST, L"TEXT_ALIGN_LEFT"},
    {IDC_RADIO_SIDEBAR_SECOND, L"TEXT_ALIGN_RIGHT"},
    {IDC_CHECK_AUTORUN, L"TEXT_RUN_AUTORUN"},
};

// The controls mirrored when the reading direction changes.
constexpr int kMirrored[] = {IDC_EDIT_DAYS, IDC_BUTTON_APPLY, IDC_BUTTON_CANCEL};

// Changes just the one style bit and writes the style only if it differs. Nothing is redrawn here;
// the callers do that.
void SetLayoutRtl(HWND hwnd, bool rightToLeft) {
    LONG_PTR ex = ::GetWindowLongPtrW(hwnd, GWL_EXSTYLE);
    const LONG_PTR wanted =
        rightToLeft ? (ex | WS_EX_LAYOUTRTL) : (ex & ~static_cast<LONG_PTR>(WS_EX_LAYOUTRTL));
    if (wanted != ex) ::SetWindowLongPtrW(hwnd, GWL_EXSTYLE, wanted);
}

// Gives the system's text for an error without its closing line break, or for an unknown code a
// plain text such as "Error 12345". FormatMessageW allocates the buffer, which is why it is copied
// and then released with LocalFree.
std::wstring SystemMessage(DWORD error) {
    wchar_t* text = nullptr;
    const DWORD n = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring message = n && text ? std::wstring(text, n) : L"Error " + std::to_wstring(error);
    if (text) ::LocalFree(text);
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r')) message.pop_back();
    return message;
}

void DrawCentred(Gdiplus::Graphics& g, Gdiplus::Image* image, const lxcfg::Rect& r) {
    if (image == nullptr || image->GetLastStatus() != Gdiplus::Ok) return;
    const int w = static_cast<int>(image->GetWidth());
    const int h = static_cast<int>(image->GetHeight());
    // Drawn at its own size, not scaled. In a frame from 10 to 110 an image 60 wide starts at 10 +
    // (100 - 60) / 2 = 30; an image larger than the frame sticks out evenly on both sides.
    g.DrawImage(image, r.left + (r.Width() - w) / 2, r.top + (r.Height() - h) / 2, w, h);
}

}  // namespace

CScriboraCfgDlg::CScriboraCfgDlg() : lxw::CLxDialog(IDD_SCRIBORACFG_DIALOG) {
    m_icon = ::LoadIconW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_MAINFRAME));
}

CScriboraCfgDlg::~CScriboraCfgDlg() = default;

void CScriboraCfgDlg::DoDataExchange(lxw::CLxDataExchange& dx) {
    dx.Check(IDC_CHECK_USE_HID_TPT, m_useHidTpt);
    dx.Check(IDC_CHECK_AUTO_HIDE_CURSOR, m_autoHideCursor);
    dx.Check(IDC_CHECK_CLICK_SOUND, m_clickSound);
    // Must come before the Days part below, which depends on this member. EnableDays also relies
    // on it being read even when Days is then refused.
    dx.Check(IDC_CHECK_SAVE_HISTORY, m_saveHistories);
    dx.Radio(IDC_RADIO_SIDEBAR_FIRST, IDC_RADIO_SIDEBAR_SECOND, m_sidebarChoice);
    dx.Check(IDC_CHECK_AUTORUN, m_startWithWindows);
    if (dx.Saving() && !m_saveHistories) {
        // Histories off: the box is disabled and Days is not checked, so a stored value out of
        // range never blocks Apply. What the box shows is kept; text that is no number keeps the
        // value read.
        BOOL number = FALSE;
        const UINT shown = ::GetDlgItemInt(dx.GetDialog(), IDC_EDIT_DAYS, &number, TRUE);
        if (number) m_days = static_cast<int>(shown);
    } else {
        // A value outside the limits makes UpdateData(true) fail, which OnBnClickedApply answers
        // with its message.
        dx.Int(IDC_EDIT_DAYS, m_days, lxsettings::kMinDays, lxsettings::kMaxDays);
    }
    dx.Check(IDC_CHECK_SCRNLOCK_ANIMATION, m_screenLockAnimation);
}

lxcfg::Rect CScriboraCfgDlg::ScreenToLeftToRightClient(const RECT& screen) const {
    // The client area's left edge on the screen, whatever the dialog's reading direction.
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    POINT corners[2] = {{0, 0}, {client.right, client.bottom}};
    ::ClientToScreen(m_hWnd, &corners[0]);
    ::ClientToScreen(m_hWnd, &corners[1]);
    // In a mirrored window client x runs from right to left, so the origin lands on the right edge
    // of the screen area; the smaller x is the left edge in both cases. With a client area from
    // 100 to 400 on the screen, a control at 350 to 390 gives 250 to 290 whatever the direction.
    const LONG left = corners[0].x < corners[1].x ? corners[0].x : corners[1].x;
    return lxcfg::Rect{screen.left - left, screen.top - corners[0].y, screen.right - left,
                       screen.bottom - corners[0].y};
}

lxcfg::Rect CScriboraCfgDlg::ControlRect(int id) const {
    // The recorded place wins, as it is in the coordinates of the current layout. The measured one
    // below is left to right, so a control that gets moved has to be in m_placed before the layout
    // is mirrored.
    if (auto it = m_placed.find(id); it != m_placed.end()) return it->second;
    RECT screen{};
    ::GetWindowRect(GetDlgItem(id), &screen);
    return ScreenToLeftToRightClient(screen);
}

void CScriboraCfgDlg::MoveControl(int id, const lxcfg::Rect& r) {
    // The record is kept in step with the window, because ControlRect answers from it and not from
    // the control.
    m_placed[id] = r;
    ::SetWindowPos(GetDlgItem(id), nullptr, r.left, r.top, r.Width(), r.Height(),
                   SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL CScriboraCfgDlg::OnInitDialog() {
    // The controls this dialog moves, in client coordinates of the layout (left to right here).
    for (int id : {IDC_EDIT_DAYS, IDC_BUTTON_APPLY, IDC_BUTTON_CANCEL, IDC_BUTTON_EXPAND, IDC_SEPARATOR,
                   IDC_GROUP_SIDEBAR, IDC_CHECK_AUTORUN}) {
        // The right side is evaluated before the map entry is made, so ControlRect finds no entry
        // yet and measures the real control.
        m_placed[id] = ControlRect(id);
    }
    m_comboLanguage = GetDlgItem(IDC_COMBO_LANGUAGE);

    // 1. The expand button's arrows come from Marlett.
    HWND expand = GetDlgItem(IDC_BUTTON_EXPAND);
    // Starts from the button's present font and replaces face, character set and height. If the
    // button reports no font, the remaining fields stay zero, which leaves the choice to the font
    // mapper.
    LOGFONTW font{};
    if (HFONT current = reinterpret_cast<HFONT>(::SendMessageW(expand, WM_GETFONT, 0, 0))) {
        ::GetObjectW(current, sizeof(font), &font);
    }
    ::lstrcpynW(font.lfFaceName, L"Marlett", LF_FACESIZE);
    font.lfCharSet = SYMBOL_CHARSET;
    // A negative height asks for the character height, here 12 units, rather than the height of
    // the cell.
    font.lfHeight = -12;
    // Kept in a member because WM_SETFONT does not hand over ownership: the font has to live as
    // long as the button uses it.
    m_glyphFont.reset(::CreateFontIndirectW(&font));
    ::SendMessageW(expand, WM_SETFONT, reinterpret_cast<WPARAM>(m_glyphFont.get()), FALSE);
    SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_icon));
    SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_icon));
    // Starts collapsed. The positions recorded above are needed here, since SetExpanded computes
    // the new places from them.
    SetExpanded(FALSE);

    // 2-4. The stored settings, or the configurator's defaults.
    lxsettings::ConfiguratorSettings stored;
    const std::wstring path = lxcfg::SettingsFilePath();
    CLxProfile file;
    // Without a path or a readable file, the values that the structure starts with are shown.
    if (!path.empty() && file.LoadFile(path.c_str())) {
        stored = lxsettings::ReadConfiguratorSettings(lxsettings::ProfileLookup(file));
    }
    m_useHidTpt = stored.useHidTpt;
    m_autoHideCursor = stored.autoHideCursor;
    m_screenLockAnimation = stored.screenLockAnimation;
    m_saveHistories = stored.annotationHistories;
    m_days = stored.days;
    m_sidebarChoice = stored.sidebarChoice;
    m_clickSound = stored.click;
    UpdateData(false);

    // 5-6. Languages.
    CLangManager* lang = CLangManager::GetInstance();
    lang->SetFolder((lxcfg::OwnFolder() + L"\\Language").c_str());
    // A negative number stands for no stored language; the manager's current one is then used.
    if (stored.language >= 0) lang->SetLanguage(stored.language);
    const int current = lang->GetLanguage();
    for (int index = lang->GetFirstLanguage(); index != -1; index = lang->GetNextLanguage()) {
        const std::wstring name = lang->GetLanguageName(index);
        const LRESULT item =
            ::SendMessageW(m_comboLanguage, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
        // An entry that could not be added has no position to attach data to. For the others the
        // language's index is kept as item data, because the position in the box need not be the
        // same number.
        if (item < 0) continue;
        ::SendMessageW(m_comboLanguage, CB_SETITEMDATA, static_cast<WPARAM>(item), index);
        if (index == current) ::SendMessageW(m_comboLanguage, CB_SETCURSEL, static_cast<WPARAM>(item), 0);
    }
    if (::SendMessageW(m_comboLanguage, CB_GETCOUNT, 0, 0) <= 0) ::EnableWindow(m_comboLanguage, FALSE);

    // 7-9.
    EnableDays();
    // Called directly so that the texts are set even when no language was selected above.
    OnLangChange();
    // UpdateData(false) has already run, so the box is set by hand on the next line.
    m_startWithWindows = lxcfg::IsAutoStartRegistered();
    ::CheckDlgButton(m_hWnd, IDC_CHECK_AUTORUN, m_startWithWindows ? BST_CHECKED : BST_UNCHECKED);

    // 10. No visible control looks focused at start.
    ::SetFocus(GetDlgItem(IDC_FOCUS_STEALER));
    // FALSE tells the dialog manager that the focus was set here and must be left alone.
    return FALSE;
}

void CScriboraCfgDlg::SetControlText(int id, const wchar_t* key, bool rightToLeft) {
    HWND control = GetDlgItem(id);
    if (!control) return;
    const std::wstring text = CLangManager::GetInstance()->GetText(kTextSection, key);
    ::SetWindowTextW(control, text.c_str());
    SetLayoutRtl(control, rightToLeft);
    ::RedrawWindow(control, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    ::UpdateWindow(control);
}

void CScriboraCfgDlg::OnLangChange() {
    // Without a window there are no controls to label.
    if (!m_hWnd) return;
    CLangManager* lang = CLangManager::GetInstance();
    const bool rightToLeft = lang->IsRightToLeft() != FALSE;
    SetLayoutRtl(m_hWnd, rightToLeft);
    SetWindowText(lang->GetText(kTextSection, L"TITLE"));
    for (const ControlText& c : kControlTexts) SetControlText(c.id, c.key, rightToLeft);

    // Positions are converted only when the direction really turns. Between two languages of the
    // same direction the places and the sidebar choice stay as they are.
    if (rightToLeft != m_rightToLeft) {
        RECT client{};
        ::GetClientRect(m_hWnd, &client);
        // A window whose layout turns keeps its children where they are on the screen, so their
        // client coordinates flip with it. The three mirrored controls are placed again at the
        // coordinates they had: in the new layout that is their mirrored place on the screen.
        for (auto& [id, rect] : m_placed) {
            // The other controls stay put on the screen, so only their recorded numbers change: in
            // a client area 300 wide, 20 to 80 becomes 220 to 280.
            if (std::find(std::begin(kMirrored), std::end(kMirrored), id) == std::end(kMirrored))
                rect = lxcfg::MirrorHorizontally(rect, client.right);
        }
        for (int id : kMirrored) MoveControl(id, ControlRect(id));
        // The sidebar follows the reading direction. Only the radio group is set: the other
        // controls keep what the user changed and has not applied yet.
        m_sidebarChoice = rightToLeft ? 1 : 0;
        ::CheckRadioButton(m_hWnd, IDC_RADIO_SIDEBAR_FIRST, IDC_RADIO_SIDEBAR_SECOND,
                           IDC_RADIO_SIDEBAR_FIRST + m_sidebarChoice);
    }
    // Repeats the lower layout with the same state, now in the new coordinates; this also carries
    // the separator and the expand button to their mirrored places.
    SetExpanded(m_expanded);
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
    // Stored last, as the test above needs the direction that was in force before this call.
    m_rightToLeft = rightToLeft;
}

void CScriboraCfgDlg::SetExpanded(BOOL expanded) {
    m_expanded = expanded;
    const int show = expanded ? SW_SHOW : SW_HIDE;
    for (int id : {IDC_GROUP_SIDEBAR, IDC_RADIO_SIDEBAR_FIRST, IDC_RADIO_SIDEBAR_SECOND})
        ::ShowWindow(GetDlgItem(id), show);
    // The lowest visible control sets the height of what follows: the sidebar group when expanded,
    // otherwise the start-up box.
    const lxcfg::Rect anchor = ControlRect(expanded ? IDC_GROUP_SIDEBAR : IDC_CHECK_AUTORUN);

    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    const lxcfg::LowerLayout l = lxcfg::LayOutLower(anchor, client.right, ControlRect(IDC_BUTTON_APPLY),
                                                    ControlRect(IDC_BUTTON_CANCEL));
    MoveControl(IDC_SEPARATOR, l.separator);
    MoveControl(IDC_BUTTON_EXPAND, l.expandButton);
    ::SetWindowTextW(GetDlgItem(IDC_BUTTON_EXPAND), expanded ? L"t" : L"u");
    MoveControl(IDC_BUTTON_APPLY, l.apply);
    MoveControl(IDC_BUTTON_CANCEL, l.cancel);

    RECT window{};
    ::GetWindowRect(m_hWnd, &window);
    // The height of title bar and borders, which the window needs on top of its client area. A
    // window of 300 with a client area of 261 gives 39; a new client height of 200 then makes the
    // window 239 high.
    const int frame = (window.bottom - window.top) - (client.bottom - client.top);
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, window.right - window.left, frame + l.clientHeight,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

void CScriboraCfgDlg::EnableDays() {
    ::EnableWindow(GetDlgItem(IDC_EDIT_DAYS), m_saveHistories ? TRUE : FALSE);
    ::EnableWindow(GetDlgItem(IDC_STATIC_DAYS), m_saveHistories ? TRUE : FALSE);
}

void CScriboraCfgDlg::OnPaint(HDC hdc, const PAINTSTRUCT&) {
    ::SetLayout(hdc, LAYOUT_BITMAPORIENTATIONPRESERVED);
    if (::IsIconic(m_hWnd)) {
        RECT client{};
        ::GetClientRect(m_hWnd, &client);
        const int cx = ::GetSystemMetrics(SM_CXICON);
        const int cy = ::GetSystemMetrics(SM_CYICON);
        ::DrawIcon(hdc, (client.right - cx + 1) / 2, (client.bottom - cy + 1) / 2, m_icon);
        return;
    }
    // The pictures belong to the sidebar group and are drawn only while it is shown.
    if (!m_expanded) return;
    // Loaded at the first expanded painting and then kept; a picture that could not be loaded is
    // tried again at the next one.
    if (!m_pictureFirst)
        m_pictureFirst = LoadImageFromResource(::GetModuleHandleW(nullptr), L"PNG", IDP_SIDEBAR_FIRST);
    if (!m_pictureSecond)
        m_pictureSecond = LoadImageFromResource(::GetModuleHandleW(nullptr), L"PNG", IDP_SIDEBAR_SECOND);
    Gdiplus::Graphics g(hdc);
    RECT first{};
    RECT second{};
    ::GetWindowRect(GetDlgItem(IDC_FRAME_PICTURE_FIRST), &first);
    ::GetWindowRect(GetDlgItem(IDC_FRAME_PICTURE_SECOND), &second);
    // The layout set at the top leaves out LAYOUT_RTL, so this device context runs left to right
    // even in a mirrored dialog, and the frames are converted to match. They are not in m_placed
    // and are measured at each painting.
    DrawCentred(g, m_pictureFirst.get(), ScreenToLeftToRightClient(first));
    DrawCentred(g, m_pictureSecond.get(), ScreenToLeftToRightClient(second));
}

LRESULT CScriboraCfgDlg::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_QUERYDRAGICON) return reinterpret_cast<LRESULT>(m_icon);
    return CLxDialog::WindowProc(msg, wParam, lParam);
}

bool CScriboraCfgDlg::OnCmdMsg(UINT id, UINT code, HWND control) {
    if (id == IDC_COMBO_LANGUAGE && code == CBN_SELCHANGE) {
        OnCbnSelchangeLanguage();
        return true;
    }
    if (code == BN_CLICKED) {
        switch (id) {
            case IDC_BUTTON_EXPAND: OnBnClickedExpand(); return true;
            case IDC_CHECK_AUTORUN: OnBnClickedAutorun(); return true;
            case IDC_CHECK_SAVE_HISTORY: OnBnClickedSaveHistory(); return true;
            case IDC_BUTTON_APPLY: OnBnClickedApply(); return true;
            // This button has its own id, so it is passed on to the dialog's cancelling by hand.
            case IDC_BUTTON_CANCEL: OnCancel(); return true;
            default: break;
        }
    }
    return CLxDialog::OnCmdMsg(id, code, control);
}

void CScriboraCfgDlg::OnCbnSelchangeLanguage() {
    const LRESULT item = ::SendMessageW(m_comboLanguage, CB_GETCURSEL, 0, 0);
    if (item == CB_ERR) return;
    const LRESULT index = ::SendMessageW(m_comboLanguage, CB_GETITEMDATA, static_cast<WPARAM>(item), 0);
    // Uses the index stored by OnInitDialog, not the position in the box. The new texts are set in
    // OnLangChange, not here.
    CLangManager::GetInstance()->SetLanguage(static_cast<int>(index));
}

void CScriboraCfgDlg::OnBnClickedExpand() { SetExpanded(!m_expanded); }

void CScriboraCfgDlg::OnBnClickedSaveHistory() {
    // Reads the box into m_saveHistories first, because EnableDays goes by the member.
    UpdateData(true);
    EnableDays();
}

void CScriboraCfgDlg::OnBnClickedAutorun() {
    // Only the box is read here: a Days value being typed is checked by Apply.
    m_startWithWindows = ::IsDlgButtonChecked(m_hWnd, IDC_CHECK_AUTORUN) == BST_CHECKED;
    OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof(info);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    // Before Windows 6.0 there is no elevation prompt and so no shield to show.
    if (!::GetVersionExW(&info) || info.dwMajorVersion < 6) return;
#pragma GCC diagnostic pop
    const bool shield =
        lxcfg::ApplyNeedsShield(lxcfg::IsProcessElevated() != FALSE, m_startWithWindows != FALSE,
                                lxcfg::IsAutoStartRegistered() != FALSE);
    ::SendMessageW(GetDlgItem(IDC_BUTTON_APPLY), BCM_SETSHIELD, 0, shield ? TRUE : FALSE);
}

// Works from the members, so UpdateData(true) has to succeed first, and a language must be
// selected, as its index is read from the box. On false, *error holds a code for SystemMessage.
bool CScriboraCfgDlg::WriteSettingsFile(DWORD* error) {
    lxsettings::ConfiguratorSettings s;
    const LRESULT item = ::SendMessageW(m_comboLanguage, CB_GETCURSEL, 0, 0);
    s.language =
        static_cast<int>(::SendMessageW(m_comboLanguage, CB_GETITEMDATA, static_cast<WPARAM>(item), 0));
    s.useHidTpt = m_useHidTpt != FALSE;
    s.screenLockAnimation = m_screenLockAnimation != FALSE;
    s.autoHideCursor = m_autoHideCursor != FALSE;
    s.annotationHistories = m_saveHistories != FALSE;
    s.days = m_days;
    s.sidebarChoice = m_sidebarChoice == 1 ? 1 : 0;
    s.click = m_clickSound != FALSE;

    const std::wstring path = lxcfg::SettingsFilePath();
    if (path.empty()) {
        *error = ERROR_PATH_NOT_FOUND;
        return false;
    }
    CLxProfile profile;
    if (!lxsettings::FillProfile(profile, lxsettings::ApplyEntries(s))) {
        *error = ERROR_INVALID_DATA;
        return false;
    }
    // Written beside the old file and put in its place: a failure part-way leaves the old file.
    ::SetLastError(0);
    // The last error was cleared beforehand, so a zero found after a failed save means the system
    // gave no reason, and a general write error is reported instead.
    if (!profile.SaveFile(path.c_str())) {
        *error = ::GetLastError() ? ::GetLastError() : ERROR_WRITE_FAULT;
        return false;
    }
    return true;
}

void CScriboraCfgDlg::OnBnClickedApply() {
    if (!UpdateData(true)) {
        // The one value that can be refused.
        ::MessageBoxW(m_hWnd, L"Please enter an integer between 1 and 365.", GetWindowText().c_str(),
                      MB_OK | MB_ICONEXCLAMATION);
        ::SetFocus(GetDlgItem(IDC_EDIT_DAYS));
        ::SendMessageW(GetDlgItem(IDC_EDIT_DAYS), EM_SETSEL, 0, -1);
        return;
    }
    // Without a selected language there is no index to store, so Apply ends before it touches the
    // file.
    if (::SendMessageW(m_comboLanguage, CB_GETCURSEL, 0, 0) == CB_ERR) return;

    DWORD error = 0;
    if (!WriteSettingsFile(&error)) {
        // Nothing was applied: say why and stay, so the user can try again.
        const std::wstring text = lxcfg::SettingsFilePath() + L"\n\n" + SystemMessage(error);
        ::MessageBoxW(m_hWnd, text.c_str(), GetWindowText().c_str(), MB_OK | MB_ICONERROR);
        return;
    }

    lxcfg::CWinStartupSystem system(m_hWnd);
    // The dialog also stays open after a successful elevated start, not only when the prompt was
    // declined.
    if (lxcfg::FinishApply(system, m_startWithWindows != FALSE) == lxcfg::ApplyEnd::CloseDialog)
        EndDialog(IDOK);
}
