// The simulation variables, units and simulator events the simulated
// simulator knows, and the packing of datums into data blocks.
#pragma once

#include <windows.h>

#include <SimConnect.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace simstandin::detail {

enum class SimVar {
  Title,
  AtcModel,
  AtcId,
  SimOnGround,
  Latitude,
  Longitude,
  Pitch,
  Bank,
  Heading,
  Altitude,
  VerticalSpeed,
  TrueAirspeed,
  AltitudeAboveGround,
  GroundVelocity,
  ZuluTime,
  ZuluDayOfYear,
  ZuluYear,
  LightStates,
  LightOnStates,
  StaticCgToGround,
  StaticPitch,
  GroundAltitude,
  SpoilersHandle,
  ThrottleLever,  // indexed by engine, 1 to 4
};

// One entry of a data definition.
struct Datum {
  SimVar var = SimVar::Title;
  int index = 0;             // the ":n" of an indexed variable
  double unitFactor = 1.0;   // the unit in the variable's base unit
  double nativeFactor = 1.0; // the stored value's unit in the base unit
  SIMCONNECT_DATATYPE type = SIMCONNECT_DATATYPE_FLOAT64;
  std::size_t size = 8;      // 0 for STRINGV
  bool text = false;
};

enum class DatumError { None, UnknownVariable, BadUnit, BadType };

// Builds a datum from the names the client passed; `error` says which of the
// arguments is at fault.
std::optional<Datum> gf_makeDatum(const char* datumName, const char* unitsName, SIMCONNECT_DATATYPE type,
                                  DatumError& error);

bool gf_isPositionVar(SimVar var);
bool gf_isWritable(SimVar var);

// Value of a number datum in the client's unit, from the value in its stored
// unit; and back. The same unit passes the value through untouched, so a
// degree written is the same degree read.
double gf_toClientUnit(const Datum& datum, double stored);
double gf_fromClientUnit(const Datum& datum, double client);

// Packs a number or a text into `out` (datum.size bytes; STRINGV: the text
// and its terminating zero) and returns the bytes written.
std::size_t gf_packNumber(const Datum& datum, double value, unsigned char* out);
std::size_t gf_packText(const Datum& datum, const std::string& value, unsigned char* out);
std::size_t gf_packedSize(const Datum& datum, const std::string* text);

// Reads a number datum from packed bytes.
double gf_unpackNumber(const Datum& datum, const unsigned char* in);

// Simulator events a client can map its event ids to.
enum class ClientEventKind {
  BeaconLights,
  NavLights,
  TaxiLights,
  Strobes,
  LandingLights,
  CabinLights,
  LogoLights,
  AllLightsToggle,
  FreezeLatitudeLongitude,
  FreezeAltitude,
  FreezeAttitude,
  Flaps,
  Spoilers,
  Gear,
  EngineAutoStart,
  EngineAutoShutdown,
  Throttle,
};

std::optional<ClientEventKind> gf_clientEventByName(std::string_view name);
const char* gf_clientEventName(ClientEventKind kind);

// Case-insensitive equality of ASCII names, as the simulator compares them.
bool gf_sameName(std::string_view a, std::string_view b);

}  // namespace simstandin::detail
