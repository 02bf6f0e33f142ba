#pragma once
// Conversion between file bytes and text. On Windows it is the system's own conversion; natively
// a stand-in (UTF-8 for 65001, Latin-1 for every other code page) serves tests and fuzzing.

#include <string>

#include "LxBoard/LxTypes.h"

namespace lxboard::profile {

std::wstring DecodeText(const char* bytes, std::size_t size, UINT codePage);
// False when some character cannot be held by the code page (out then holds a lossy form).
bool EncodeText(const std::wstring& text, UINT codePage, std::string& out);

}  // namespace lxboard::profile
