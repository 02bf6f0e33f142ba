#pragma once
// Resource numbers of the host program. Menu ids are the host's command ids.

#define IDR_MAINFRAME 128    // application icon and the main window's menu
#define IDR_POPUP_MENUS 130  // popups of the tray icon and of the shade
#define IDS_APP_TITLE 129    // "Scribora"
#define IDD_ABOUTBOX 100
#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif
#define IDB_SPLASH 198  // 297 x 297, magenta outside the splash shape

// Tool cursors.
#define IDC_TOOL_133 133
#define IDC_TOOL_134 134
#define IDC_TOOL_135 135
#define IDC_TOOL_136 136
#define IDC_TOOL_137 137
#define IDC_TOOL_138 138
#define IDC_TOOL_147 147
#define IDC_TOOL_148 148
#define IDC_TOOL_149 149
#define IDC_TOOL_150 150
#define IDC_TOOL_151 151

// The captured screen's cursors and its screen-lock mark (64 x 55, magenta transparent).
#define IDC_LAYER_DEVICE 207
#define IDC_LAYER_HIDDEN 212
#define IDC_LAYER_STYLUS 214
#define IDB_LOCK_MARK 152
#define IDB_SHADER_CLOSE 208

// About box controls.
#define IDC_ABOUT_VERSION 1000
#define IDC_ABOUT_WEB 1015
#define IDC_ABOUT_MAIL 1016

// Commands.
#define ID_DRAW_ON_WINDOW 32771
#define ID_TO_TRAYICON 32772
#define ID_SHOW_TRAYMENU 32773
#define ID_FILE_MINIMIZE 32774
#define ID_FILE_MAXIMIZE 32775
#define ID_FILE_RESTORE 32776
#define ID_ACTIVE_LAST_MODAL 32777
#define ID_UPDATE_DATA 32778
#define ID_SHADER 32779
#define ID_SHADER_EXIT 32780
#define ID_TEST_1 32781
#define ID_TEST_2 32782
#define ID_DRAW_NORMAL_PEN_1 32784
#define ID_DRAW_SELECT 32785
#define ID_DRAW_MARKER_1 32788
#define ID_DRAW_WRITING_BRUSH_1 32790
#define ID_DRAW_ERASER 32791
#define ID_DRAW_POLYGON_1 32792
#define ID_SETTING_LINE_COLOR 32793
#define ID_SETTING_LINE_WIDTH 32794
#define ID_SETTING_LINE_OPACITY 32795
#define ID_SETTING_SURFACE_COLOR 32796
#define ID_SETTING_SURFACE_OPACITY 32797
#define ID_SETTING_FEATURE 32798
#define ID_SETTING_STAR 32799
#define ID_TRAY_SETTING 32800
#define ID_APP_ABOUT 57664
#define ID_APP_EXIT 57665
