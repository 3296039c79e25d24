// The one place where a name crosses between the program (WTF-8) and the
// wide Windows API (wchar_t, which is a UTF-16 code unit there). Windows only;
// the conversions themselves are the pure functions of wtf8.hpp.
#pragma once

#ifdef _WIN32
#include <cwchar>
#include <string>

#include "platform/wtf8.hpp"

namespace skedmill::platform {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "the wide Windows API counts in UTF-16 code units");

inline std::wstring windows_name(const std::string& name) {
    const std::u16string units = utf16_from_wtf8(name);
    return std::wstring(units.begin(), units.end());
}

inline std::string name_from_windows(const wchar_t* windows) {
    const std::size_t length = std::wcslen(windows);
    return wtf8_from_utf16(std::u16string(windows, windows + length));
}

}  // namespace skedmill::platform
#endif
