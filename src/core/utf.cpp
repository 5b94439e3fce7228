#include "core/utf.h"

#include <windows.h>

#include <climits>

#include "core/exceptions.h"

namespace {

constexpr const char* kInvalidUtf8 = "Invalid UTF-8 sequence found in input string.";
constexpr const char* kInvalidUtf16 = "Invalid UTF-16 sequence found in input string.";

[[noreturn]] void lf_throwConversion(const char* otherwise, const char* invalid, int kind) {
  const DWORD error = GetLastError();
  throw win32::Utf8ConversionException(error == ERROR_NO_UNICODE_TRANSLATION ? invalid : otherwise,
                                       static_cast<int>(error), kind);
}

}  // namespace

std::overflow_error gf_inputTooLongError() {
  return std::overflow_error("Input string too long: size_t-length doesn't fit into int.");
}

std::wstring gf_utf8ToUtf16(std::string_view text) {
  if (text.empty()) {
    return {};
  }
  if (text.size() > static_cast<std::size_t>(INT_MAX)) {
    throw gf_inputTooLongError();
  }
  const int length = static_cast<int>(text.size());
  const int needed = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), length, nullptr, 0);
  if (needed == 0) {
    lf_throwConversion(
        "Cannot get result string length when converting from UTF-8 to UTF-16 (MultiByteToWideChar failed).",
        kInvalidUtf8, 0);
  }
  std::wstring result(static_cast<std::size_t>(needed), L'\0');
  if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), length, result.data(), needed) == 0) {
    lf_throwConversion("Cannot convert from UTF-8 to UTF-16 (MultiByteToWideChar failed).", kInvalidUtf8, 0);
  }
  return result;
}

std::string gf_utf16ToUtf8(std::wstring_view text) {
  if (text.empty()) {
    return {};
  }
  if (text.size() > static_cast<std::size_t>(INT_MAX)) {
    throw gf_inputTooLongError();
  }
  const int length = static_cast<int>(text.size());
  const int needed =
      WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), length, nullptr, 0, nullptr, nullptr);
  if (needed == 0) {
    lf_throwConversion(
        "Cannot get result string length when converting from UTF-16 to UTF-8 (WideCharToMultiByte failed).",
        kInvalidUtf16, 1);
  }
  std::string result(static_cast<std::size_t>(needed), '\0');
  if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), length, result.data(), needed, nullptr,
                          nullptr) == 0) {
    lf_throwConversion("Cannot convert from UTF-16 to UTF-8 (WideCharToMultiByte failed).", kInvalidUtf16, 1);
  }
  return result;
}

std::string gf_pathToUtf8(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  // One copy of the bytes (the scans convert tens of thousands of paths).
  return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

std::size_t gf_utf8CharacterCount(std::string_view text) {
  std::size_t count = 0;
  for (const char c : text) {
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
      ++count;
    }
  }
  return count;
}

std::filesystem::path gf_utf8ToPath(std::string_view text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}
