// The program's settings: every setting is one global object, built before
// main, holding its key, its default, its current value and, for numbers, an
// inclusive range. Settings shown in the window also carry the identity of
// their control (child-window id and row).
//
// Values are read by any thread and written whole by their owner, so the
// numeric and bool values are relaxed atomics and a text sits under a small
// lock of its own.
//
// This holds what the window state needs so far; reading and writing
// parameters.xml and creating the controls come with the settings file.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

namespace hcy {

// A value that one thread writes and others read where no other memory is
// ordered by it: reads and assignments read like a plain field's.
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

class Parameter {
 public:
  explicit Parameter(std::string key);
  virtual ~Parameter();
  Parameter(const Parameter&) = delete;
  Parameter& operator=(const Parameter&) = delete;

  const std::string key;  // also the name attribute in parameters.xml
};

// A number with an inclusive range; IntParameter and FloatParameter.
template <typename T>
class NumericParameter : public Parameter {
 public:
  NumericParameter(std::string key, T defaultValue, T minimum, T maximum);

  // Into [minimum, maximum]; a float that is not a number gives the default,
  // so the value always lies within the range.
  T clamp(T v) const;
  void setClamped(T v) { value = clamp(v); }

  const T defaultValue;
  const T minimum;
  const T maximum;
  hcy::Relaxed<T> value;
};

using IntParameter = NumericParameter<int>;
using FloatParameter = NumericParameter<float>;

extern template class NumericParameter<int>;
extern template class NumericParameter<float>;

class BoolParameter : public Parameter {
 public:
  BoolParameter(std::string key, bool defaultValue);

  const bool defaultValue;
  hcy::Relaxed<bool> value;
};

class StringParameter : public Parameter {
 public:
  StringParameter(std::string key, std::string defaultValue = {});

  // A copy of the current value.
  std::string value() const;
  // Changes the value in memory only.
  void setValue(std::string_view text);

  const std::string defaultValue;

 private:
  mutable std::mutex lock_;
  std::string value_;
};

// The window control of a shown setting.
class ParameterControl {
 public:
  ParameterControl(std::uint16_t controlId, int row);

  const std::uint16_t controlId;  // child-window id
  const int row;                  // y of the control's row in the window, pixels
  hcy::Relaxed<HWND> hwnd{nullptr};
  WNDPROC replacedProc = nullptr;  // edit boxes: the box's own procedure (GUI thread only)
};

class CheckboxParameter : public BoolParameter, public ParameterControl {
 public:
  CheckboxParameter(std::string key, bool defaultValue, std::uint16_t controlId, int row);
};

// The edit-box kinds. showValue writes the current value into the box (the
// control with this id under g_wndProcHwnd) and asks for a repaint of the
// controls band; any thread.
class IntEditParameter : public IntParameter, public ParameterControl {
 public:
  IntEditParameter(std::string key, int defaultValue, int minimum, int maximum, std::uint16_t controlId, int row);
  void showValue() const;
};

class FloatEditParameter : public FloatParameter, public ParameterControl {
 public:
  FloatEditParameter(std::string key, float defaultValue, float minimum, float maximum, std::uint16_t controlId,
                     int row);
  void showValue() const;
};

class StringEditParameter : public StringParameter, public ParameterControl {
 public:
  StringEditParameter(std::string key, std::string defaultValue, std::uint16_t controlId, int row);
  void showValue() const;
};

// The parking options of the window's last row.
extern CheckboxParameter RT_PARKTRAFFIC_ONLY;
extern IntEditParameter parking_percentage;
extern FloatEditParameter MAX_FIT_FL;  // MAX_FIT in hours, never stored
extern CheckboxParameter INITIAL_LOAD_ONLY;
extern CheckboxParameter PARK_SOFT;
extern CheckboxParameter PARK_FAKE;
extern CheckboxParameter WEEK;
