// A value that one thread writes and others read, where nothing else is
// ordered by it: reads and assignments look like a plain field's.
#pragma once

#include <atomic>

namespace hcy {

template <typename T>
class Relaxed {
 public:
  constexpr Relaxed(T v = T{}) noexcept : value_(v) {}
  Relaxed(const Relaxed&) = delete;
  Relaxed& operator=(const Relaxed&) = delete;

  operator T() const noexcept { return value_.load(std::memory_order_relaxed); }
  T load() const noexcept { return value_.load(std::memory_order_relaxed); }
  Relaxed& operator=(T v) noexcept {
    value_.store(v, std::memory_order_relaxed);
    return *this;
  }
  T exchange(T v) noexcept { return value_.exchange(v, std::memory_order_relaxed); }

 private:
  std::atomic<T> value_;
};

}  // namespace hcy

