#include <windows.h>

#include <cstring>
#include <string>

#include "window_system.h"

using win32::detail::appendUtf8;
using win32::detail::kReplacement;

namespace {

bool lf_isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Decodes the sequence at the start of `bytes`. On success `value` is the
// scalar value and the result its length; on failure `value` is kReplacement
// and the result is the length of the longest valid beginning of a sequence
// (at least 1), so that a replacement covers exactly that much.
int lf_decodeUtf8(const unsigned char* bytes, std::size_t available, char32_t& value, bool& valid) {
  const unsigned char lead = bytes[0];
  valid = false;
  value = kReplacement;
  if (lead < 0x80) {
    value = lead;
    valid = true;
    return 1;
  }
  int length = 0;
  // The allowed range of the second byte keeps out overlong forms (E0, F0),
  // UTF-16 surrogates (ED) and values above U+10FFFF (F4).
  unsigned char secondLow = 0x80;
  unsigned char secondHigh = 0xBF;
  char32_t result = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    result = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    result = lead & 0x0F;
    if (lead == 0xE0) {
      secondLow = 0xA0;
    } else if (lead == 0xED) {
      secondHigh = 0x9F;
    }
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    result = lead & 0x07;
    if (lead == 0xF0) {
      secondLow = 0x90;
    } else if (lead == 0xF4) {
      secondHigh = 0x8F;
    }
  } else {
    return 1;  // a stray continuation byte, C0, C1 or F5..FF
  }
  for (int i = 1; i < length; ++i) {
    if (static_cast<std::size_t>(i) >= available) {
      return i;  // truncated at the end of the input
    }
    const unsigned char byte = bytes[i];
    const bool inRange = i == 1 ? (byte >= secondLow && byte <= secondHigh) : lf_isContinuation(byte);
    if (!inRange) {
      return i;
    }
    result = (result << 6) | (byte & 0x3F);
  }
  value = result;
  valid = true;
  return length;
}

void lf_appendUtf16(std::u16string& out, char32_t value) {
  if (value < 0x10000) {
    out.push_back(static_cast<char16_t>(value));
  } else {
    value -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (value >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (value & 0x3FF)));
  }
}

bool lf_isUtf8CodePage(UINT codePage) { return codePage == CP_UTF8 || codePage == CP_ACP; }

int lf_fail(DWORD error) {
  SetLastError(error);
  return 0;
}

std::size_t lf_wideLength(LPCWSTR text) {
  std::size_t length = 0;
  while (text[length] != 0) {
    ++length;
  }
  return length;
}

}  // namespace

int WINAPI MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte,
                               LPWSTR lpWideCharStr, int cchWideChar) {
  if (!lf_isUtf8CodePage(CodePage)) {
    return lf_fail(ERROR_INVALID_PARAMETER);
  }
  if ((dwFlags & ~static_cast<DWORD>(MB_ERR_INVALID_CHARS)) != 0) {
    return lf_fail(ERROR_INVALID_FLAGS);
  }
  if (lpMultiByteStr == nullptr || cbMultiByte == 0 || cbMultiByte < -1 || cchWideChar < 0 ||
      (lpWideCharStr == nullptr && cchWideChar != 0)) {
    return lf_fail(ERROR_INVALID_PARAMETER);
  }
  const std::size_t inputLength =
      cbMultiByte == -1 ? std::strlen(lpMultiByteStr) + 1 : static_cast<std::size_t>(cbMultiByte);
  const auto* bytes = reinterpret_cast<const unsigned char*>(lpMultiByteStr);
  const bool strict = (dwFlags & MB_ERR_INVALID_CHARS) != 0;

  std::u16string units;
  units.reserve(inputLength);
  for (std::size_t at = 0; at < inputLength;) {
    char32_t value = 0;
    bool valid = false;
    at += static_cast<std::size_t>(lf_decodeUtf8(bytes + at, inputLength - at, value, valid));
    if (!valid && strict) {
      return lf_fail(ERROR_NO_UNICODE_TRANSLATION);
    }
    lf_appendUtf16(units, value);
  }
  if (units.size() > static_cast<std::size_t>(INT32_MAX)) {
    return lf_fail(ERROR_INSUFFICIENT_BUFFER);
  }
  const int needed = static_cast<int>(units.size());
  if (cchWideChar == 0) {
    return needed;
  }
  if (needed > cchWideChar) {
    return lf_fail(ERROR_INSUFFICIENT_BUFFER);
  }
  for (int i = 0; i < needed; ++i) {
    lpWideCharStr[i] = static_cast<WCHAR>(units[static_cast<std::size_t>(i)]);
  }
  return needed;
}

int WINAPI WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar,
                               LPSTR lpMultiByteStr, int cbMultiByte, LPCSTR lpDefaultChar,
                               LPBOOL lpUsedDefaultChar) {
  if (!lf_isUtf8CodePage(CodePage)) {
    return lf_fail(ERROR_INVALID_PARAMETER);
  }
  if ((dwFlags & ~static_cast<DWORD>(WC_ERR_INVALID_CHARS)) != 0) {
    return lf_fail(ERROR_INVALID_FLAGS);
  }
  // UTF-8 can encode every character, so a default character makes no sense
  // for it; Windows refuses one for CP_UTF8.
  if (lpWideCharStr == nullptr || cchWideChar == 0 || cchWideChar < -1 || cbMultiByte < 0 ||
      (lpMultiByteStr == nullptr && cbMultiByte != 0) || lpDefaultChar != nullptr ||
      lpUsedDefaultChar != nullptr) {
    return lf_fail(ERROR_INVALID_PARAMETER);
  }
  const std::size_t inputLength =
      cchWideChar == -1 ? lf_wideLength(lpWideCharStr) + 1 : static_cast<std::size_t>(cchWideChar);
  const bool strict = (dwFlags & WC_ERR_INVALID_CHARS) != 0;

  std::string bytes;
  bytes.reserve(inputLength);
  for (std::size_t at = 0; at < inputLength; ++at) {
    const auto unit = static_cast<std::uint32_t>(lpWideCharStr[at]);
    char32_t value = kReplacement;
    bool valid = true;
    if (unit > 0xFFFF) {
      valid = false;  // not a UTF-16 code unit at all
    } else if (unit >= 0xD800 && unit <= 0xDBFF) {
      const auto next = at + 1 < inputLength ? static_cast<std::uint32_t>(lpWideCharStr[at + 1]) : 0u;
      if (next >= 0xDC00 && next <= 0xDFFF) {
        value = 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00);
        ++at;
      } else {
        valid = false;
      }
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
      valid = false;
    } else {
      value = unit;
    }
    if (!valid && strict) {
      return lf_fail(ERROR_NO_UNICODE_TRANSLATION);
    }
    appendUtf8(bytes, valid ? value : kReplacement);
  }
  if (bytes.size() > static_cast<std::size_t>(INT32_MAX)) {
    return lf_fail(ERROR_INSUFFICIENT_BUFFER);
  }
  const int needed = static_cast<int>(bytes.size());
  if (cbMultiByte == 0) {
    return needed;
  }
  if (needed > cbMultiByte) {
    return lf_fail(ERROR_INSUFFICIENT_BUFFER);
  }
  std::memcpy(lpMultiByteStr, bytes.data(), bytes.size());
  return needed;
}
