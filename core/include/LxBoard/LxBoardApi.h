#pragma once
// Export marker of the board core library. Classes and functions that the host, the skin and
// the plug-ins use carry LXBOARD_API; natively (tests, fuzzing, benchmarks) it is empty.

#if defined(_WIN32)
#if defined(LXBOARD_BUILDING)
#define LXBOARD_API __declspec(dllexport)
#else
#define LXBOARD_API __declspec(dllimport)
#endif
#else
#define LXBOARD_API
#endif
