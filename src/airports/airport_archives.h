// Where the airport file of an airport code lies and how it is fetched.
//
// A file can lie in the program's own folders (generated from an installed
// add-on airport), on the download server as an archived file reached
// through a link file (CODE.txt) that the add-on scan left in those folders,
// or only on the server as a stock file. Server paths are relative to the
// simulator folder of the download server ("MSFS/" or "MSFS2024/"):
//   archive/stock/CODE.xml, archive/simaddon/CODE.xml,
//   archive/thirdparty/Publisher%20Name/CODE.xml
//
// Runs on the thread that chooses and loads the park airport, and at the end
// of the add-on scan on the start-up worker and its scan tasks (the offline
// learning tests of many codes at once); every download has an easy handle
// of its own.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// CODE.xml and CODE.txt as relative paths.
std::filesystem::path gf_icaoXmlPath(const std::string& code);
std::filesystem::path gf_icaoTxtPath(const std::string& code);

// The path of the airport's file: a local path as UTF-8 text beginning with
// "airports", or a path on the download server; empty when there is none.
// In order: the thirdparty link, the thirdparty file, the simulator add-on
// link, the simulator add-on file, the stock file on the server.
std::string gf_findApfPath(const std::string& code);

// Whether a file can be had for the code: a file or link in my_thirdparty or
// my_simaddon, or the stock file on the server.
bool gf_apfAvailable(const std::string& code);

// The server has archive/stock/CODE.xml (in the "MSFS/" folder). Costs a
// full download into the scratch file CODE.xml, deleted afterwards.
bool gf_stockApfOnServer(const std::string& code);

// The first line of a link file, cut back to its last 'l' (the end of
// ".xml"); false when the file cannot be opened or has no line.
bool gf_readLinkFile(const std::filesystem::path& path, std::string& target);

// The archived-file path of a link line for `code`, with the publisher's name
// percent-encoded; none when the line is not archive/stock/CODE.xml,
// archive/simaddon/CODE.xml or archive/thirdparty/<one folder name>/CODE.xml.
// Link lines come from a scan or from a downloaded archive, and decide which
// URL is fetched and where its learned file is written.
std::optional<std::string> gf_archivedApfPath(std::string_view line, const std::string& code);

// Each "%XY" with two hex digits read back as its byte; any other '%' stays.
std::string gf_percentDecode(std::string_view text);

// A name that can stand as one folder or file name inside the program's
// folders: no separators, drive colons, control or reserved characters, no
// "." or "..", no blank or dot at its end, no Windows device name.
bool gf_isSafePathComponent(std::string_view name);
// The name made safe: reserved characters become '_', blanks and dots at the
// ends go, an empty or device name gets a '_' in front. Safe names stay.
std::string gf_safePathComponent(std::string_view name);

// Fetches a server path into `localFile`. Stock and simulator add-on files
// always come from "MSFS/", thirdparty files from the folder of the
// simulator served. Empty on success, else the logged error text.
std::string gf_downloadApf(const std::string& serverPath, const std::filesystem::path& localFile);

// The stock file of the code on the server has quality factors and a WEEK
// parameter above 15: the airport is worth learning offline. A stock file
// that cannot be fetched or read logs "CODE Not suitable for offline
// learning".
bool gf_offlineLearningSuitable(const std::string& code);

// The same test in two steps, so that the add-on scan can ask the server for
// many codes at once and still log in the order of its codes: the download
// and the test without a log line (safe to run for different codes at once,
// each has a scratch file of its own), then the verdict, which logs the line
// for a stock file not fetched and is true when suitable.
enum class OfflineLearning { Suitable, Unsuitable, NotFetched };
OfflineLearning gf_judgeOfflineLearning(const std::string& code);
bool gf_offlineLearningVerdict(const std::string& code, OfflineLearning judged);
