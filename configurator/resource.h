#pragma once
// Resource ids of the configurator. The icon and the two sidebar pictures are drawn at build time
// (res/cfg_pictures.json); their ids are in the generated cfg_pictures.h.

#define IDD_SCRIBORACFG_DIALOG 102

#define IDC_COMBO_LANGUAGE 1000
#define IDC_CHECK_USE_HID_TPT 1002
#define IDC_STATIC_LANGUAGE 1003
#define IDC_CHECK_AUTO_HIDE_CURSOR 1004
#define IDC_GROUP_SIDEBAR 1005
#define IDC_RADIO_SIDEBAR_FIRST 1006
#define IDC_RADIO_SIDEBAR_SECOND 1007
#define IDC_FRAME_PICTURE_FIRST 1008
#define IDC_FRAME_PICTURE_SECOND 1009
#define IDC_SEPARATOR 1010
#define IDC_BUTTON_EXPAND 1011
#define IDC_CHECK_CLICK_SOUND 1012
#define IDC_CHECK_SCRNLOCK_ANIMATION 1013
#define IDC_CHECK_AUTORUN 1014
#define IDC_CHECK_SAVE_HISTORY 1015
#define IDC_EDIT_DAYS 1016
#define IDC_STATIC_DAYS 1017
#define IDC_FOCUS_STEALER 1018
#define IDC_BUTTON_APPLY 1019
#define IDC_BUTTON_CANCEL 1020
