#pragma once
// The host's version texts and the addresses the about box and the crash reporter show. The
// addresses are settings of the build (SCRIBORA_WEB_ADDRESS, SCRIBORA_SUPPORT_MAIL).

#ifndef SCRIBORA_WEB_ADDRESS
#define SCRIBORA_WEB_ADDRESS L"https://www.scribora.example/"
#endif
#ifndef SCRIBORA_SUPPORT_MAIL
#define SCRIBORA_SUPPORT_MAIL L"support@scribora.example"
#endif

// Shown on the splash and in the about box.
constexpr const wchar_t kHostVersionText[] = L"1.11.1.8 b";
// Given to the crash reporter.
constexpr const wchar_t kCrashAppVersion[] = L"1.8.4";
constexpr const wchar_t kProductWebAddress[] = SCRIBORA_WEB_ADDRESS;
constexpr const wchar_t kSupportMailAddress[] = SCRIBORA_SUPPORT_MAIL;
