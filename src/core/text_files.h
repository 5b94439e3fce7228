// Reading and writing the text files of the program and of the user's tools:
// line readers, the encoding test by byte-order mark, reading in whatever
// encoding a file was written, and the plain writers.
#pragma once

#include <filesystem>
#include <fstream>
#include <istream>
#include <list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The encoding of a text file as its first two bytes show it.
enum class FileEncoding : int {
  ANSI = 0,                // no byte-order mark (also a file shorter than two bytes)
  Unicode = 1,             // FF FE: UTF-16, little-endian
  Unicode_big_endian = 2,  // FE FF
  UTF8_with_BOM = 3,       // EF BB
  UTF8_without_BOM = 4,    // never detected; read like ANSI
  none_found = 5,          // the file cannot be opened
};

// The name messages use: "ANSI", "Unicode", ... "none_found".
std::string_view gf_fileEncodingName(FileEncoding encoding);

// Opens `stream` on the file for reading in text mode; false, with the
// stream's error state cleared, when it cannot be opened.
bool gf_openInputFile(std::ifstream& stream, const std::filesystem::path& path);

// Every line up to each line feed until the stream fails, then the stream's
// state is cleared. One carriage return at the end of a line is dropped, so
// files written on Windows (CRLF) read as Windows' text mode reads them.
std::vector<std::string> gf_readLines(std::istream& stream);
std::list<std::string> gf_readLinesToList(std::istream& stream);

// All lines of a file, with room reserved for `expectedCount`; nothing when
// the file cannot be opened or holds no line.
std::optional<std::vector<std::string>> gf_readFileLines(const std::filesystem::path& path,
                                                         std::size_t expectedCount);

// From the first two bytes; none_found (and a log line with the system's
// error code) when the file cannot be opened. The file is always closed.
FileEncoding gf_detectEncoding(const std::filesystem::path& path);

// Appends the file's lines to `lines` as UTF-8 texts without line ends.
// UTF-16 files (encodings 1 and 2) are read in the byte order of their
// byte-order mark (big-endian without one) and converted line by line; a
// line that does not convert ends the reading with a message in the status
// line and false. For encoding 3 the UTF-8 byte-order mark is removed; any
// other encoding is read as bytes. False when the file cannot be opened.
// Lines read before a failure stay in `lines`.
bool gf_readTextFileAnyEncoding(FileEncoding encoding, const std::filesystem::path& path,
                                std::vector<std::string>& lines);

// The writers replace the file (through a temporary file, gf_writeFileReplacing)
// with the text, with a line end when asked, or with each line and its line
// end. False when it could not be written wholly: the old file then stays as
// it was, and the failure is logged with the system's reason
// ("could not save to "<path>": <reason>").
bool gf_writeTextFile(std::string_view text, const std::filesystem::path& path, bool endLine);
bool gf_writeLines(const std::vector<std::string>& lines, const std::filesystem::path& path);
