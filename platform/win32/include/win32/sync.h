// Mutexes (synchapi.h). A named mutex is shared by every process of the user
// that opens the same name: the layer keeps it as a lock file in the temp
// folder, held while any handle to it is open and released when the last one
// is closed or its process ends.
#pragma once

#include "win32/base_types.h"
#include "win32/errors.h"

#ifndef ERROR_NOT_OWNER
#define ERROR_NOT_OWNER 288L
#endif

// A second CreateMutexA of a name that exists (in this or another process)
// returns a valid handle to the same mutex and sets ERROR_ALREADY_EXISTS;
// the one that creates it sets ERROR_SUCCESS. "Local\" names the default
// namespace, so "Local\X" and "X" are one mutex.
HANDLE WINAPI CreateMutexA(LPSECURITY_ATTRIBUTES lpMutexAttributes, BOOL bInitialOwner, LPCSTR lpName);

// Gives up the calling thread's ownership (taken by creating the mutex with
// bInitialOwner); ERROR_NOT_OWNER when the thread does not own it.
BOOL WINAPI ReleaseMutex(HANDLE hMutex);
