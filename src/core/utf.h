// Strict conversions between the program's UTF-8 texts and the UTF-16 texts
// of Windows calls and files. Invalid input is never replaced: it raises
// win32::Utf8ConversionException (core/exceptions.h) with the system's error
// code, 1113 for an invalid sequence.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <cstddef>
#include <string_view>

// An empty text gives an empty text. Throws the exception of kind 0, or
// gf_inputTooLongError() for a text longer than the largest int.
std::wstring gf_utf8ToUtf16(std::string_view text);

// Throws the exception of kind 1, or gf_inputTooLongError().
std::string gf_utf16ToUtf8(std::wstring_view text);

// "Input string too long: size_t-length doesn't fit into int."
std::overflow_error gf_inputTooLongError();

// A path's text in UTF-8 for log lines and messages, and the path named by a
// UTF-8 text; both keep every character, whatever the ANSI code page.
std::string gf_pathToUtf8(const std::filesystem::path& path);
std::filesystem::path gf_utf8ToPath(std::string_view text);

// The characters of a UTF-8 text, counted by their lead bytes: what a user
// counts in a typed text, whatever its bytes.
std::size_t gf_utf8CharacterCount(std::string_view text);
