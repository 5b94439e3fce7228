// The layer's kernel handles: files and mutexes share one table, so that
// CloseHandle closes any kind of handle the layer hands out. A HANDLE is a
// small number in disguise, never NULL and never INVALID_HANDLE_VALUE.
#pragma once

#include <windows.h>

#include <memory>

namespace win32_layer {

// The object behind a handle; its destructor releases what it holds (a file
// descriptor, a lock), once the handle is closed and no call still uses it.
class KernelObject {
 public:
  virtual ~KernelObject() = default;
};

HANDLE addHandle(std::shared_ptr<KernelObject> object);

// The object of an open handle, or nullptr when the handle is not open.
std::shared_ptr<KernelObject> findHandle(HANDLE handle);

template <typename T>
std::shared_ptr<T> findHandleOf(HANDLE handle) {
  return std::dynamic_pointer_cast<T>(findHandle(handle));
}

}  // namespace win32_layer
