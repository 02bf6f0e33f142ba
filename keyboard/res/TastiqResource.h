#pragma once
// Resource ids of Tastiq.exe (res/Tastiq.rc). The pictures and the program icon are drawn at
// build time (res/tastiq.json); their ids are in the generated tastiq.h.

#define IDD_ABOUTBOX 100
#define IDS_ABOUTBOX 101
#define IDD_TASTIQEXE_DIALOG 102
#define IDR_MAINFRAME 128
#define IDD_OPTIONS 144

#define IDC_DEVICE_CONNECT 1001
#define IDC_USE_HID_TPT 1002
#define IDC_USE_SENSOR_KBD 1003
