#include "core/text_files.h"

#include <windows.h>

#include <fmt/format.h>

#include <functional>
#include <iterator>
#include <stdexcept>

#include "core/exceptions.h"
#include "core/file_ops.h"
#include "core/log.h"
#include "core/utf.h"
#include "core/window_state.h"

namespace {

void lf_dropCarriageReturn([[maybe_unused]] std::string& line) {
#ifndef _WIN32
  // Windows' text mode has already turned CRLF into LF.
  if (!line.empty() && line.back() == '\r') {
    line.pop_back();
  }
#endif
}

template <typename Container>
void lf_readLinesInto(std::istream& stream, Container& lines) {
  std::string line;
  while (std::getline(stream, line)) {
    lf_dropCarriageReturn(line);
    lines.push_back(std::move(line));
  }
  stream.clear();
}

// Appends the UTF-16 file's lines, converted to UTF-8. Throws what the
// conversion throws.
bool lf_readUtf16Lines(const std::filesystem::path& path, std::vector<std::string>& lines) {
  std::ifstream stream(path, std::ios::binary);
  if (!stream.is_open()) {
    return false;
  }
  const std::string bytes{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
  std::size_t at = 0;
  bool bigEndian = true;
  if (bytes.size() >= 2) {
    const auto first = static_cast<unsigned char>(bytes[0]);
    const auto second = static_cast<unsigned char>(bytes[1]);
    if (first == 0xFF && second == 0xFE) {
      bigEndian = false;
      at = 2;
    } else if (first == 0xFE && second == 0xFF) {
      at = 2;
    }
  }
  std::wstring line;
  auto finishLine = [&lines, &line] {
    std::string text = gf_utf16ToUtf8(line);
    if (!text.empty() && text.back() == '\r') {
      text.pop_back();
    }
    lines.push_back(std::move(text));
    line.clear();
  };
  // A lone byte after the last whole code unit is not a character; it is
  // left out.
  for (; at + 1 < bytes.size(); at += 2) {
    const auto high = static_cast<unsigned char>(bytes[bigEndian ? at : at + 1]);
    const auto low = static_cast<unsigned char>(bytes[bigEndian ? at + 1 : at]);
    const auto unit = static_cast<wchar_t>((high << 8) | low);
    if (unit == L'\n') {
      finishLine();
    } else {
      line.push_back(unit);
    }
  }
  if (!line.empty()) {
    finishLine();
  }
  return true;
}

}  // namespace

std::string_view gf_fileEncodingName(FileEncoding encoding) {
  switch (encoding) {
    case FileEncoding::ANSI:
      return "ANSI";
    case FileEncoding::Unicode:
      return "Unicode";
    case FileEncoding::Unicode_big_endian:
      return "Unicode_big_endian";
    case FileEncoding::UTF8_with_BOM:
      return "UTF8_with_BOM";
    case FileEncoding::UTF8_without_BOM:
      return "UTF8_without_BOM";
    case FileEncoding::none_found:
      return "none_found";
  }
  return "none_found";
}

bool gf_openInputFile(std::ifstream& stream, const std::filesystem::path& path) {
  stream.open(path);
  if (!stream.is_open()) {
    stream.clear();
    return false;
  }
  return true;
}

std::vector<std::string> gf_readLines(std::istream& stream) {
  std::vector<std::string> lines;
  lf_readLinesInto(stream, lines);
  return lines;
}

std::list<std::string> gf_readLinesToList(std::istream& stream) {
  std::list<std::string> lines;
  lf_readLinesInto(stream, lines);
  return lines;
}

std::optional<std::vector<std::string>> gf_readFileLines(const std::filesystem::path& path,
                                                         std::size_t expectedCount) {
  std::vector<std::string> lines;
  lines.reserve(expectedCount);
  std::ifstream stream;
  if (!gf_openInputFile(stream, path)) {
    return std::nullopt;
  }
  lf_readLinesInto(stream, lines);
  if (lines.empty()) {
    return std::nullopt;
  }
  return lines;
}

FileEncoding gf_detectEncoding(const std::filesystem::path& path) {
  HANDLE file = INVALID_HANDLE_VALUE;
  DWORD error = ERROR_SUCCESS;
  try {
    const std::wstring widePath = gf_utf8ToUtf16(gf_pathToUtf8(path));
    file = CreateFileW(widePath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
    error = GetLastError();
  } catch (const win32::Utf8ConversionException& e) {
    error = static_cast<DWORD>(e.errorCode());  // a name that no file can have
  }
  if (file == INVALID_HANDLE_VALUE) {
    gf_logString(fmt::format("cannot open file {} for character encoding, err: {}", gf_pathToUtf8(path), error));
    return FileEncoding::none_found;
  }
  unsigned char start[2] = {};
  DWORD read = 0;
  const BOOL ok = ReadFile(file, start, 2, &read, nullptr);
  CloseHandle(file);
  if (!ok || read < 2) {
    return FileEncoding::ANSI;
  }
  if (start[0] == 0xFF && start[1] == 0xFE) {
    return FileEncoding::Unicode;
  }
  if (start[0] == 0xFE && start[1] == 0xFF) {
    return FileEncoding::Unicode_big_endian;
  }
  if (start[0] == 0xEF && start[1] == 0xBB) {
    return FileEncoding::UTF8_with_BOM;  // the third byte is not tested
  }
  return FileEncoding::ANSI;
}

bool gf_readTextFileAnyEncoding(FileEncoding encoding, const std::filesystem::path& path,
                                std::vector<std::string>& lines) {
  if (encoding == FileEncoding::Unicode || encoding == FileEncoding::Unicode_big_endian) {
    try {
      return lf_readUtf16Lines(path, lines);
    } catch (const win32::Utf8ConversionException& e) {
      g_mainWindow.setInfo(fmt::format("conversion from error from utf16 to utf8, code: {}", e.errorCode()), true);
      return false;
    } catch (const std::runtime_error& e) {
      g_mainWindow.setInfo(std::string("conversion from error from utf16 to utf8: ") + e.what(), true);
      return false;
    }
  }
  std::ifstream stream;
  if (!gf_openInputFile(stream, path)) {
    return false;
  }
  const std::size_t first = lines.size();
  lf_readLinesInto(stream, lines);
  if (encoding == FileEncoding::UTF8_with_BOM && lines.size() > first) {
    lines[first].erase(0, 3);  // the byte-order mark EF BB BF
  }
  return true;
}

namespace {

// Writes through a temporary file in text mode; a failure is logged with
// the system's reason, and the old file stays.
bool lf_writeReplacing(const std::filesystem::path& path, const std::function<void(std::ostream&)>& write) {
  const std::error_code error = gf_writeFileReplacing(path, std::ios::out, write);
  if (error) {
    gf_logError(fmt::format("could not save to \"{}\": {}", gf_pathToUtf8(path), error.message()));
  }
  return !error;
}

}  // namespace

bool gf_writeTextFile(std::string_view text, const std::filesystem::path& path, bool endLine) {
  return lf_writeReplacing(path, [text, endLine](std::ostream& out) {
    out << text;
    if (endLine) {
      out << '\n';
    }
  });
}

bool gf_writeLines(const std::vector<std::string>& lines, const std::filesystem::path& path) {
  return lf_writeReplacing(path, [&lines](std::ostream& out) {
    for (const std::string& line : lines) {
      out << line << '\n';
    }
  });
}
