#pragma once
// Reading and writing the values of an item's section view, with language references resolved
// on reading ("lang://KEY" becomes the current language's text).

#include <LxBoard/IProfile.h>

#include <string>

namespace SystemToolbar {

// The number of values of a key (0 when absent).
int GetEntryDataCount(BoardContentsInterface::IProfile* profile, const wchar_t* key);
// index -1: the key's first value; a null key reads the section name; empty when absent.
std::wstring GetEntryString(BoardContentsInterface::IProfile* profile, const wchar_t* key, int index);
BOOL SetEntryString(BoardContentsInterface::IProfile* profile, const wchar_t* key, const wchar_t* value,
                    int index);

}  // namespace SystemToolbar
