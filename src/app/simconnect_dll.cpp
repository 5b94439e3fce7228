#include "app/simconnect_dll.h"

#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

#include "core/utf.h"

namespace {

constexpr const wchar_t* kSimConnectDll = L"SimConnect.dll";

// The DLL comes with the simulator's SDK; Windows looks in the program's own
// folder first.
constexpr const wchar_t* kSimConnectMissing =
    L"SimConnect.dll was not found.\n\n"
    L"HLCR needs the SimConnect.dll of Microsoft Flight Simulator's SDK: copy it "
    L"into the HLCR folder, beside halcyra.exe, and start HLCR again.";

// Windows gives the error of a missing file also for a DLL that the file
// itself needs: for the SDK's SimConnect.dll that is the Visual C++ runtime.
constexpr const wchar_t* kSimConnectDependencyMissing =
    L"SimConnect.dll beside halcyra.exe could not be loaded: a DLL that it needs is "
    L"missing, most likely the Microsoft Visual C++ Redistributable (x64).\n\n"
    L"Install the Visual C++ Redistributable for Visual Studio 2015-2022 (x64) from "
    L"Microsoft and start HLCR again.";

// The program's own path; empty when the system does not give it.
std::filesystem::path lf_programPath() {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) {
      return {};
    }
    if (length < buffer.size()) {
      return gf_utf8ToPath(gf_utf16ToUtf8(std::wstring_view(buffer.data(), length)));
    }
    if (buffer.size() >= 32768) {  // the longest path Windows has
      return {};
    }
    buffer.resize(buffer.size() * 2);
  }
}

bool lf_besideProgram() {
  const std::filesystem::path program = lf_programPath();
  std::error_code error;
  return !program.empty() && std::filesystem::is_regular_file(program.parent_path() / kSimConnectDll, error);
}

}  // namespace

std::wstring gf_simConnectLoadFailure(DWORD lastError) {
  if (!lf_besideProgram()) {
    return kSimConnectMissing;
  }
  if (lastError == ERROR_MOD_NOT_FOUND) {
    return kSimConnectDependencyMissing;
  }
  return L"SimConnect.dll beside halcyra.exe could not be loaded (system error " + std::to_wstring(lastError) +
         L").\n\nReplace it with the SimConnect.dll of Microsoft Flight Simulator's current SDK and start HLCR "
         L"again.";
}

std::wstring gf_loadSimConnectDll() {
  if (LoadLibraryW(kSimConnectDll) != nullptr) {
    return {};
  }
  return gf_simConnectLoadFailure(GetLastError());
}
