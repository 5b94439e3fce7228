/*
 * Implements the settings: typed values that are read from the parameters document, kept in memory
 * and saved one at a time under their key. Constructors enter each object in a Registry and
 * destructors take it out, which lets gf_resetParameters reach them all without a list kept by
 * hand. A read finds the element by XPath and falls back to the default when it is missing;
 * addDefault then puts the default into the document. Shown settings join a value class with
 * ParameterControl and so stand in two registries, one for the value and one for the window
 * handle.
 */
#include "core/parameters.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <type_traits>
#include <vector>

#include "core/data_folders.h"
#include "core/log.h"
#include "core/parameters_file.h"
#include "core/xml_util.h"

// --- Element writers ------------------------------------------------------------

std::string gf_parameterXPath(std::string_view key) { return fmt::format("/parameters/parameter[@name='{}']", key); }

// Matches the text anywhere in the key, not just at its start.
bool gf_isLfolderKey(std::string_view key) { return key.find("lfolder") != std::string_view::npos; }

bool gf_appendParameterNode(pugi::xml_node parent, std::string_view key, std::string_view text) {
  return gf_appendNameValueNode(parent, kParameterElement, key, text);
}

namespace {

template <typename T>
std::string lf_numberText(T number) {
  // For a float, fmt gives the shortest text that reads back as the same number, so 0.5 is stored
  // as "0.5".
  return fmt::format("{}", number);
}

std::string lf_boolText(bool flag) { return flag ? "true" : "false"; }

// The start-up load appends a missing setting with its default; a failed
// append is logged and the load goes on.
void lf_addDefaultNode(pugi::xml_node parameters, const std::string& key, const std::string& text) {
  if (gf_appendParameterNode(parameters, key, text)) {
    gf_logString(fmt::format("{}={}", key, text));
  } else {
    gf_logString(fmt::format("{}adding init xml parameter {} with {} failed!", "===> ", key, text));
  }
}

}  // namespace

// --- Class family -------------------------------------------------------------

namespace {

// Every setting and control that exists, for the reset; built before main,
// so each list is made on its first use.
template <typename T>
struct Registry {
  std::mutex mutex;
  // Not owned; an entry is valid only until its object's destructor removes it.
  std::vector<T*> members;

  static Registry& instance() {
    // The first Parameter constructor to run completes this object before it completes itself.
    // Statics are destroyed in reverse order, so the registry outlives the global settings and
    // their destructors can still call remove.
    static Registry registry;
    return registry;
  }
  void add(T* member) {
    std::lock_guard lock(mutex);
    members.push_back(member);
  }
  void remove(T* member) {
    std::lock_guard lock(mutex);
    members.erase(std::remove(members.begin(), members.end(), member), members.end());
  }
};

}  // namespace

Parameter::Parameter(std::string parameterKey) : key(std::move(parameterKey)) {
  // The derived part is not built yet, and in the destructor it is already gone, while the object
  // is listed. A reset must therefore not run while a setting is being made or destroyed.
  Registry<Parameter>::instance().add(this);
}
Parameter::~Parameter() { Registry<Parameter>::instance().remove(this); }

// The inner block releases the settings lock before the controls lock is taken, so the two are
// never held together. A resetToDefault must not create or destroy a setting: add and remove take
// the same non-recursive mutex.
void gf_resetParameters() {
  {
    Registry<Parameter>& parameters = Registry<Parameter>::instance();
    std::lock_guard lock(parameters.mutex);
    for (Parameter* parameter : parameters.members) {
      parameter->resetToDefault();
    }
  }
  Registry<ParameterControl>& controls = Registry<ParameterControl>::instance();
  std::lock_guard lock(controls.mutex);
  for (ParameterControl* control : controls.members) {
    // Only the handle is forgotten; the window itself is not destroyed.
    control->hwnd = nullptr;
    control->replacedProc = nullptr;
  }
  // The derived range values are not settings and the loops miss them, so they are worked out
  // again from the LATERAL_RANGE just reset.
  gf_setLateralRange(LATERAL_RANGE.value);
}

// The default is stored without clamping, here and in resetToDefault, so it must itself lie within
// the range.
template <typename T>
NumericParameter<T>::NumericParameter(std::string parameterKey, T defaultValue_, T minimumValue, T maximumValue)
    : Parameter(std::move(parameterKey)),
      defaultValue(defaultValue_),
      minimum(minimumValue),
      maximum(maximumValue),
      value(defaultValue_) {}

template <typename T>
NumericParameter<T>::~NumericParameter() = default;

template <typename T>
T NumericParameter<T>::clamp(T candidate) const {
  if constexpr (std::is_floating_point_v<T>) {
    // NaN compares false with both bounds and would pass through the checks below unchanged.
    if (std::isnan(candidate)) {
      return defaultValue;
    }
  }
  // Both bounds are allowed values: with a range of 1 to 10, 0 gives 1, 10 stays and 11 gives 10.
  if (candidate < minimum) {
    return minimum;
  }
  if (candidate > maximum) {
    return maximum;
  }
  return candidate;
}

template <typename T>
bool NumericParameter<T>::read(const pugi::xml_document& document, bool log) {
  const pugi::xml_node node = document.select_node(gf_parameterXPath(key).c_str()).node();
  if (node) {
    // An element without a value attribute reads as 0, not as the default, and is then clamped: a
    // range of 10 to 200 gives 10.
    const pugi::xml_attribute attribute = node.attribute("value");
    if constexpr (std::is_same_v<T, int>) {
      value = clamp(attribute.as_int());
    } else {
      value = clamp(static_cast<T>(attribute.as_float()));
    }
  } else {
    value = defaultValue;
  }
  if (log) {
    // Logs the value in use after clamping, which can differ from the text in the file.
    gf_logString(fmt::format("{}={}", key, value.load()));
  }
  return static_cast<bool>(node);
}

template <typename T>
void NumericParameter<T>::addDefault(pugi::xml_node parameters) {
  value = defaultValue;
  lf_addDefaultNode(parameters, key, lf_numberText(defaultValue));
}

template <typename T>
void NumericParameter<T>::save() {
  gf_saveParameter(key, lf_numberText(value.load()));
}

// The member templates are defined only in this source file and the header declares these two
// instantiations extern, so a further number type needs its own line here and there, or it does
// not link.
template class NumericParameter<int>;
template class NumericParameter<float>;

BoolParameter::BoolParameter(std::string parameterKey, bool defaultValue_)
    : Parameter(std::move(parameterKey)), defaultValue(defaultValue_), value(defaultValue_) {}
BoolParameter::~BoolParameter() = default;

bool BoolParameter::read(const pugi::xml_document& document) {
  const pugi::xml_node node = document.select_node(gf_parameterXPath(key).c_str()).node();
  value = node ? gf_boolAttribute(node, "value") : defaultValue;
  gf_logString(fmt::format("{}={}", key, lf_boolText(value)));
  return static_cast<bool>(node);
}

void BoolParameter::addDefault(pugi::xml_node parameters) {
  value = defaultValue;
  lf_addDefaultNode(parameters, key, lf_boolText(defaultValue));
}

void BoolParameter::save() { gf_saveParameter(key, lf_boolText(value)); }

// value_ copies the member defaultValue, since the argument has been moved from by then. This
// relies on defaultValue being declared before value_.
StringParameter::StringParameter(std::string parameterKey, std::string defaultValue_)
    : Parameter(std::move(parameterKey)), defaultValue(std::move(defaultValue_)), value_(defaultValue) {}
StringParameter::~StringParameter() = default;

// Returns a copy because a reference would be read after the lock is released. The mutex is not
// recursive, so value and setValue must not be called while it is held.
std::string StringParameter::value() const {
  std::lock_guard lock(mutex_);
  return value_;
}

void StringParameter::setValue(std::string_view text) {
  std::lock_guard lock(mutex_);
  value_ = text;
}

void StringParameter::set(std::string_view text) {
  // The lock is released before save reads the value again, so a setValue from another thread in
  // between is what gets saved.
  setValue(text);
  save();
}

bool StringParameter::read(const pugi::xml_document& document) {
  const pugi::xml_node node = document.select_node(gf_parameterXPath(key).c_str()).node();
  setValue(node ? gf_stringAttribute(node, "value") : defaultValue);
  gf_logString(fmt::format("{}={}", key, value()));
  return static_cast<bool>(node);
}

bool StringParameter::readOptional(const pugi::xml_document& document) {
  const pugi::xml_node node = document.select_node(gf_parameterXPath(key).c_str()).node();
  setValue(node ? gf_stringAttribute(node, "value") : defaultValue);
  const std::string text = value();
  // Only the log line depends on the text: an element with an empty value is not logged but still
  // returns true.
  if (!text.empty()) {
    gf_logString(fmt::format("{}={}", key, text));
  }
  return static_cast<bool>(node);
}

void StringParameter::addDefault(pugi::xml_node parameters) {
  setValue(defaultValue);
  lf_addDefaultNode(parameters, key, defaultValue);
}

void StringParameter::save() { gf_saveParameter(key, value()); }

// The value in memory stays as it is.
void StringParameter::removeFromFile() { gf_removeParameter(key); }

// --- Shown settings -------------------------------------------------------------

ParameterControl::ParameterControl(std::uint16_t id, int rowY) : controlId(id), row(rowY) {
  // Registers the control apart from its setting, so a reset can clear the handles without knowing
  // the value type.
  Registry<ParameterControl>::instance().add(this);
}
ParameterControl::~ParameterControl() { Registry<ParameterControl>::instance().remove(this); }

CheckboxParameter::CheckboxParameter(std::string parameterKey, bool defaultValue_, std::uint16_t id, int rowY)
    : BoolParameter(std::move(parameterKey), defaultValue_), ParameterControl(id, rowY) {}
CheckboxParameter::~CheckboxParameter() = default;

IntEditParameter::IntEditParameter(std::string parameterKey, int defaultValue_, int minimumValue, int maximumValue,
                                   std::uint16_t id, int rowY)
    : IntParameter(std::move(parameterKey), defaultValue_, minimumValue, maximumValue), ParameterControl(id, rowY) {}
IntEditParameter::~IntEditParameter() = default;

FloatEditParameter::FloatEditParameter(std::string parameterKey, float defaultValue_, float minimumValue,
                                       float maximumValue, std::uint16_t id, int rowY)
    : FloatParameter(std::move(parameterKey), defaultValue_, minimumValue, maximumValue), ParameterControl(id, rowY) {}
FloatEditParameter::~FloatEditParameter() = default;

StringEditParameter::StringEditParameter(std::string parameterKey, std::string defaultValue_, std::uint16_t id,
                                         int rowY)
    : StringParameter(std::move(parameterKey), std::move(defaultValue_)), ParameterControl(id, rowY) {}
StringEditParameter::~StringEditParameter() = default;

// The caption becomes the Parameter key, from which createWindow takes the button's text. With no
// value to restore, a button keeps the empty resetToDefault.
ButtonControl::ButtonControl(std::string caption, std::uint16_t id, int rowY)
    : Parameter(std::move(caption)), ParameterControl(id, rowY) {}
ButtonControl::~ButtonControl() = default;
