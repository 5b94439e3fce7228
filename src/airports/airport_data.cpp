#include "airports/airport_data.h"

#include <fmt/format.h>
#include <pugixml.hpp>

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <iterator>
#include <numeric>
#include <string_view>
#include <utility>

#include "core/data_folders.h"
#include "core/exceptions.h"
#include "core/log.h"
#include "core/text.h"
#include "core/thread_role.h"
#include "core/utf.h"
#include "core/xml_util.h"

std::vector<Airport> g_airports;
AirportNames g_airportNames;
std::atomic<bool> g_airportNamesReady{true};

namespace {

// The names' arrival, for the tasks that wait for it. Not the flag's own
// wait and notify: the Windows build's standard library has no wait of the
// system's to build them on, and its own can miss a notify, which left a
// task (and the scan) waiting for good under Wine.
std::mutex g_airportNamesMutex;
std::condition_variable g_airportNamesArrived;

}  // namespace

std::mutex g_parkAirportMutex;
Airport g_parkAirport;

namespace {

// The most runs in order that are merged; a list in more pieces is sorted.
constexpr std::size_t kMergedRuns = 8;

// Sorts stably. A list in order but for a few places (a file written in
// the order of its entries' numbers: X999 before X1000) is merged run by
// run, one pass for each run, instead of sorted as a whole.
template <typename T, typename Less>
void lf_sortStably(std::vector<T>& list, Less less) {
  std::vector<std::size_t> runEnds;
  for (std::size_t i = 1; i < list.size() && runEnds.size() <= kMergedRuns; ++i) {
    if (less(list[i], list[i - 1])) {
      runEnds.push_back(i);
    }
  }
  if (runEnds.size() > kMergedRuns) {
    std::stable_sort(list.begin(), list.end(), less);
    return;
  }
  runEnds.push_back(list.size());
  for (std::size_t run = 1; run < runEnds.size(); ++run) {
    const auto first = list.begin();
    std::inplace_merge(first, first + static_cast<std::ptrdiff_t>(runEnds[run - 1]),
                       first + static_cast<std::ptrdiff_t>(runEnds[run]), less);
  }
}

}  // namespace

AirportNames::AirportNames(std::vector<Name> names) {
  // Stable, and the first of each code kept: the file's first name wins.
  // The order is found on indices and each pair is then moved once: sorting
  // the 40000 pairs themselves moved each of them some sixteen times over,
  // a third of the names' read.
  std::vector<std::size_t> order(names.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  lf_sortStably(order, [&names](std::size_t a, std::size_t b) { return names[a].first < names[b].first; });
  names_.reserve(names.size());
  for (const std::size_t index : order) {
    if (names_.empty() || names_.back().first != names[index].first) {
      names_.push_back(std::move(names[index]));
    }
  }
}

const std::string* AirportNames::find(std::string_view code) const {
  const auto found = std::lower_bound(names_.begin(), names_.end(), code,
                                      [](const Name& name, std::string_view wanted) { return name.first < wanted; });
  return found != names_.end() && found->first == code ? &found->second : nullptr;
}

Airport gf_parkAirportCopy() {
  std::lock_guard lock(g_parkAirportMutex);
  return g_parkAirport;
}

std::string gf_parkAirportCode() {
  std::lock_guard lock(g_parkAirportMutex);
  return g_parkAirport.code;
}

bool gf_hasParkAirport() {
  std::lock_guard lock(g_parkAirportMutex);
  return !g_parkAirport.code.empty();
}

void gf_storeParkAirport(const Airport& airport) {
  hcy::requireThread(hcy::ThreadRole::kMainLoop);
  std::lock_guard lock(g_parkAirportMutex);
  g_parkAirport = airport;
}

void gf_forgetParkAirport() {
  hcy::requireThread(hcy::ThreadRole::kMainLoop, hcy::ThreadRole::kFinalExit);
  std::lock_guard lock(g_parkAirportMutex);
  g_parkAirport = Airport{};
}

void gf_storeParkAirportElevation(float feet) {
  hcy::requireThread(hcy::ThreadRole::kMainLoop);
  std::lock_guard lock(g_parkAirportMutex);
  g_parkAirport.elevation = feet;
}

namespace {

// About the number of airports the simulator ships; reserved up front so
// that the read never reallocates.
constexpr std::size_t kAirportRoom = 44000;

bool g_airportsRead = false;

void lf_loadAirports(const std::filesystem::path& path) {
  const std::string pathText = gf_pathToUtf8(path);
  pugi::xml_document document;
  const pugi::xml_parse_result loaded = document.load_file(path.c_str());
  if (!loaded) {
    throw std::runtime_error(pathText + " not loaded " + loaded.description());
  }
  const pugi::xml_node airports = document.child("airports");
  if (!airports) {
    throw std::runtime_error(pathText + " not found");
  }
  for (const pugi::xml_node& node : airports.children("airport")) {
    Airport airport;
    // std::stof / std::stod throw "invalid stof argument" and the like for a
    // missing or unreadable number; the caller turns that into a user error.
    airport.elevation = std::stof(gf_stringAttribute(node, "alt"));
    airport.latitude = std::stod(gf_stringAttribute(node, "lat"));
    airport.longitude = std::stod(gf_stringAttribute(node, "lon"));
    airport.iata = gf_stringAttribute(node, "iata");
    airport.code = gf_stringAttribute(node, "code");
    g_airports.push_back(std::move(airport));
  }
  std::sort(g_airports.begin(), g_airports.end(),
            [](const Airport& a, const Airport& b) { return a.code < b.code; });
  gf_logString(fmt::format("{} airports read from \"{}\"", g_airports.size(), pathText));
  g_airports.shrink_to_fit();
}

}  // namespace

std::string Airport::label() const {
  std::string text = code.empty() ? std::string("?") : code;
  if (!iata.empty()) {
    text += " (" + iata + ")";
  }
  return text;
}

bool gf_readAirports() {
  if (g_airportsRead) {
    return !g_airports.empty();
  }
  g_airports.clear();
  g_airports.reserve(kAirportRoom);
  try {
    lf_loadAirports(g_inputFolder / kAirportsMsfsFile);
  } catch (const pugi::xpath_exception& e) {
    g_airports.clear();
    throw hcy::UserErrorException(87, e.result().description());
  } catch (const std::exception& e) {
    // Nothing half read stays behind: the next start reads the file afresh.
    g_airports.clear();
    throw hcy::UserErrorException(88, e.what());
  }
  g_airportsRead = true;
  return !g_airports.empty();
}

bool gf_readAirportNames() {
  const std::filesystem::path path = g_inputFolder / kAirportNamesFile;
  pugi::xml_document document;
  if (document.load_file(path.c_str())) {
    if (const pugi::xml_node list = document.child("AirportNames")) {
      std::vector<AirportNames::Name> names;
      // Counted first, so that the pairs are not moved as the list grows.
      const auto airports = list.children("airport");
      names.reserve(static_cast<std::size_t>(std::distance(airports.begin(), airports.end())));
      for (const pugi::xml_node& node : airports) {
        names.emplace_back(gf_stringAttribute(node, "ICAO"), gf_stringAttribute(node, "name"));
      }
      g_airportNames = AirportNames(std::move(names));
    }
  }
  gf_logString(fmt::format("{} airport names read from \"{}\"", g_airportNames.size(), gf_pathToUtf8(path)));
  return !g_airportNames.empty();
}

void gf_setAirportNamesReady(bool ready) {
  {
    const std::lock_guard lock(g_airportNamesMutex);
    g_airportNamesReady.store(ready, std::memory_order_release);
  }
  if (ready) {
    g_airportNamesArrived.notify_all();
  }
}

const std::string* gf_findAirportName(std::string_view code) {
  // Once per airport: a load when the names are in.
  if (!g_airportNamesReady.load(std::memory_order_acquire)) {
    std::unique_lock lock(g_airportNamesMutex);
    g_airportNamesArrived.wait(lock, [] { return g_airportNamesReady.load(std::memory_order_acquire); });
  }
  return g_airportNames.find(code);
}

std::optional<Airport> gf_findAirport(const std::string& code) {
  for (const Airport& airport : g_airports) {
    if (airport.code == code) {
      return airport;
    }
  }
  return std::nullopt;
}

bool gf_inAirportList(const std::string& list, const Airport& airport) {
  std::string wanted = "-" + airport.code + "-";
  if (list.find(wanted) != std::string::npos) {
    return true;
  }
  wanted = gf_lowerAscii(std::move(wanted));
  return list.find(wanted) != std::string::npos;
}

void gf_resetAirportData() {
  g_airports.clear();
  g_airports.shrink_to_fit();
  g_airportNames.clear();
  g_airportsRead = false;
}
