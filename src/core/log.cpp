#include "core/log.h"

#include <fmt/format.h>

#include "core/clock.h"
#include "core/exceptions.h"
#include "core/file_ops.h"
#include "core/time_text.h"
#include "core/utf.h"
#include "core/version.h"

std::ofstream g_logStream;
std::mutex g_logMutex;

namespace {

constexpr const char* kLogPath = "Log.txt";

std::time_t lf_nowTime() { return static_cast<std::time_t>(hcy::systemEpochSeconds()); }

// The line is built before the lock is taken, so a writer holds the lock only
// for the write and the flush.
void lf_writeLine(std::string_view prefix, std::string_view text) {
  if (std::vector<std::string>* held = HeldLogLines::current()) {
    held->emplace_back(prefix).append(text);
    return;
  }
  std::string line;
  line.reserve(prefix.size() + text.size() + 1);
  line.append(prefix).append(text).push_back('\n');
  std::lock_guard lock(g_logMutex);
  if (g_logStream.is_open()) {
    g_logStream.write(line.data(), static_cast<std::streamsize>(line.size()));
    g_logStream.flush();
  }
}

}  // namespace

void gf_keepTwoBackups(const std::filesystem::path& path) {
  const std::string name = gf_pathToUtf8(path.filename());
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos) {
    return;
  }
  const auto older = [&](std::string_view zeros) {
    return path.parent_path() / gf_utf8ToPath(name.substr(0, dot) + std::string(zeros) + name.substr(dot));
  };
  const std::filesystem::path previous = older("0");
  const std::filesystem::path beforePrevious = older("00");
  if (std::filesystem::exists(previous)) {
    gf_copyOver(previous, beforePrevious);
  }
  if (std::filesystem::exists(path)) {
    gf_copyOver(path, previous);
  }
}

void gf_openLog() {
  const std::filesystem::path path(kLogPath);
  gf_keepTwoBackups(path);
  {
    std::lock_guard lock(g_logMutex);
    g_logStream.open(path, std::ios::out | std::ios::trunc);
    if (!g_logStream.is_open()) {
      g_logStream.clear();
      throw hcy::SysErrorException(40, std::string("Failed to write file ") + kLogPath);
    }
  }
  gf_logString(fmt::format("{} (utc) {} version {} for {}", gf_utcTimeText(lf_nowTime()), "HLCR",
                           g_programVersion.toString(), "MSFS 2020/2024"));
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
