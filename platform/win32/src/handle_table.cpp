#include "handle_table.h"

#include <cstdint>
#include <mutex>
#include <unordered_map>

#include "win32_standin_base.h"

namespace win32_layer {
namespace {

std::mutex g_tableMutex;
std::unordered_map<std::uintptr_t, std::shared_ptr<KernelObject>> g_table;
// Windows hands out multiples of 4; so do we, starting well away from 0 and
// from the pseudo handles near the top of the range.
std::uintptr_t g_nextHandle = 0x100;

}  // namespace

HANDLE addHandle(std::shared_ptr<KernelObject> object) {
  std::lock_guard lock(g_tableMutex);
  const std::uintptr_t value = g_nextHandle;
  g_nextHandle += 4;
  g_table.emplace(value, std::move(object));
  return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<KernelObject> findHandle(HANDLE handle) {
  std::lock_guard lock(g_tableMutex);
  const auto found = g_table.find(reinterpret_cast<std::uintptr_t>(handle));
  return found == g_table.end() ? nullptr : found->second;
}

}  // namespace win32_layer

BOOL WINAPI CloseHandle(HANDLE hObject) {
  std::shared_ptr<win32_layer::KernelObject> object;
  {
    std::lock_guard lock(win32_layer::g_tableMutex);
    const auto found = win32_layer::g_table.find(reinterpret_cast<std::uintptr_t>(hObject));
    if (found == win32_layer::g_table.end()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    object = std::move(found->second);
    win32_layer::g_table.erase(found);
  }
  // The object is released here, outside the table lock.
  return TRUE;
}

namespace win32_standin {

int openHandleCount() {
  std::lock_guard lock(win32_layer::g_tableMutex);
  return static_cast<int>(win32_layer::g_table.size());
}

}  // namespace win32_standin
