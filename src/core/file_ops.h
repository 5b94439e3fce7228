// Folder listings and clean-ups, and the system's known folders. Calls of
// the file-system library raise its exceptions, which name the operation
// ("remove", "status", "directory_iterator::directory_iterator").
#pragma once

#include <filesystem>
#include <functional>
#include <ios>
#include <ostream>
#include <string>
#include <system_error>
#include <vector>

// Rewrites a file so that a failure never costs its old content: `write`
// fills a temporary file beside `path` (its name with ".tmp" added), every
// write and the close are checked, and only then does the temporary file
// take the place of `path`. On a failure (a full disk, a read-only folder)
// the old file stays as it was, the temporary file is removed and the
// system's reason is returned; an empty error code means written. `mode`
// adds std::ios::binary where the bytes must stay as they are (text mode
// writes CR LF on Windows).
std::error_code gf_writeFileReplacing(const std::filesystem::path& path, std::ios::openmode mode,
                                      const std::function<void(std::ostream&)>& write);

// The two steps of gf_writeFileReplacing, for a writer that fills the
// temporary file on one thread and puts it in place on another. The first
// fills `temporary` (a name beside the target), checking every write and the
// close, and removes it again on a failure; the second renames it over
// `path`, and when it cannot, removes it and leaves the old file as it was.
// Each returns the system's reason; an empty error code means done.
std::error_code gf_writeTemporaryFile(const std::filesystem::path& temporary, std::ios::openmode mode,
                                      const std::function<void(std::ostream&)>& write);
std::error_code gf_renameOver(const std::filesystem::path& temporary, const std::filesystem::path& path);

// The system's reason for the failure a file stream has just shown (the C
// library leaves it in errno; clear errno before the stream's calls). A
// stream that failed without a failed system call gives an input/output error.
std::error_code gf_streamFailure();

// Copies the file `from` to `to`, replacing `to` when it exists; true when
// copied. The copy goes to a temporary file beside `to` that is then renamed
// over it, so a failed copy leaves the old `to` as it was and no part of the
// copy behind. (mingw-w64's libstdc++ 12 fails copy_file with
// overwrite_existing on an existing target with "File exists", so the
// program never asks it to overwrite.) Raises
// std::filesystem::filesystem_error like copy_file.
bool gf_copyOver(const std::filesystem::path& from, const std::filesystem::path& to);

// True when the file does not exist, else whether removing it worked.
bool gf_removeIfExists(const std::filesystem::path& path);

// Regular files directly in the folder; 0 when the folder does not exist.
int gf_countFiles(const std::filesystem::path& folder);

// The ICAO codes of the generated thirdparty airport files: the names
// (without extension, as narrow texts) of the regular files directly in
// airports/my_thirdparty with the extension ".XML" in any letter case and a
// name of exactly four characters, in listing order.
std::vector<std::string> gf_listXmlFiles();

// Removes every entry of the folder (files and empty subfolders) when it is
// a folder. An entry reported as not removed is logged and the work goes on;
// any failure is raised as hcy::UserErrorException 5 with its message.
void gf_removeAllFiles(const std::filesystem::path& folder);

// The current path of a known folder (CSIDL_APPDATA, CSIDL_LOCAL_APPDATA);
// the empty path when the system has none. Throws the conversion error of
// gf_utf16ToUtf8 for a text that is not valid UTF-16.
std::filesystem::path gf_knownFolderPath(int csidl);
