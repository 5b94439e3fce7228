// Test hooks of the Win32 layer's base services: what a test needs to see of
// the layer's state that Windows itself does not tell.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace win32_standin {

// The path GetModuleFileNameW gives for the program (and so the first folder
// LoadLibraryW searches); an empty path gives back the real executable's.
void setProgramPath(const std::filesystem::path& path);
// The DLLs a file of this name (no folder, any case) imports: LoadLibraryW
// loads it only when it finds each of them. Empty: it imports nothing.
void setDllImports(const std::wstring& dllName, std::vector<std::wstring> imports);
// Back to the real executable's path and files that import nothing.
void resetModules();

// Kernel handles (files, mutexes) open in this process: a test sees whether
// every handle it caused to be opened was closed again.
int openHandleCount();

// timeBeginPeriod calls not yet matched by timeEndPeriod, over all periods.
int openTimerPeriods();

}  // namespace win32_standin
