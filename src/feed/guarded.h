// A value that one thread writes and others read whole: a pair of
// coordinates, a box, a text. Each load is a copy taken under a small lock,
// so no reader ever combines parts of two successive writes.
#pragma once

#include <mutex>
#include <utility>

template <typename T>
class Guarded {
 public:
  Guarded() = default;
  explicit Guarded(T initial) : value_(std::move(initial)) {}
  Guarded(const Guarded&) = delete;
  Guarded& operator=(const Guarded&) = delete;

  T load() const {
    std::lock_guard lock(mutex_);
    return value_;
  }

  void store(T value) {
    std::lock_guard lock(mutex_);
    value_ = std::move(value);
  }

 private:
  mutable std::mutex mutex_;
  T value_{};
};
