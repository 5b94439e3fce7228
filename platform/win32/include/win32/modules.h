// Loading DLLs (libloaderapi.h). The layer runs no DLL code: it finds the
// file as Windows would and loads it when every DLL it imports can be found
// the same way (the test hooks in win32_standin_base.h say what a file
// imports; by default nothing).
#pragma once

#include "win32/base_types.h"
#include "win32/errors.h"

#ifndef ERROR_MOD_NOT_FOUND
#define ERROR_MOD_NOT_FOUND 126L
#endif

// A name without a folder is searched for in the program's folder, then in
// the current folder (the layer has no system folders). Fails with
// ERROR_MOD_NOT_FOUND when the file is not found, and also, as Windows does,
// when a DLL it imports is not found; nothing is loaded then.
HMODULE WINAPI LoadLibraryW(LPCWSTR lpLibFileName);
BOOL WINAPI FreeLibrary(HMODULE hLibModule);

// The program's own path for a null module (the test hook setProgramPath can
// move it); the count of units written without the terminator. A buffer too
// small gets the path cut with its terminator, nSize is returned and the last
// error is ERROR_INSUFFICIENT_BUFFER.
DWORD WINAPI GetModuleFileNameW(HMODULE hModule, LPWSTR lpFilename, DWORD nSize);
