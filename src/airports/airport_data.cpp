#include "airports/airport_data.h"

#include <fmt/format.h>
#include <pugixml.hpp>

#include <algorithm>
#include <exception>
#include <iterator>
#include <string_view>
#include <utility>

#include "core/data_folders.h"
#include "core/exceptions.h"
#include "core/log.h"
#include "core/text.h"
#include "core/utf.h"
#include "core/xml_util.h"

std::vector<Airport> g_airports;
AirportNames g_airportNames;
std::mutex g_parkAirportMutex;
Airport g_parkAirport;

namespace {

std::vector<AirportNames::NameView> lf_views(std::initializer_list<AirportNames::Name> names) {
  std::vector<AirportNames::NameView> views;
  views.reserve(names.size());
  for (const AirportNames::Name& name : names) {
    views.emplace_back(name.first, name.second);
  }
  return views;
}

}  // namespace

AirportNames::AirportNames(std::initializer_list<Name> names) : AirportNames(lf_views(names)) {}

AirportNames::AirportNames(const std::vector<NameView>& names) {
  std::size_t bytes = 0;
  for (const NameView& name : names) {
    bytes += name.first.size() + name.second.size();
  }
  text_ = std::make_unique_for_overwrite<char[]>(bytes);
  entries_.reserve(names.size());
  char* end = text_.get();
  const auto copy = [&end](std::string_view from) {
    const std::string_view to(end, from.size());
    end = std::copy(from.begin(), from.end(), end);
    return to;
  };
  for (const NameView& name : names) {
    const std::string_view code = copy(name.first);
    entries_.push_back({code, copy(name.second)});
  }
  // Stable, and the first of each code kept: the file's first name wins.
  // The simulator's file comes in code order already, which one pass tells.
  const auto byCode = [](const Entry& a, const Entry& b) { return a.code < b.code; };
  if (!std::is_sorted(entries_.begin(), entries_.end(), byCode)) {
    std::stable_sort(entries_.begin(), entries_.end(), byCode);
  }
  const auto sameCode = [](const Entry& a, const Entry& b) { return a.code == b.code; };
  entries_.erase(std::unique(entries_.begin(), entries_.end(), sameCode), entries_.end());
}

const std::string_view* AirportNames::find(std::string_view code) const {
  const auto found = std::lower_bound(entries_.begin(), entries_.end(), code,
                                      [](const Entry& entry, std::string_view wanted) { return entry.code < wanted; });
  return found != entries_.end() && found->code == code ? &found->name : nullptr;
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
      // Views into the document, copied into the names' own text at once.
      std::vector<AirportNames::NameView> names;
      // Counted first, so that the list is not moved as it grows.
      const auto airports = list.children("airport");
      names.reserve(static_cast<std::size_t>(std::distance(airports.begin(), airports.end())));
      for (const pugi::xml_node& node : airports) {
        // A missing attribute reads as an empty text.
        names.emplace_back(node.attribute("ICAO").value(), node.attribute("name").value());
      }
      g_airportNames = AirportNames(names);
    }
  }
  gf_logString(fmt::format("{} airport names read from \"{}\"", g_airportNames.size(), gf_pathToUtf8(path)));
  return !g_airportNames.empty();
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
