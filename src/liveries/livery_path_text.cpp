/*
 * Converts paths to UTF-8 text with backslashes and back; outside Windows a backslash is an
 * ordinary filename character, so it becomes a slash first.
 */
#include "liveries/livery_path_text.h"

#include <algorithm>

#include "core/utf.h"

std::string gf_backslashPathText(const std::filesystem::path& path) {
  std::string text = gf_pathToUtf8(path);
  std::replace(text.begin(), text.end(), '/', '\\');
  return text;
}

std::filesystem::path gf_pathFromBackslashText(std::string_view text) {
  std::string copy(text);
#ifndef _WIN32
  std::replace(copy.begin(), copy.end(), '\\', '/');
#endif
  return gf_utf8ToPath(copy);
}
