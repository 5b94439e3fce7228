#include "core/log.h"

#include <fmt/format.h>

#include <cerrno>
#include <optional>
#include <system_error>
#include <utility>

#include "core/clock.h"
#include "core/exceptions.h"
#include "core/file_ops.h"
#include "core/time_text.h"
#include "core/utf.h"
#include "core/version.h"
#include "core/window_state.h"

std::ofstream g_logStream;
std::mutex g_logMutex;

namespace {

constexpr const char* kLogPath = "Log.txt";

// The system's reason why a line did not reach the file (a full disk), and
// whether the status line has told the user; both under g_logMutex. The
// stream stays failed from then on, so the rest of the run's lines are lost.
std::string g_logFailure;
bool g_logFailureShown = false;

std::time_t lf_nowTime() { return static_cast<std::time_t>(hcy::systemEpochSeconds()); }

// Writes and flushes the line while the lock is held. A line that does not
// reach the file gives, and records, the system's reason.
std::error_code lf_writeLocked(std::string_view line) {
  if (!g_logStream.is_open() || !g_logStream.good()) {
    return {};
  }
  errno = 0;
  g_logStream.write(line.data(), static_cast<std::streamsize>(line.size()));
  g_logStream.flush();
  if (g_logStream) {
    return {};
  }
  const std::error_code reason = gf_streamFailure();
  g_logFailure = reason.message();
  return reason;
}

// The line is built before the lock is taken, so a writer holds the lock only
// for the write and the flush. The status line is told of a failed log after
// the lock is released (the status lock comes first), and never by a writer
// that holds the status lock itself: the next line tells it then.
void lf_writeLine(std::string_view prefix, std::string_view text, bool mayReport = true) {
  if (std::vector<std::string>* held = HeldLogLines::current()) {
    held->emplace_back(prefix).append(text);
    return;
  }
  std::string line;
  line.reserve(prefix.size() + text.size() + 1);
  line.append(prefix).append(text).push_back('\n');
  std::string failure;
  {
    std::lock_guard lock(g_logMutex);
    lf_writeLocked(line);
    if (mayReport && !g_logFailure.empty() && !g_logFailureShown) {
      g_logFailureShown = true;
      failure = g_logFailure;
    }
  }
  if (!failure.empty()) {
    g_mainWindow.setInfo(fmt::format("{} cannot be written any more: {}", kLogPath, failure), false);
  }
}

}  // namespace

namespace {

// X0.ext and X00.ext beside X.ext; none for a name without an extension.
std::optional<std::pair<std::filesystem::path, std::filesystem::path>> lf_backupNames(
    const std::filesystem::path& path) {
  const std::string name = gf_pathToUtf8(path.filename());
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos) {
    return std::nullopt;
  }
  const auto older = [&](std::string_view zeros) {
    return path.parent_path() / gf_utf8ToPath(name.substr(0, dot) + std::string(zeros) + name.substr(dot));
  };
  return std::pair{older("0"), older("00")};
}

}  // namespace

void gf_keepTwoBackups(const std::filesystem::path& path) {
  const auto names = lf_backupNames(path);
  if (!names) {
    return;
  }
  const auto& [previous, beforePrevious] = *names;
  if (std::filesystem::exists(previous)) {
    gf_copyOver(previous, beforePrevious);
  }
  if (std::filesystem::exists(path)) {
    gf_copyOver(path, previous);
  }
}

void gf_moveIntoBackups(const std::filesystem::path& path) {
  const auto names = lf_backupNames(path);
  if (!names || !std::filesystem::exists(path)) {
    gf_keepTwoBackups(path);
    gf_removeIfExists(path);
    return;
  }
  const auto& [previous, beforePrevious] = *names;
  if (std::filesystem::exists(previous)) {
    std::filesystem::rename(previous, beforePrevious);
  }
  std::filesystem::rename(path, previous);
}

void gf_openLog() {
  const std::filesystem::path path(kLogPath);
  gf_keepTwoBackups(path);
  std::string header = fmt::format("{} (utc) {} version {} for {}", gf_utcTimeText(lf_nowTime()), "HLCR",
                                   g_programVersion.toString(), "MSFS 2020/2024");
  header.push_back('\n');
  std::lock_guard lock(g_logMutex);
  g_logFailure.clear();
  g_logFailureShown = false;
  errno = 0;
  g_logStream.open(path, std::ios::out | std::ios::trunc);
  // A log that cannot take even its header (a full disk) is no log either.
  if (const std::error_code cause = g_logStream.is_open() ? lf_writeLocked(header) : gf_streamFailure()) {
    g_logStream.close();
    g_logStream.clear();
    g_logFailure.clear();
    throw hcy::SysErrorException(40, std::string("Failed to write file ") + kLogPath, cause);
  }
}

void gf_closeLog() {
  std::string line = gf_utcTimeText(lf_nowTime());
  line.push_back('\n');
  std::lock_guard lock(g_logMutex);
  if (g_logStream.is_open()) {
    g_logStream.write(line.data(), static_cast<std::streamsize>(line.size()));
    g_logStream.close();
  }
}

void gf_log(std::string_view text) { lf_writeLine({}, text); }

void gf_logHeldLines(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    lf_writeLine({}, line);
  }
}

void gf_logString(const std::string& text) { lf_writeLine({}, text); }

void gf_logError(std::string_view text) { lf_writeLine("===> ", text); }

void gf_logIndented(std::string_view text) { lf_writeLine("          ", text); }

void gf_logFromStatusLine(const std::string& text) { lf_writeLine({}, text, false); }
