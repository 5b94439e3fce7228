/*
 * Finds the airport file for a code and reports where it lies, either as a local path or as a
 * server path beginning "archive/". The search runs from the third party folder through the
 * simaddon folder to the stock files on the server, and a link file in a local folder can redirect
 * it to an archived file. Codes, link lines and publisher names are checked here before they
 * become part of a path or URL. Server tests fetch the stock file into a scratch file named after
 * the code and remove it again, and the offline learning judgement parses that same file first.
 */
#include "airports/airport_archives.h"

#include <fmt/format.h>
#include <pugixml.hpp>

#include <algorithm>
#include <array>
#include <cctype>
#include <fstream>
#include <system_error>
#include <vector>

#include "airports/airport_files.h"
#include "core/data_folders.h"
#include "core/downloads.h"
#include "core/log.h"
#include "core/text.h"
#include "core/text_files.h"
#include "core/utf.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kArchivePrefix = "archive/";
constexpr std::string_view kStockFolder = "archive/stock/";

// Offline learning wants a stock file built from more than this many weeks
// of parked traffic.
constexpr int kMinimumWeeksForOfflineLearning = 15;

// Only a missing file counts as "no". Another error, such as denied access, is thrown, so a search
// can't mistake an unreadable folder for an empty one and move on to a source of lower rank.
bool lf_exists(const fs::path& path) {
  std::error_code error;
  const bool found = fs::exists(path, error);
  if (error && error != std::errc::no_such_file_or_directory) {
    throw fs::filesystem_error("cannot test for the airport file", path, error);
  }
  return found;
}

// The scratch file of a server test is gone afterwards, whatever happened.
// A failed download makes no file, so it is looked for first: that spares
// the removal, which takes the working folder's lock, to the many tests of a
// scan that fail.
void lf_removeScratch(const fs::path& path) {
  std::error_code error;
  // When the test itself fails, the removal is still tried; its own error is dropped because the
  // caller already has its answer.
  if (fs::exists(path, error) || error) {
    fs::remove(path, error);
  }
}

bool lf_isUnreserved(unsigned char c) {
  return std::isalnum(c) != 0 || c == '-' || c == '.' || c == '_' || c == '~';
}

// Works byte by byte, so UTF-8 text becomes one escape per byte: "A B" gives "A%20B" and "é" gives
// "%C3%A9". A slash is escaped too, so this takes a single path part, not a whole path.
std::string lf_percentEncode(std::string_view text) {
  std::string encoded;
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (lf_isUnreserved(c)) {
      encoded += ch;
    } else {
      encoded += fmt::format("%{:02X}", c);
    }
  }
  return encoded;
}

// Empty parts are kept, which lets callers rely on the exact count: "a//b" gives three parts and
// an empty text gives one.
std::vector<std::string> lf_splitSlash(std::string_view text) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t slash = text.find('/', start);
    parts.emplace_back(text.substr(start, slash - start));
    if (slash == std::string_view::npos) {
      return parts;
    }
    start = slash + 1;
  }
}

// Windows reserves these names whatever their case or extension, so only the text before the first
// dot counts, without trailing blanks: "nul.xml" and "Com1 .txt" match, "COM10" and "COM0" do not.
bool lf_isDeviceName(std::string_view name) {
  std::string stem(name.substr(0, name.find('.')));
  while (!stem.empty() && stem.back() == ' ') {
    stem.pop_back();
  }
  std::transform(stem.begin(), stem.end(), stem.begin(), [](unsigned char c) { return std::toupper(c); });
  static constexpr std::array<std::string_view, 4> plain{"CON", "PRN", "AUX", "NUL"};
  if (std::find(plain.begin(), plain.end(), stem) != plain.end()) {
    return true;
  }
  return stem.size() == 4 && (stem.starts_with("COM") || stem.starts_with("LPT")) && stem[3] >= '1' &&
         stem[3] <= '9';
}

bool lf_isReservedCharacter(unsigned char c) {
  return c < 0x20 || c == 0x7F || std::string_view("/\\:*?\"<>|").find(static_cast<char>(c)) != std::string_view::npos;
}

// Stock files always come from the "MSFS/" folder of the server.
bool lf_fetchStockFile(const std::string& code, const fs::path& scratch) {
  const std::string url = gf_serverSimFolderUrl(true) + std::string(kStockFolder) + code + ".xml";
  const KeptDownloadHandle handle;
  return gf_download(handle.get(), url, scratch, false);
}

// Airport codes name files; the data base holds letters and digits only.
bool lf_isPlainCode(const std::string& code) {
  // Neither a dot nor a slash gets through, so a code can't lead out of the folder it is joined
  // to. An empty code is refused as well, since it would name the file ".xml".
  return !code.empty() && std::all_of(code.begin(), code.end(), [](unsigned char c) {
    return std::isalnum(c) != 0 || c == '-' || c == '_';
  });
}

// None when the link cannot be read (the search goes on); else its line
// when it is a valid archived path for the code, or the empty text (no file).
std::optional<std::string> lf_linkTarget(const fs::path& link, const std::string& code) {
  std::string line;
  if (!lf_exists(link) || !gf_readLinkFile(link, line)) {
    return std::nullopt;
  }
  if (line.empty()) {
    return line;
  }
  // The rebuilt path is returned instead of the line as read, so callers get one spelling of it.
  if (std::optional<std::string> archived = gf_archivedApfPath(line, code)) {
    return *archived;
  }
  gf_logError(fmt::format("{} does not name an archived airport file: \"{}\"", gf_pathToUtf8(link), line));
  // The empty text differs from no value: it ends the search in gf_findApfPath, so a bad link
  // isn't passed over for a file of lower rank.
  return std::string();
}

}  // namespace

fs::path gf_icaoXmlPath(const std::string& code) { return gf_utf8ToPath(code + ".xml"); }
fs::path gf_icaoTxtPath(const std::string& code) { return gf_utf8ToPath(code + ".txt"); }

bool gf_isSafePathComponent(std::string_view name) {
  // Windows drops trailing dots and blanks from a name, so such a name would end up meaning a
  // different folder.
  if (name.empty() || name == "." || name == ".." || name.back() == ' ' || name.back() == '.' ||
      name.front() == ' ') {
    return false;
  }
  if (std::any_of(name.begin(), name.end(), [](char c) { return lf_isReservedCharacter(static_cast<unsigned char>(c)); })) {
    return false;
  }
  return !lf_isDeviceName(name);
}

// Turns a name into one that gf_isSafePathComponent accepts: "A/B." becomes "A_B", "con" becomes
// "_con", and a name of dots and blanks only becomes "_". Different names can give the same
// result. Bytes from 0x80 up stay as they are, which keeps UTF-8 intact.
std::string gf_safePathComponent(std::string_view name) {
  std::string safe;
  for (const char c : name) {
    safe += lf_isReservedCharacter(static_cast<unsigned char>(c)) ? '_' : c;
  }
  const std::size_t first = safe.find_first_not_of(" .");
  if (first == std::string::npos) {
    return "_";
  }
  safe = safe.substr(first, safe.find_last_not_of(" .") - first + 1);
  if (lf_isDeviceName(safe)) {
    safe.insert(0, "_");
  }
  return safe;
}

// Decodes once only, so "%2520" gives "%20". An incomplete or non-hex escape such as "%2" or "%zz"
// is copied unchanged.
std::string gf_percentDecode(std::string_view text) {
  std::string decoded;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && gf_hexDigitValue(text[i + 1]) >= 0 &&
        gf_hexDigitValue(text[i + 2]) >= 0) {
      decoded += static_cast<char>(gf_hexDigitValue(text[i + 1]) * 16 + gf_hexDigitValue(text[i + 2]));
      i += 2;
    } else {
      decoded += text[i];
    }
  }
  return decoded;
}

// Accepts just three shapes, each ending in the code's own file name: for KSEA,
// "archive/stock/KSEA.xml", the same under "simaddon", and
// "archive/thirdparty/<publisher>/KSEA.xml". A link that names another airport's file is therefore
// refused.
std::optional<std::string> gf_archivedApfPath(std::string_view line, const std::string& code) {
  if (!line.starts_with(kArchivePrefix) || !lf_isPlainCode(code)) {
    return std::nullopt;
  }
  const std::vector<std::string> parts = lf_splitSlash(line.substr(kArchivePrefix.size()));
  const std::string fileName = code + ".xml";
  if (parts.size() == 2 && (parts[0] == "stock" || parts[0] == "simaddon") && parts[1] == fileName) {
    return std::string(kArchivePrefix) + parts[0] + "/" + fileName;
  }
  if (parts.size() != 3 || parts[0] != "thirdparty" || parts[2] != fileName) {
    return std::nullopt;
  }
  // The publisher's folder as the server names it: blanks written "%20",
  // and any other escape read back so that it is checked as what it means.
  const std::string publisher = gf_percentDecode(parts[1]);
  // Checking after decoding matters: "..%2Fx" looks like one part but decodes to a name with a
  // slash, and is refused here.
  if (!gf_isSafePathComponent(publisher)) {
    return std::nullopt;
  }
  // Encoding anew gives "A B" and "A%20B" the same result, "A%20B".
  return std::string(kArchivePrefix) + "thirdparty/" + lf_percentEncode(publisher) + "/" + fileName;
}

bool gf_readLinkFile(const fs::path& path, std::string& target) {
  std::ifstream in;
  if (!gf_openInputFile(in, path)) {
    return false;
  }
  const std::vector<std::string> lines = gf_readLines(in);
  if (lines.empty()) {
    return false;
  }
  std::string line = lines.front();
  // Cuts back to the last "l", the end of ".xml", which drops trailing blanks or a carriage
  // return. A line without an "l" ends up empty, yet still counts as read. On a false return the
  // target is untouched.
  while (!line.empty() && line.back() != 'l') {
    line.pop_back();
  }
  target = line;
  return true;
}

// Within each folder the link is asked before the file, so a link wins when both exist. The server
// is asked last, as that costs a download. An empty result means no file.
std::string gf_findApfPath(const std::string& code) {
  if (!lf_isPlainCode(code)) {
    return {};
  }
  if (std::optional<std::string> target = lf_linkTarget(g_myThirdpartyFolder / gf_icaoTxtPath(code), code)) {
    return *target;
  }
  const fs::path thirdpartyFile = g_myThirdpartyFolder / gf_icaoXmlPath(code);
  if (lf_exists(thirdpartyFile)) {
    return gf_pathToUtf8(thirdpartyFile);
  }
  if (std::optional<std::string> target = lf_linkTarget(g_mySimaddonFolder / gf_icaoTxtPath(code), code)) {
    return *target;
  }
  const fs::path simaddonFile = g_mySimaddonFolder / gf_icaoXmlPath(code);
  if (lf_exists(simaddonFile)) {
    return gf_pathToUtf8(simaddonFile);
  }
  if (gf_stockApfOnServer(code)) {
    return std::string(kStockFolder) + code + ".xml";
  }
  return {};
}

// A link counts by its presence alone; its line isn't read here, unlike in gf_findApfPath.
bool gf_apfAvailable(const std::string& code) {
  if (!lf_isPlainCode(code)) {
    return false;
  }
  for (const fs::path& folder : {g_myThirdpartyFolder, g_mySimaddonFolder}) {
    if (lf_exists(folder / gf_icaoXmlPath(code)) || lf_exists(folder / gf_icaoTxtPath(code))) {
      return true;
    }
  }
  return gf_stockApfOnServer(code);
}

bool gf_stockApfOnServer(const std::string& code) {
  if (!lf_isPlainCode(code)) {
    return false;
  }
  // A relative path, so the scratch file lands in the working folder.
  const fs::path scratch = gf_icaoXmlPath(code);
  if (lf_fetchStockFile(code, scratch)) {
    if (lf_exists(scratch)) {
      fs::remove(scratch);
    }
    return true;
  }
  lf_removeScratch(scratch);
  return false;
}

// Returns an empty text on success and the logged message on failure, so a caller tests for
// emptiness.
std::string gf_downloadApf(const std::string& serverPath, const fs::path& localFile) {
  const bool msfsFolder =
      serverPath.find("simaddon") != std::string::npos || serverPath.find("stock") != std::string::npos;
  const std::string url = gf_serverSimFolderUrl(msfsFolder) + serverPath;
  bool done = false;
  {
    CurlHandle handle(curl_easy_init());
    done = gf_download(handle.get(), url, localFile, false);
  }
  if (done) {
    return {};
  }
  std::string message = fmt::format("failed to download: \"{}\"", url);
  gf_logString(message);
  return message;
}

OfflineLearning gf_judgeOfflineLearning(const std::string& code) {
  if (!lf_isPlainCode(code)) {
    return OfflineLearning::Unsuitable;
  }
  const fs::path scratch = gf_icaoXmlPath(code);
  const bool fetched = lf_fetchStockFile(code, scratch);
  pugi::xml_document document;
  // A file that arrives but can't be parsed also counts as NotFetched. Once loaded, the document
  // lives in memory, so the scratch file can go before the parameters are read.
  if (!fetched || !document.load_file(scratch.c_str())) {
    lf_removeScratch(scratch);
    return OfflineLearning::NotFetched;
  }
  lf_removeScratch(scratch);
  const std::optional<std::int32_t> real = gf_apfIntParameter(document, "Qf_real");
  const std::optional<std::int32_t> soft = gf_apfIntParameter(document, "Qf_soft");
  // One of the two values, present and not negative, is enough: -1 and 0 pass, -1 with the other
  // missing does not.
  if (!(real && *real >= 0) && !(soft && *soft >= 0)) {
    return OfflineLearning::Unsuitable;
  }
  const std::optional<std::int32_t> weeks = gf_apfIntParameter(document, "WEEK");
  // The limit itself isn't enough: 15 weeks is unsuitable, 16 suitable, and a missing value
  // unsuitable.
  return weeks && *weeks > kMinimumWeeksForOfflineLearning ? OfflineLearning::Suitable : OfflineLearning::Unsuitable;
}

// The logging is kept apart from the judging, so a judgement can be made first and reported later.
// Only NotFetched is logged; Unsuitable gives false silently.
bool gf_offlineLearningVerdict(const std::string& code, OfflineLearning judged) {
  if (judged == OfflineLearning::NotFetched) {
    gf_logError(fmt::format("{} Not suitable for offline learning", code));
  }
  return judged == OfflineLearning::Suitable;
}

bool gf_offlineLearningSuitable(const std::string& code) {
  return gf_offlineLearningVerdict(code, gf_judgeOfflineLearning(code));
}
