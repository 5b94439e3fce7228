#include "airports/airport_data.h"

#include <fmt/format.h>
#include <pugixml.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <iterator>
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

void AirportNames::Builder::reserve(std::size_t names, std::size_t bytes) {
  entries_.reserve(names);
  text_.reserve(bytes);
}

void AirportNames::Builder::add(std::string_view code, std::string_view name) {
  entries_.push_back(Entry{gf_leadingBytesKey(code), text_.size(), code.size(), name.size()});
  text_.append(code).append(name);
}

AirportNames AirportNames::Builder::build() {
  // Stable, and the first of each code kept: the file's first name wins.
  lf_sortStably(entries_, [this](const Entry& a, const Entry& b) {
    return a.key != b.key ? a.key < b.key : a.code(text_) < b.code(text_);
  });
  const auto kept = std::unique(entries_.begin(), entries_.end(), [this](const Entry& a, const Entry& b) {
    return a.key == b.key && a.code(text_) == b.code(text_);
  });
  entries_.erase(kept, entries_.end());
  AirportNames names;
  names.entries_ = std::exchange(entries_, {});
  names.text_ = std::exchange(text_, {});
  return names;
}

AirportNames::AirportNames(const std::vector<Name>& names) {
  Builder builder;
  for (const auto& [code, name] : names) {
    builder.add(code, name);
  }
  *this = builder.build();
}

std::optional<std::string_view> AirportNames::find(std::string_view code) const {
  const auto found = std::lower_bound(entries_.begin(), entries_.end(), code,
                                      [this](const Entry& entry, std::string_view wanted) { return entry.code(text_) < wanted; });
  if (found == entries_.end() || found->code(text_) != code) {
    return std::nullopt;
  }
  return std::string_view(text_.data() + found->start + found->codeSize, found->nameSize);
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

namespace {

// The shortest element of the names' file, <airport/> (bytes): the file's
// size over it bounds the count of names, which gives their list its room
// without a counting walk over the elements (room not filled costs no
// memory).
constexpr std::size_t kShortestNameElement = 10;

// The text is exactly `wanted`. Inline: a call of strcmp for each element
// and each of its attributes was a fifth of the names' read.
bool lf_isNamed(const char* text, std::string_view wanted) {
  for (const char letter : wanted) {
    if (*text++ != letter) {
      return false;
    }
  }
  return *text == '\0';
}

// The first ICAO and name attributes of the element, in one walk over its
// attributes; empty for one it has not.
void lf_addName(const pugi::xml_node& node, AirportNames::Builder& names) {
  const char* code = nullptr;
  const char* name = nullptr;
  for (pugi::xml_attribute attribute = node.first_attribute(); attribute && !(code && name);
       attribute = attribute.next_attribute()) {
    if (!code && lf_isNamed(attribute.name(), "ICAO")) {
      code = attribute.value();
    } else if (!name && lf_isNamed(attribute.name(), "name")) {
      name = attribute.value();
    }
  }
  names.add(code ? code : "", name ? name : "");
}

}  // namespace

bool gf_readAirportNames() {
  const std::filesystem::path path = g_inputFolder / kAirportNamesFile;
  pugi::xml_document document;
  if (document.load_file(path.c_str())) {
    if (const pugi::xml_node list = document.child("AirportNames")) {
      AirportNames::Builder names;
      // Room so that the pairs are not moved as the list grows; their text is
      // no longer than the file's (UTF-8, escapes decoded).
      std::error_code sizeError;
      const std::uintmax_t fileSize = std::filesystem::file_size(path, sizeError);
      const std::size_t room = sizeError ? 0 : static_cast<std::size_t>(fileSize);
      names.reserve(room / kShortestNameElement, room);
      for (const pugi::xml_node& node : list.children()) {
        if (lf_isNamed(node.name(), "airport")) {
          lf_addName(node, names);
        }
      }
      g_airportNames = names.build();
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
