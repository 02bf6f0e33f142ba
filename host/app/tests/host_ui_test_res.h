/*
 * Resource ids for the test dialog and its three controls.
 */
#pragma once
#define IDD_BUTTONS 300
#define IDC_PUSH 301
#define IDC_CHECK 302
#define IDC_PUSH2 303
