// Runs a function on a thread with a small stack, as Windows gives its
// threads (1 MB): deep recursion on outside input shows there as a crash.
#pragma once

#include <pthread.h>

#include <cstddef>
#include <functional>
#include <stdexcept>

namespace hcy::test {

inline void runOnSmallStack(const std::function<void()>& body, std::size_t stackBytes = 1024 * 1024) {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, stackBytes);
  pthread_t thread;
  auto start = [](void* argument) -> void* {
    (*static_cast<const std::function<void()>*>(argument))();
    return nullptr;
  };
  const int started = pthread_create(&thread, &attributes, start, const_cast<std::function<void()>*>(&body));
  pthread_attr_destroy(&attributes);
  if (started != 0) {
    throw std::runtime_error("runOnSmallStack: no thread");
  }
  pthread_join(thread, nullptr);
}

}  // namespace hcy::test
