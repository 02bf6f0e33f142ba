#pragma once
// Export marker of the board core library. Classes and functions that the host, the skin and
// the plug-ins use carry LXBOARD_API; natively (tests, fuzzing, benchmarks) it is empty.

// LXBOARD_STATIC: the few classes that a program compiles into itself from the core's sources
// (the keyboard's bitmap) are neither exported nor imported.
#if defined(_WIN32) && !defined(LXBOARD_STATIC)
#if defined(LXBOARD_BUILDING)
#define LXBOARD_API __declspec(dllexport)
#else
#define LXBOARD_API __declspec(dllimport)
#endif
#else
#define LXBOARD_API
#endif
