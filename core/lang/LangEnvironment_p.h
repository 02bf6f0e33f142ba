#pragma once
// The language manager's default surroundings, one per module.

#include "LxBoard/LangManager.h"

namespace lxboard::lang {

ILangEnvironment* CreateDefaultEnvironment(const void* module);
// The code page to read a language file with: one the system can convert (EUC-KR files read
// through its superset, the unified Korean code page, where the former is not installed).
UINT UsableCodePage(int codePage);

}  // namespace lxboard::lang
