// The program's settings: one global object per key, built before main,
// loaded from parameters.xml at start-up and saved one at a time whenever one
// changes. Settings shown in the window also carry the identity of their
// control (child-window id and row).
//
// Values are read by any thread and written whole by their owner, so the
// numeric and bool values are relaxed atomics and a text sits under a small
// lock of its own.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include <pugixml.hpp>

#include "core/geometry.h"
#include "core/relaxed.h"

class Parameter {
 public:
  explicit Parameter(std::string parameterKey);
  virtual ~Parameter();
  Parameter(const Parameter&) = delete;
  Parameter& operator=(const Parameter&) = delete;

  // The value the setting has before the file is read.
  virtual void resetToDefault() {}

  const std::string key;  // also the `name` attribute in parameters.xml
};

// An integer or float setting with an inclusive range that every read from
// the file and every entry in the window is clamped to.
template <typename T>
class NumericParameter : public Parameter {
 public:
  NumericParameter(std::string parameterKey, T defaultValue, T minimumValue, T maximumValue);
  ~NumericParameter() override;

  // Into [minimum, maximum]; a float that is not a number gives the default,
  // so the value always lies within the range.
  T clamp(T candidate) const;
  void setClamped(T candidate) { value = clamp(candidate); }
  void resetToDefault() override { value = defaultValue; }
  // True when the setting's element exists; its value is then read by the
  // integer rule and clamped, else the value becomes the default.
  bool read(const pugi::xml_document& document, bool log);
  void addDefault(pugi::xml_node parameters);
  void save();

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
  BoolParameter(std::string parameterKey, bool defaultValue);
  ~BoolParameter() override;

  bool read(const pugi::xml_document& document);
  void addDefault(pugi::xml_node parameters);
  void save();
  void resetToDefault() override { value = defaultValue; }

  const bool defaultValue;
  hcy::Relaxed<bool> value;
};

class StringParameter : public Parameter {
 public:
  explicit StringParameter(std::string parameterKey, std::string defaultValue = {});
  ~StringParameter() override;

  std::string value() const;            // a copy of the current value
  void setValue(std::string_view text);  // in memory only
  void set(std::string_view text);       // setValue, then save
  bool read(const pugi::xml_document& document);
  bool readOptional(const pugi::xml_document& document);  // logs only a non-empty value
  void addDefault(pugi::xml_node parameters);
  void save();
  void removeFromFile();
  void resetToDefault() override { setValue(defaultValue); }

  const std::string defaultValue;

 private:
  mutable std::mutex mutex_;
  std::string value_;
};

// The font of every text in the main window and its controls: the standard
// dialog font. (A window that selects none paints in the bold System font,
// in which the labels do not fit beside their controls.) A stock object:
// never deleted.
HFONT gf_dialogFont();

// The window control of a shown setting; created on the GUI thread.
class ParameterControl {
 public:
  ParameterControl(std::uint16_t id, int rowY);
  virtual ~ParameterControl();

  // An edit box at (x, row), 16 pixels high, subclassed with `procedure`,
  // created disabled (the window enables the boxes after start-up).
  void createEdit(HWND parent, HINSTANCE application, int x, int width, WNDPROC procedure);

  const std::uint16_t controlId;
  const int row;  // y of the control's row in the main window, pixels
  hcy::Relaxed<HWND> hwnd{nullptr};
  WNDPROC replacedProc = nullptr;  // edit boxes: the box's own procedure (GUI thread only)
};

class CheckboxParameter : public BoolParameter, public ParameterControl {
 public:
  CheckboxParameter(std::string parameterKey, bool defaultValue, std::uint16_t id, int rowY);
  ~CheckboxParameter() override;

  void createWindow(HWND parent, HINSTANCE application, int x);
  // Toggles the mark and saves, when `commandId` is this box's id.
  bool onCommand(HWND parent, int commandId);
};

// The edit-box kinds. showValue writes the current value into the box (the
// control with this id under g_wndProcHwnd) and asks for a repaint of the
// controls band; any thread.
class IntEditParameter : public IntParameter, public ParameterControl {
 public:
  IntEditParameter(std::string parameterKey, int defaultValue, int minimumValue, int maximumValue, std::uint16_t id,
                   int rowY);
  ~IntEditParameter() override;
  void showValue() const;
};

class FloatEditParameter : public FloatParameter, public ParameterControl {
 public:
  FloatEditParameter(std::string parameterKey, float defaultValue, float minimumValue, float maximumValue,
                     std::uint16_t id, int rowY);
  ~FloatEditParameter() override;
  void showValue() const;
};

class StringEditParameter : public StringParameter, public ParameterControl {
 public:
  StringEditParameter(std::string parameterKey, std::string defaultValue, std::uint16_t id, int rowY);
  ~StringEditParameter() override;
  void showValue() const;
};

// A push button; its key is its caption.
class ButtonControl : public Parameter, public ParameterControl {
 public:
  ButtonControl(std::string caption, std::uint16_t id, int rowY);
  ~ButtonControl() override;
  void createWindow(HWND parent, HINSTANCE application, int x, int width);
};

// --- The settings -----------------------------------------------------------

extern CheckboxParameter MSFS_2020;
extern StringEditParameter ALL_INSTALL_PATH;
extern CheckboxParameter SCAN_LIVERIES;
extern CheckboxParameter LIG_AUTOMATIC;
extern CheckboxParameter LIG_PRIORITIZE;
extern IntEditParameter AI_PACKAGE_ORDER;
extern CheckboxParameter SUPPRESS_STUB;
extern CheckboxParameter LOG;
extern CheckboxParameter ALWAYS_ON_TOP;
extern CheckboxParameter SCAN_AIRPORTS;
extern CheckboxParameter NAV_LIGHTS_WHILE_PARKED;
extern CheckboxParameter LEARN_SOFT;
extern IntEditParameter MATCHING_DEPTH;
extern CheckboxParameter LIGHT_AIRCRAFT;
extern CheckboxParameter HELICOPTERS;
extern CheckboxParameter HIGH_PERF_AIRCRAFT;
extern CheckboxParameter CALLSIGN_OBJECTIDS;
extern CheckboxParameter GUID_CHANGES;
extern IntEditParameter LATERAL_RANGE;  // nm
extern CheckboxParameter AUTO_RANGE;
extern IntEditParameter AUTO_RANGE_ABOVE_HEIGHT;  // ft
extern CheckboxParameter SIM_TIME;
extern IntEditParameter TIME_SHIFT_HOURS;
extern IntEditParameter TIME_SHIFT_DAYS;
extern StringEditParameter BLOCK_CALLSIGN;
extern StringEditParameter CALLSIGN_2_OBJECTID;
extern CheckboxParameter COLLISION_USER_GND;
extern CheckboxParameter COLLISION_USER_AIR;
extern CheckboxParameter COLLISION_LIVE_PARKED_GND;
extern CheckboxParameter KEEP_SIM_TIME_PAR;
extern IntEditParameter TIME_SHIFT_MINS;
extern IntEditParameter CUSTOM_MAX_PARK;
extern IntEditParameter MAX_LIVE;
extern CheckboxParameter STRAIGHT_PBS_ONLY;
extern StringEditParameter DESTINATION;
extern IntEditParameter AIRPORT_RANGE;   // nm
extern IntEditParameter AIRPORT_HEIGHT;  // ft
extern CheckboxParameter PARK_FAKE;
extern CheckboxParameter WEEK;
extern CheckboxParameter PARK_SOFT;
extern IntEditParameter parking_percentage;
extern CheckboxParameter INITIAL_LOAD_ONLY;
extern FloatEditParameter MAX_FIT_FL;  // hours: MAX_FIT * 0.5 + 0.5, never stored
extern CheckboxParameter RT_PARKTRAFFIC_ONLY;
extern IntEditParameter MAX_FIT;  // half hours; no box of its own
extern IntParameter HOLDING_THRESHOLD_METERS;
extern IntParameter MAX_HOLDING_MINUTES;
extern IntParameter CUSTOM_PARKING_PERCENTAGE;
extern IntParameter LAST_EPOCH_TIME;  // seconds since 1970
extern StringParameter MSFS_INSTALL_PATH;
extern StringParameter MSFS_2024_INSTALL_PATH;
extern StringParameter PROGRAM_VERSION;
extern StringParameter PROGRAM_INSTALL_PATH;
extern StringParameter MYSIMADDON24_VERSION;
extern StringParameter lfolder0;
extern StringParameter lfolder1;
extern StringParameter lfolder2;
extern StringParameter lfolder3;
extern StringParameter lfolder4;
extern StringParameter lfolder5;
extern StringParameter lfolder6;
extern StringParameter lfolder7;
extern StringParameter lfolder8;
extern StringParameter lfolder9;

extern ButtonControl g_unblockButton;      // "Unblock"
extern ButtonControl g_rereadButton;       // "Re-read"
extern ButtonControl g_flushStaticButton;  // "Flush static"

// The lateral range of the traffic query: LATERAL_RANGE in nm, and in metres
// plus the 10 km margin of the simulator's by-type requests.
extern std::atomic<double> g_lateralRangeNm;
extern std::atomic<int> g_rangeMetres;

// --- Loading and the file -----------------------------------------------------

// Reads every stored setting from parameters.xml (writing it from defaults
// when it cannot be loaded), runs the version update of the user's files and
// derives the range values.
void gf_loadParameters();

// Every setting back to its default and every control forgotten, as before
// the file is read and the window is made (for tests).
void gf_resetParameters();

// Sets LATERAL_RANGE (not saved) and the derived range values from `nm`,
// clamped into LATERAL_RANGE's range first.
void gf_setLateralRange(int nm);
// The feed's search radius for a lateral range, metres: the range and 10 km
// more, so that aircraft just outside it are already known when they enter.
inline constexpr int gf_rangeMetres(int nm) { return nm * static_cast<int>(kMetresPerNm) + 10000; }
// Sets g_lateralRangeNm and g_rangeMetres from a range already within
// LATERAL_RANGE's limits.
void gf_deriveRange(int nm);
// Held while the automatic range step (main loop) or the user turning
// AUTO_RANGE off (window) sets the range, so that a step that began before
// the switch cannot put its range over the user's. Never held around a call
// that sends a message to the window.
extern std::mutex g_rangeMutex;

std::string gf_parameterXPath(std::string_view key);
bool gf_isLfolderKey(std::string_view key);
// The element of one parameter in the files that keep parameters.
inline constexpr const char* kParameterElement = "parameter";
bool gf_appendParameterNode(pugi::xml_node parent, std::string_view key, std::string_view text);
