/*
 * Reads a JSON scenario file and sets up the simulated world from it. Small readers fetch one key
 * each: a missing key means that the setting isn't given, while a wrong type throws BadScenario.
 * gf_applyScenario first gathers all settings in local values and then hands those present to the
 * World through its setters, so a bad entry is found before the world changes. A failure comes
 * back as false with a text for the user.
 */
#include "sim_scenario.h"

#include "sim_world.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <numbers>
#include <optional>
#include <stdexcept>
#include <vector>

namespace simstandin::detail {
namespace {


using Json = nlohmann::json;

// Carries the message for a bad entry out of the nested readers; gf_applyScenario catches it and
// adds the file's path.
struct BadScenario : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The pointer leads into the parsed document and is valid only as long as that lives. A key
// written with the value null counts as present, so the typed readers reject it.
const Json* lf_member(const Json& object, const char* key) {
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

// Keeps "not given" apart from "wrong type", so that callers can fall back on a default only for a
// key that is missing.
std::optional<double> lf_number(const Json& object, const char* key) {
  const Json* value = lf_member(object, key);
  if (value == nullptr) {
    return std::nullopt;
  }
  if (!value->is_number()) {
    throw BadScenario(std::string("\"") + key + "\" must be a number");
  }
  return value->get<double>();
}

std::optional<bool> lf_flag(const Json& object, const char* key) {
  const Json* value = lf_member(object, key);
  if (value == nullptr) {
    return std::nullopt;
  }
  if (!value->is_boolean()) {
    throw BadScenario(std::string("\"") + key + "\" must be true or false");
  }
  return value->get<bool>();
}

std::optional<std::string> lf_text(const Json& object, const char* key) {
  const Json* value = lf_member(object, key);
  if (value == nullptr) {
    return std::nullopt;
  }
  if (!value->is_string()) {
    throw BadScenario(std::string("\"") + key + "\" must be a text");
  }
  return value->get<std::string>();
}

// Returns null for a missing list, which callers skip; an empty list is returned and counts as
// given.
const Json* lf_array(const Json& object, const char* key) {
  const Json* value = lf_member(object, key);
  if (value != nullptr && !value->is_array()) {
    throw BadScenario(std::string("\"") + key + "\" must be a list");
  }
  return value;
}

void lf_requireObject(const Json& value, const char* what) {
  if (!value.is_object()) {
    throw BadScenario(std::string(what) + " must be an object");
  }
}

// Reads a position; headings are written in degrees in the file.
void lf_readPosition(const Json& object, Position& position) {
  // A missing key keeps the value already in the position, so the caller's starting values act as
  // defaults.
  position.latitude = lf_number(object, "latitude").value_or(position.latitude);
  position.longitude = lf_number(object, "longitude").value_or(position.longitude);
  position.altitude = lf_number(object, "altitude").value_or(position.altitude);
  // The world keeps headings in radians: 90 in the file becomes about 1.571. A missing heading is
  // left unconverted, as it is in radians already.
  if (const auto heading = lf_number(object, "heading")) {
    position.heading = *heading * std::numbers::pi / 180.0;
  }
  // The limits themselves are allowed. The fields have been overwritten by now, which does no harm
  // because callers pass a local position that is dropped when this throws.
  if (position.latitude < -90.0 || position.latitude > 90.0 || position.longitude < -180.0 ||
      position.longitude > 180.0) {
    throw BadScenario("a latitude or longitude is out of range");
  }
}

DWORD lf_word(double value, const char* what) {
  // Checked before the cast, since converting a double outside the DWORD range is undefined in
  // C++. A fraction is cut off: 11.9 becomes 11.
  if (value < 0.0 || value > 4294967295.0) {
    throw BadScenario(std::string(what) + " is out of range");
  }
  return static_cast<DWORD>(value);
}

}  // namespace

bool gf_applyScenario(World& world, const std::string& path, std::string& error) {
  std::ifstream file(path);
  if (!file) {
    error = "cannot read the scenario file " + path;
    return false;
  }
  // With exceptions turned off, a syntax error yields a discarded value, which the next test
  // reports along with a root that isn't an object.
  const Json root = Json::parse(file, nullptr, false);
  if (root.is_discarded() || !root.is_object()) {
    error = "the scenario file " + path + " is not a JSON object";
    return false;
  }
  try {
    // Everything is read and checked before anything is applied.
    const auto simulator = lf_text(root, "simulator");
    std::optional<std::vector<DWORD>> version;
    if (const Json* list = lf_array(root, "version")) {
      // All four parts are needed, because they are later read by position.
      if (list->size() != 4) {
        throw BadScenario("\"version\" must hold four numbers");
      }
      version.emplace();
      for (const Json& part : *list) {
        if (!part.is_number()) {
          throw BadScenario("\"version\" must hold four numbers");
        }
        version->push_back(lf_word(part.get<double>(), "a version number"));
      }
    }
    const auto running = lf_flag(root, "running");
    const auto flight = lf_flag(root, "flightRunning");
    const auto frameRate = lf_number(root, "frameRate");
    // 0 is refused and 1000 is accepted.
    if (frameRate && !(*frameRate > 0.0 && *frameRate <= 1000.0)) {
      throw BadScenario("\"frameRate\" must be above 0 and at most 1000");
    }
    const auto terrain = lf_number(root, "terrainElevation");
    std::optional<DWORD> maxObjects;
    if (const auto count = lf_number(root, "maxObjects")) {
      maxObjects = lf_word(*count, "\"maxObjects\"");
    }
    // An empty list differs from a missing key: it is passed on as an empty set of titles, whereas
    // a missing key leaves the world's titles alone.
    std::optional<std::vector<std::string>> titles;
    if (const Json* list = lf_array(root, "installedTitles")) {
      titles.emplace();
      for (const Json& title : *list) {
        if (!title.is_string()) {
          throw BadScenario("\"installedTitles\" must hold texts");
        }
        titles->push_back(title.get<std::string>());
      }
    }
    std::optional<UserAircraft> user;
    if (const Json* entry = lf_member(root, "user")) {
      lf_requireObject(*entry, "\"user\"");
      // Starts from the world's present user, so a scenario may name just the fields it wants to
      // change.
      user = world.user();
      lf_readPosition(*entry, user->position);
      user->onGround = lf_flag(*entry, "onGround").value_or(user->onGround);
      user->groundSpeed = lf_number(*entry, "groundSpeed").value_or(user->groundSpeed);
      user->title = lf_text(*entry, "title").value_or(user->title);
      user->atcModel = lf_text(*entry, "atcModel").value_or(user->atcModel);
      user->atcId = lf_text(*entry, "atcId").value_or(user->atcId);
      user->zuluTime = lf_number(*entry, "zuluTime").value_or(user->zuluTime);
      // The day and year are cut to whole numbers before the range test, so 366.5 passes as 366.
      user->zuluDayOfYear = static_cast<int>(lf_number(*entry, "zuluDayOfYear").value_or(user->zuluDayOfYear));
      user->zuluYear = static_cast<int>(lf_number(*entry, "zuluYear").value_or(user->zuluYear));
      // Zulu time is in seconds since midnight, so 86399.9 is the same day and 86400 is refused.
      // Day 366 is accepted in any year.
      if (user->zuluTime < 0.0 || user->zuluTime >= 86400.0 || user->zuluDayOfYear < 1 ||
          user->zuluDayOfYear > 366) {
        throw BadScenario("the user's zulu time or day is out of range");
      }
    }
    struct StaticEntry {
      std::string title;
      double cg;
      double pitch;
    };
    std::vector<StaticEntry> statics;
    if (const Json* list = lf_array(root, "staticValues")) {
      for (const Json& entry : *list) {
        lf_requireObject(entry, "an entry of \"staticValues\"");
        const auto title = lf_text(entry, "title");
        if (!title) {
          throw BadScenario("an entry of \"staticValues\" has no title");
        }
        // An entry may give just one of the two values; the other gets the default World uses for
        // titles without an entry.
        statics.push_back({*title, lf_number(entry, "cgToGround").value_or(10.0),
                           lf_number(entry, "pitch").value_or(0.01)});
      }
    }
    std::vector<ForeignAircraft> foreign;
    if (const Json* list = lf_array(root, "foreign")) {
      for (const Json& entry : *list) {
        lf_requireObject(entry, "an entry of \"foreign\"");
        // A new object for each entry, so nothing carries over from the previous one. Keys left
        // out keep its initial position, and missing texts become empty.
        ForeignAircraft aircraft;
        aircraft.title = lf_text(entry, "title").value_or("");
        aircraft.atcId = lf_text(entry, "atcId").value_or("");
        lf_readPosition(entry, aircraft.position);
        foreign.push_back(std::move(aircraft));
      }
    }
    std::vector<std::pair<std::string, std::string>> aiAtcIds;
    if (const Json* ids = lf_member(root, "aiAtcIds")) {
      lf_requireObject(*ids, "\"aiAtcIds\"");
      // The key "*" needs no special treatment here; World::aiAtcIdOf looks it up as the entry for
      // all other titles.
      for (const auto& [title, atcId] : ids->items()) {
        if (!atcId.is_string()) {
          throw BadScenario("\"aiAtcIds\" must map titles to texts");
        }
        aiAtcIds.emplace_back(title, atcId.get<std::string>());
      }
    }
    std::optional<Delivery> delivery;
    if (const auto mode = lf_text(root, "delivery")) {
      if (*mode == "onePerCall") {
        delivery = Delivery::OnePerCall;
      } else if (*mode == "allPending") {
        delivery = Delivery::AllPending;
      } else {
        throw BadScenario("\"delivery\" must be \"onePerCall\" or \"allPending\"");
      }
    }
    const auto trace = lf_text(root, "trace");

    // Name and version are set in one call, so giving either key fills in the other from the
    // defaults below.
    if (simulator || version) {
      const std::vector<DWORD> v = version.value_or(std::vector<DWORD>{11, 0, 282174, 999});
      world.setApplication(simulator.value_or("KittyHawk"), v[0], v[1], v[2], v[3]);
    }
    // Only false has an effect; true or a missing key leaves the simulator as it is.
    if (running && !*running) {
      world.quit();
    }
    if (flight) {
      world.setFlightRunning(*flight);
    }
    if (frameRate) {
      world.setFrameRate(*frameRate);
    }
    if (terrain) {
      world.setTerrainElevation(*terrain);
    }
    if (maxObjects) {
      // The cap comes before the cast: 4294967295 would not fit into an int, but becomes 1000000.
      world.setMaxObjects(static_cast<int>(std::min<DWORD>(*maxObjects, 1000000)));
    }
    if (titles) {
      world.setInstalledTitles(*titles);
    }
    if (user) {
      world.setUser(*user);
    }
    for (const StaticEntry& entry : statics) {
      world.setStaticValues(entry.title, entry.cg, entry.pitch);
    }
    for (const ForeignAircraft& aircraft : foreign) {
      world.addForeignAircraft(aircraft);
    }
    for (const auto& [title, atcId] : aiAtcIds) {
      world.setAiAtcId(title, atcId);
    }
    if (delivery) {
      world.setDelivery(*delivery);
    }
    // Runs last, so when the trace file can't be opened, the settings above are already in force
    // although the result is false.
    if (trace && !world.startTrace(*trace)) {
      error = "cannot write the trace file " + *trace;
      return false;
    }
  } catch (const BadScenario& bad) {
    error = "scenario " + path + ": " + bad.what();
    return false;
  }
  return true;
}

}  // namespace simstandin::detail
