#include "core/parameters.h"

#include <cmath>
#include <type_traits>
#include <utility>

Parameter::Parameter(std::string keyText) : key(std::move(keyText)) {}

Parameter::~Parameter() = default;

template <typename T>
NumericParameter<T>::NumericParameter(std::string keyText, T defaultNumber, T low, T high)
    : Parameter(std::move(keyText)), defaultValue(defaultNumber), minimum(low), maximum(high), value(defaultNumber) {}

template <typename T>
T NumericParameter<T>::clamp(T v) const {
  if constexpr (std::is_floating_point_v<T>) {
    if (std::isnan(v)) {
      return defaultValue;
    }
  }
  return v < minimum ? minimum : v > maximum ? maximum : v;
}

template class NumericParameter<int>;
template class NumericParameter<float>;

BoolParameter::BoolParameter(std::string keyText, bool defaultFlag)
    : Parameter(std::move(keyText)), defaultValue(defaultFlag), value(defaultFlag) {}

StringParameter::StringParameter(std::string keyText, std::string defaultText)
    : Parameter(std::move(keyText)), defaultValue(defaultText), value_(std::move(defaultText)) {}

std::string StringParameter::value() const {
  std::lock_guard lock(lock_);
  return value_;
}

void StringParameter::setValue(std::string_view text) {
  std::lock_guard lock(lock_);
  value_ = text;
}

ParameterControl::ParameterControl(std::uint16_t id, int rowY) : controlId(id), row(rowY) {}

CheckboxParameter::CheckboxParameter(std::string keyText, bool defaultFlag, std::uint16_t id, int rowY)
    : BoolParameter(std::move(keyText), defaultFlag), ParameterControl(id, rowY) {}

IntEditParameter::IntEditParameter(std::string keyText, int defaultNumber, int low, int high, std::uint16_t id,
                                   int rowY)
    : IntParameter(std::move(keyText), defaultNumber, low, high), ParameterControl(id, rowY) {}

FloatEditParameter::FloatEditParameter(std::string keyText, float defaultNumber, float low, float high,
                                       std::uint16_t id, int rowY)
    : FloatParameter(std::move(keyText), defaultNumber, low, high), ParameterControl(id, rowY) {}

StringEditParameter::StringEditParameter(std::string keyText, std::string defaultText, std::uint16_t id, int rowY)
    : StringParameter(std::move(keyText), std::move(defaultText)), ParameterControl(id, rowY) {}

CheckboxParameter RT_PARKTRAFFIC_ONLY("RT_PARKTRAFFIC_ONLY", false, 32857, 371);
IntEditParameter parking_percentage("parking_percentage", 30, 0, 100, 32848, 371);
FloatEditParameter MAX_FIT_FL("MAX_FIT_FL", 24.0F, 0.5F, 24.0F, 32855, 371);
CheckboxParameter INITIAL_LOAD_ONLY("INITIAL_LOAD_ONLY", false, 32850, 371);
CheckboxParameter PARK_SOFT("PARK_SOFT", true, 32851, 371);
CheckboxParameter PARK_FAKE("PARK_FAKE", false, 32852, 371);
CheckboxParameter WEEK("WEEK", false, 32854, 371);
