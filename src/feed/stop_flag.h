// The stop flag of a reader loop. Other threads set it (the other reader
// when it fails, the exit); the loop reads it between requests. The service
// sets the pauses between requests and may make them long, so a pause waits
// on the flag's stop token and ends the moment the flag is set: an exit never
// waits out a pause.
#pragma once

#include <atomic>
#include <mutex>
#include <stop_token>

class StopFlag {
 public:
  StopFlag() = default;
  StopFlag(const StopFlag&) = delete;
  StopFlag& operator=(const StopFlag&) = delete;

  bool load() const noexcept { return set_.load(); }
  operator bool() const noexcept { return set_.load(); }

  // Setting wakes every pause under way; clearing (the restart's reset, once
  // the loop has ended) arms a fresh token for the next run.
  void store(bool value) {
    std::lock_guard lock(mutex_);
    set_.store(value);
    if (value) {
      source_.request_stop();
    } else if (source_.stop_requested()) {
      source_ = std::stop_source();
    }
  }
  StopFlag& operator=(bool value) {
    store(value);
    return *this;
  }

  // The token a pause waits on; already requested while the flag is set.
  std::stop_token token() const {
    std::lock_guard lock(mutex_);
    return source_.get_token();
  }

 private:
  mutable std::mutex mutex_;
  std::atomic<bool> set_{false};
  std::stop_source source_;
};
