#include "sim_datums.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

namespace simstandin::detail {
namespace {

// Quantities and their base units: radians, feet, feet per second, seconds,
// percent; "plain" numbers (bool, count, mask) have no unit to convert.
enum class Dimension { Angle, Length, Speed, Time, Percent, Plain, Text };

constexpr double kDegree = 3.14159265358979323846 / 180.0;
constexpr double kKnot = 6076.115485564304 / 3600.0;  // feet per second
constexpr double kMetre = 1.0 / 0.3048;               // feet

struct VarInfo {
  const char* name;
  SimVar var;
  Dimension dimension;
  double nativeFactor;  // the stored value's unit in the base unit
  bool indexed;
};

// Latitude and longitude are kept in degrees, attitude in radians, speeds in
// knots except the vertical speed (feet per second), as the program sends them.
constexpr VarInfo kVars[] = {
    {"TITLE", SimVar::Title, Dimension::Text, 1.0, false},
    {"ATC MODEL", SimVar::AtcModel, Dimension::Text, 1.0, false},
    {"ATC ID", SimVar::AtcId, Dimension::Text, 1.0, false},
    {"SIM ON GROUND", SimVar::SimOnGround, Dimension::Plain, 1.0, false},
    {"PLANE LATITUDE", SimVar::Latitude, Dimension::Angle, kDegree, false},
    {"PLANE LONGITUDE", SimVar::Longitude, Dimension::Angle, kDegree, false},
    {"PLANE PITCH DEGREES", SimVar::Pitch, Dimension::Angle, 1.0, false},
    {"PLANE BANK DEGREES", SimVar::Bank, Dimension::Angle, 1.0, false},
    {"PLANE HEADING DEGREES TRUE", SimVar::Heading, Dimension::Angle, 1.0, false},
    {"PLANE ALTITUDE", SimVar::Altitude, Dimension::Length, 1.0, false},
    {"VERTICAL SPEED", SimVar::VerticalSpeed, Dimension::Speed, 1.0, false},
    {"AIRSPEED TRUE", SimVar::TrueAirspeed, Dimension::Speed, kKnot, false},
    {"PLANE ALT ABOVE GROUND", SimVar::AltitudeAboveGround, Dimension::Length, 1.0, false},
    {"GROUND VELOCITY", SimVar::GroundVelocity, Dimension::Speed, kKnot, false},
    {"ZULU TIME", SimVar::ZuluTime, Dimension::Time, 1.0, false},
    {"ZULU DAY OF YEAR", SimVar::ZuluDayOfYear, Dimension::Plain, 1.0, false},
    {"ZULU YEAR", SimVar::ZuluYear, Dimension::Plain, 1.0, false},
    {"LIGHT STATES", SimVar::LightStates, Dimension::Plain, 1.0, false},
    {"LIGHT ON STATES", SimVar::LightOnStates, Dimension::Plain, 1.0, false},
    {"STATIC CG TO GROUND", SimVar::StaticCgToGround, Dimension::Length, 1.0, false},
    {"STATIC PITCH", SimVar::StaticPitch, Dimension::Angle, 1.0, false},
    {"GROUND ALTITUDE", SimVar::GroundAltitude, Dimension::Length, 1.0, false},
    {"SPOILERS HANDLE POSITION", SimVar::SpoilersHandle, Dimension::Percent, 1.0, false},
    {"GENERAL ENG THROTTLE LEVER POSITION", SimVar::ThrottleLever, Dimension::Percent, 1.0, true},
};

struct UnitInfo {
  const char* name;
  Dimension dimension;
  double factor;  // the unit in the base unit
};

constexpr UnitInfo kUnits[] = {
    {"radian", Dimension::Angle, 1.0},
    {"radians", Dimension::Angle, 1.0},
    {"degree", Dimension::Angle, kDegree},
    {"degrees", Dimension::Angle, kDegree},
    {"foot", Dimension::Length, 1.0},
    {"feet", Dimension::Length, 1.0},
    {"meter", Dimension::Length, kMetre},
    {"meters", Dimension::Length, kMetre},
    {"metre", Dimension::Length, kMetre},
    {"metres", Dimension::Length, kMetre},
    {"feet per second", Dimension::Speed, 1.0},
    {"feet per minute", Dimension::Speed, 1.0 / 60.0},
    {"knot", Dimension::Speed, kKnot},
    {"knots", Dimension::Speed, kKnot},
    {"meters per second", Dimension::Speed, kMetre},
    {"second", Dimension::Time, 1.0},
    {"seconds", Dimension::Time, 1.0},
    {"minute", Dimension::Time, 60.0},
    {"minutes", Dimension::Time, 60.0},
    {"hour", Dimension::Time, 3600.0},
    {"hours", Dimension::Time, 3600.0},
    {"percent", Dimension::Percent, 1.0},
    {"percent over 100", Dimension::Percent, 100.0},
    {"bool", Dimension::Plain, 1.0},
    {"number", Dimension::Plain, 1.0},
    {"mask", Dimension::Plain, 1.0},
    {"enum", Dimension::Plain, 1.0},
};

struct EventInfo {
  const char* name;
  ClientEventKind kind;
};

constexpr EventInfo kEvents[] = {
    {"BEACON_LIGHTS_SET", ClientEventKind::BeaconLights},
    {"NAV_LIGHTS_SET", ClientEventKind::NavLights},
    {"TAXI_LIGHTS_SET", ClientEventKind::TaxiLights},
    {"STROBES_SET", ClientEventKind::Strobes},
    {"LANDING_LIGHTS_SET", ClientEventKind::LandingLights},
    {"CABIN_LIGHTS_SET", ClientEventKind::CabinLights},
    {"LOGO_LIGHTS_SET", ClientEventKind::LogoLights},
    {"ALL_LIGHTS_TOGGLE", ClientEventKind::AllLightsToggle},
    {"FREEZE_LATITUDE_LONGITUDE_SET", ClientEventKind::FreezeLatitudeLongitude},
    {"FREEZE_ALTITUDE_SET", ClientEventKind::FreezeAltitude},
    {"FREEZE_ATTITUDE_SET", ClientEventKind::FreezeAttitude},
    {"FLAPS_SET", ClientEventKind::Flaps},
    {"SPOILERS_SET", ClientEventKind::Spoilers},
    {"GEAR_SET", ClientEventKind::Gear},
    {"ENGINE_AUTO_START", ClientEventKind::EngineAutoStart},
    {"ENGINE_AUTO_SHUTDOWN", ClientEventKind::EngineAutoShutdown},
    {"THROTTLE_SET", ClientEventKind::Throttle},
};

std::string_view lf_trim(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) {
    text.remove_prefix(1);
  }
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) {
    text.remove_suffix(1);
  }
  return text;
}

std::size_t lf_fixedTextSize(SIMCONNECT_DATATYPE type) {
  switch (type) {
    case SIMCONNECT_DATATYPE_STRING8:
      return 8;
    case SIMCONNECT_DATATYPE_STRING32:
      return 32;
    case SIMCONNECT_DATATYPE_STRING64:
      return 64;
    case SIMCONNECT_DATATYPE_STRING128:
      return 128;
    case SIMCONNECT_DATATYPE_STRING256:
      return 256;
    case SIMCONNECT_DATATYPE_STRING260:
      return 260;
    default:
      return 0;
  }
}

}  // namespace

bool gf_sameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

std::optional<Datum> gf_makeDatum(const char* datumName, const char* unitsName, SIMCONNECT_DATATYPE type,
                                  DatumError& error) {
  error = DatumError::UnknownVariable;
  if (datumName == nullptr) {
    return std::nullopt;
  }
  std::string_view name = lf_trim(datumName);
  int index = 0;
  if (const auto colon = name.find(':'); colon != std::string_view::npos) {
    const std::string_view digits = name.substr(colon + 1);
    if (digits.empty() || digits.size() > 2) {
      return std::nullopt;
    }
    for (const char c : digits) {
      if (!std::isdigit(static_cast<unsigned char>(c))) {
        return std::nullopt;
      }
      index = index * 10 + (c - '0');
    }
    name = lf_trim(name.substr(0, colon));
  }
  const VarInfo* info = nullptr;
  for (const auto& candidate : kVars) {
    if (gf_sameName(name, candidate.name)) {
      info = &candidate;
      break;
    }
  }
  if (info == nullptr) {
    return std::nullopt;
  }
  // Engines are numbered from 1; an unindexed variable takes no index.
  if (info->indexed ? (index < 1 || index > 4) : index != 0) {
    return std::nullopt;
  }

  Datum datum;
  datum.var = info->var;
  datum.index = index;
  datum.type = type;
  datum.nativeFactor = info->nativeFactor;
  if (info->dimension == Dimension::Text) {
    // Texts have no unit; whatever the client passes there is ignored.
    datum.text = true;
    if (type == SIMCONNECT_DATATYPE_STRINGV) {
      datum.size = 0;
    } else if (const std::size_t size = lf_fixedTextSize(type); size != 0) {
      datum.size = size;
    } else {
      error = DatumError::BadType;
      return std::nullopt;
    }
    error = DatumError::None;
    return datum;
  }

  const std::string_view unit = unitsName == nullptr ? std::string_view{} : lf_trim(unitsName);
  const UnitInfo* unitInfo = nullptr;
  for (const auto& candidate : kUnits) {
    if (gf_sameName(unit, candidate.name)) {
      unitInfo = &candidate;
      break;
    }
  }
  if (unitInfo == nullptr || unitInfo->dimension != info->dimension) {
    error = DatumError::BadUnit;
    return std::nullopt;
  }
  datum.unitFactor = unitInfo->factor;
  switch (type) {
    case SIMCONNECT_DATATYPE_INT32:
    case SIMCONNECT_DATATYPE_FLOAT32:
      datum.size = 4;
      break;
    case SIMCONNECT_DATATYPE_INT64:
    case SIMCONNECT_DATATYPE_FLOAT64:
      datum.size = 8;
      break;
    default:
      error = DatumError::BadType;
      return std::nullopt;
  }
  error = DatumError::None;
  return datum;
}

bool gf_isPositionVar(SimVar var) {
  switch (var) {
    case SimVar::Latitude:
    case SimVar::Longitude:
    case SimVar::Pitch:
    case SimVar::Bank:
    case SimVar::Heading:
    case SimVar::Altitude:
    case SimVar::VerticalSpeed:
    case SimVar::TrueAirspeed:
      return true;
    default:
      return false;
  }
}

bool gf_isWritable(SimVar var) {
  return gf_isPositionVar(var) || var == SimVar::SpoilersHandle || var == SimVar::ThrottleLever;
}

double gf_toClientUnit(const Datum& datum, double stored) {
  if (datum.unitFactor == datum.nativeFactor) {
    return stored;
  }
  return stored * datum.nativeFactor / datum.unitFactor;
}

double gf_fromClientUnit(const Datum& datum, double client) {
  if (datum.unitFactor == datum.nativeFactor) {
    return client;
  }
  return client * datum.unitFactor / datum.nativeFactor;
}

std::size_t gf_packNumber(const Datum& datum, double value, unsigned char* out) {
  switch (datum.type) {
    case SIMCONNECT_DATATYPE_INT32: {
      // Integer variables come truncated, as the simulator's own casts do.
      const auto v = static_cast<std::int32_t>(std::trunc(value));
      std::memcpy(out, &v, sizeof v);
      return sizeof v;
    }
    case SIMCONNECT_DATATYPE_INT64: {
      const auto v = static_cast<std::int64_t>(std::trunc(value));
      std::memcpy(out, &v, sizeof v);
      return sizeof v;
    }
    case SIMCONNECT_DATATYPE_FLOAT32: {
      const auto v = static_cast<float>(value);
      std::memcpy(out, &v, sizeof v);
      return sizeof v;
    }
    default: {
      std::memcpy(out, &value, sizeof value);
      return sizeof value;
    }
  }
}

std::size_t gf_packText(const Datum& datum, const std::string& value, unsigned char* out) {
  if (datum.type == SIMCONNECT_DATATYPE_STRINGV) {
    std::memcpy(out, value.c_str(), value.size() + 1);
    return value.size() + 1;
  }
  // A fixed field: as much of the text as fits, zero-padded; a text as long
  // as the field has no terminating zero.
  std::memset(out, 0, datum.size);
  std::memcpy(out, value.data(), std::min(value.size(), datum.size));
  return datum.size;
}

std::size_t gf_packedSize(const Datum& datum, const std::string* text) {
  if (datum.type == SIMCONNECT_DATATYPE_STRINGV) {
    return text == nullptr ? 1 : text->size() + 1;
  }
  return datum.size;
}

double gf_unpackNumber(const Datum& datum, const unsigned char* in) {
  switch (datum.type) {
    case SIMCONNECT_DATATYPE_INT32: {
      std::int32_t v = 0;
      std::memcpy(&v, in, sizeof v);
      return static_cast<double>(v);
    }
    case SIMCONNECT_DATATYPE_INT64: {
      std::int64_t v = 0;
      std::memcpy(&v, in, sizeof v);
      return static_cast<double>(v);
    }
    case SIMCONNECT_DATATYPE_FLOAT32: {
      float v = 0;
      std::memcpy(&v, in, sizeof v);
      return static_cast<double>(v);
    }
    default: {
      double v = 0;
      std::memcpy(&v, in, sizeof v);
      return v;
    }
  }
}

std::optional<ClientEventKind> gf_clientEventByName(std::string_view name) {
  const std::string_view trimmed = lf_trim(name);
  for (const auto& event : kEvents) {
    if (gf_sameName(trimmed, event.name)) {
      return event.kind;
    }
  }
  return std::nullopt;
}

const char* gf_clientEventName(ClientEventKind kind) {
  for (const auto& event : kEvents) {
    if (event.kind == kind) {
      return event.name;
    }
  }
  return "";
}

}  // namespace simstandin::detail
