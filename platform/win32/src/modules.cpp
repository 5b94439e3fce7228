// LoadLibraryW as Windows finds and refuses DLLs, without running any: a
// file found by the search is loaded when each DLL it imports is found the
// same way. Windows reports a missing import with the very error of a missing
// file (ERROR_MOD_NOT_FOUND), which is why a program cannot tell the two
// apart by the error alone.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "win32_standin_base.h"
#include "window_system.h"

namespace fs = std::filesystem;
using win32::detail::lowerAscii;
using win32::detail::unitsOfUtf8;
using win32::detail::utf8Of;

namespace {

struct Modules {
  std::mutex lock;
  fs::path programPath;                                       // empty: the real executable
  std::map<std::wstring, std::vector<std::wstring>> imports;  // by lower-case file name
  std::map<fs::path, HMODULE> loaded;
  std::uintptr_t nextHandle = 0x10000000;
};

Modules& lf_modules() {
  static Modules modules;
  return modules;
}

fs::path lf_programPathLocked(const Modules& modules) {
  if (!modules.programPath.empty()) {
    return modules.programPath;
  }
  std::error_code error;
  return fs::read_symlink("/proc/self/exe", error);
}

// Where Windows looks for a DLL named without a folder: the program's
// folder first, then the current one.
std::optional<fs::path> lf_findLocked(const Modules& modules, const fs::path& name) {
  if (name.has_parent_path()) {
    return fs::is_regular_file(name) ? std::optional(name) : std::nullopt;
  }
  for (const fs::path& folder : {lf_programPathLocked(modules).parent_path(), fs::current_path()}) {
    const fs::path candidate = folder / name;
    if (fs::is_regular_file(candidate)) {
      return candidate;
    }
  }
  return std::nullopt;
}

// The file and, depth first, every DLL it imports; false when one is not
// found. `visiting` breaks import cycles, as the loader does.
bool lf_resolveLocked(const Modules& modules, const fs::path& name, std::set<fs::path>& visiting,
                      std::vector<fs::path>& found) {
  const std::optional<fs::path> file = lf_findLocked(modules, name);
  if (!file) {
    return false;
  }
  if (!visiting.insert(*file).second) {
    return true;
  }
  found.push_back(*file);
  const auto imports = modules.imports.find(lowerAscii(unitsOfUtf8(file->filename().string())));
  if (imports == modules.imports.end()) {
    return true;
  }
  return std::all_of(imports->second.begin(), imports->second.end(), [&](const std::wstring& import) {
    return lf_resolveLocked(modules, fs::path(utf8Of(import)), visiting, found);
  });
}

}  // namespace

namespace win32_standin {

void setProgramPath(const std::filesystem::path& path) {
  std::lock_guard guard(lf_modules().lock);
  lf_modules().programPath = path.empty() ? path : fs::absolute(path);
}

void setDllImports(const std::wstring& dllName, std::vector<std::wstring> imports) {
  std::lock_guard guard(lf_modules().lock);
  lf_modules().imports[lowerAscii(dllName)] = std::move(imports);
}

void resetModules() {
  std::lock_guard guard(lf_modules().lock);
  lf_modules().programPath.clear();
  lf_modules().imports.clear();
}

}  // namespace win32_standin

HMODULE WINAPI LoadLibraryW(LPCWSTR lpLibFileName) {
  if (lpLibFileName == nullptr || *lpLibFileName == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  Modules& modules = lf_modules();
  std::lock_guard guard(modules.lock);
  std::set<fs::path> visiting;
  std::vector<fs::path> found;
  if (!lf_resolveLocked(modules, fs::path(utf8Of(lpLibFileName)), visiting, found)) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  HMODULE module = nullptr;
  for (const fs::path& file : found) {
    auto [entry, added] = modules.loaded.try_emplace(file, nullptr);
    if (added) {
      entry->second = reinterpret_cast<HMODULE>(modules.nextHandle);
      modules.nextHandle += 0x10000;
    }
    module = module == nullptr ? entry->second : module;
  }
  return module;
}

BOOL WINAPI FreeLibrary(HMODULE hLibModule) {
  if (hLibModule == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

DWORD WINAPI GetModuleFileNameW(HMODULE hModule, LPWSTR lpFilename, DWORD nSize) {
  Modules& modules = lf_modules();
  std::wstring units;
  {
    std::lock_guard guard(modules.lock);
    if (hModule == nullptr) {
      units = unitsOfUtf8(lf_programPathLocked(modules).string());
    } else {
      const auto entry = std::find_if(modules.loaded.begin(), modules.loaded.end(),
                                      [hModule](const auto& loaded) { return loaded.second == hModule; });
      if (entry == modules.loaded.end()) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
      }
      units = unitsOfUtf8(entry->first.string());
    }
  }
  if (lpFilename == nullptr || nSize == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  if (units.size() >= nSize) {
    std::copy_n(units.begin(), nSize - 1, lpFilename);
    lpFilename[nSize - 1] = 0;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return nSize;
  }
  std::copy(units.begin(), units.end(), lpFilename);
  lpFilename[units.size()] = 0;
  return static_cast<DWORD>(units.size());
}
