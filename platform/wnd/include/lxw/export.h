/*
 * Marks classes as exported while LXWND_BUILDING is defined, else as imported.
 */
#pragma once

#if defined(LXWND_BUILDING)
#define LXWND_API __declspec(dllexport)
#else
#define LXWND_API __declspec(dllimport)
#endif
