/*
 * Turns airport files into stands and stands back into airport files. Writing goes from an Apf
 * through small overloaded writers that serve both an XML tree and plain text, while reading walks
 * the parkpos elements and appends to the shared g_stands. Stands hold headings in radians and
 * radii in nautical miles, files hold degrees and metres. Adjacency is worked out over the whole
 * of g_stands, so it has to follow the reading. The global g_apfHandmade and the mode number, 1
 * for decoded stands and 0 for learned ones, decide how much is written.
 */
#include "airports/airport_files.h"

#include <fmt/format.h>

#include <cstring>
#include <set>
#include <string_view>

#include "core/exceptions.h"
#include "core/geometry.h"
#include "core/meta_block.h"
#include "core/parameters.h"
#include "core/utf.h"
#include "core/xml_util.h"
#include "liveries/registration_lookup.h"

namespace {

// Two stands overlap when their radii reach over the distance between them
// with this margin: aircraft on both would touch wings.
constexpr double kAdjacentMargin = 1.1;
// Tugs and towed aircraft reported at a stand are no occupancy of their own.
constexpr const char* kTowPrefix = "TOW ";

constexpr const char* kParametersElement = "parameters";
// gf_readParkPositions finds stands by these same two names, so changing one makes it read no
// stands from files already written.
constexpr const char* kParkPositionsElement = "parkpositions";
constexpr const char* kParkPosElement = "parkpos";

std::string_view lf_trueFalse(bool flag) { return flag ? "true" : "false"; }

// The two forms a file is written in: elements of a document (learned
// files, which are read back and merged first), or straight text
// (generated files, hundreds a scan). Each writer below serves both, so the
// two forms hold the same attributes in the same order.
void lf_addAttribute(pugi::xml_node element, const char* name, std::string_view value) {
  // Saved up to its first NUL, as the text form writes it.
  element.append_attribute(name).set_value(value.data(), value.size());
}

void lf_addAttribute(XmlTextWriter& element, const char* name, std::string_view value) {
  element.attribute(name, value);
}

void lf_addAttribute(pugi::xml_node element, const char* name, const FixedText& number) {
  lf_addAttribute(element, name, number.view());
}

void lf_addAttribute(XmlTextWriter& element, const char* name, const FixedText& number) {
  element.attribute(name, number);
}

// The node is a handle passed by value: the copy still appends to the caller's tree.
void lf_addText(pugi::xml_node parameters, std::string_view key, std::string_view text) {
  gf_appendParameterNode(parameters, key, text);
}

void lf_addText(XmlTextWriter& parameters, std::string_view key, std::string_view text) {
  gf_appendNameValueText(parameters, kParameterElement, key, text);
}

// The lf_addText and lf_addAttribute overloads must stay above the templates that call them. For a
// pugi::xml_node, argument-dependent lookup searches pugi and not this unnamed namespace, so an
// overload declared further down would not be found.
template <typename Element>
void lf_addNumber(Element& parameters, std::string_view key, int number) {
  lf_addText(parameters, key, std::to_string(number));
}

template <typename Element>
void lf_addFlag(Element& parameters, std::string_view key, bool flag) {
  lf_addText(parameters, key, lf_trueFalse(flag));
}

// Positions with six decimals (about 0.1 m), headings and radii with one.
FixedText lf_sixDecimals(double value) { return FixedText(value, 6); }
FixedText lf_oneDecimal(double value) { return FixedText(value, 1, true); }

template <typename Element>
void lf_writeFullStand(Element& parkpos, const Stand& stand) {
  lf_addAttribute(parkpos, "latitude", lf_sixDecimals(stand.latitude));
  lf_addAttribute(parkpos, "longitude", lf_sixDecimals(stand.longitude));
  // A heading of pi/2 is written as 90.0 and a radius of 0.02 nm as 37.0 (metres). One decimal is
  // kept, so a value read back can differ slightly from the one in memory.
  lf_addAttribute(parkpos, "heading", lf_oneDecimal(stand.heading * kRadToDeg));
  lf_addAttribute(parkpos, "radius", lf_oneDecimal(stand.radius * kMetresPerNm));
  // A helipad carries heli in place of cargo; its cargo flag is not stored.
  if (stand.helipad) {
    lf_addAttribute(parkpos, "heli", "true");
  } else {
    lf_addAttribute(parkpos, "cargo", lf_trueFalse(stand.cargo));
  }
  lf_addAttribute(parkpos, "ramp", lf_trueFalse(stand.ramp));
  if (stand.manual) {
    lf_addAttribute(parkpos, "manual", "true");
  }
}

// Fills an element the caller has already opened, for both output forms. Besides its arguments it
// reads g_apfHandmade and, in mode 0, the current values of the global settings, so those must
// belong to this airport when it is called.
template <typename Element>
void lf_writeParameters(Element& parameters, const Apf& apf, int mode) {
  lf_addText(parameters, "airport_name", apf.airport_name);
  lf_addText(parameters, "publisher", apf.publisher);
  if (g_apfHandmade) {
    lf_addFlag(parameters, "handmade", true);
  }
  // A learned file (mode 0) has no altitude unless the airport is handmade.
  if (g_apfHandmade || mode == 1) {
    lf_addNumber(parameters, "altitude", apf.altitude);
  }
  lf_addNumber(parameters, "num_parkpos", static_cast<int>(apf.stands.size()));
  if (g_apfHandmade) {
    lf_addNumber(parameters, "Qf_real", apf.Qf_real);
    lf_addNumber(parameters, "Qf_soft", apf.Qf_soft);
  }
  // gf_apfCreatorProblem looks at manufacturer and creator under this same condition, so the two
  // tests on "unknown" have to agree.
  if (apf.publisher == "unknown") {
    lf_addText(parameters, "BGLpath", apf.BGLpath);
    lf_addText(parameters, "manufacturer", apf.manufacturer);
    lf_addText(parameters, "creator", apf.creator);
  }
  if (mode == 0) {
    // The settings the user keeps per airport.
    lf_addNumber(parameters, LATERAL_RANGE.key, LATERAL_RANGE.value);
    lf_addFlag(parameters, AUTO_RANGE.key, AUTO_RANGE.value);
    lf_addFlag(parameters, WEEK.key, WEEK.value);
    lf_addFlag(parameters, PARK_FAKE.key, PARK_FAKE.value);
    lf_addFlag(parameters, PARK_SOFT.key, PARK_SOFT.value);
    lf_addNumber(parameters, parking_percentage.key, parking_percentage.value);
    lf_addFlag(parameters, INITIAL_LOAD_ONLY.key, INITIAL_LOAD_ONLY.value);
    lf_addNumber(parameters, MAX_FIT.key, MAX_FIT.value);
    lf_addFlag(parameters, RT_PARKTRAFFIC_ONLY.key, RT_PARKTRAFFIC_ONLY.value);
    // A negative MAX_LIVE leaves the parameter out, and gf_apfIntParameter then gives none for it
    // rather than a number.
    if (MAX_LIVE.value >= 0) {
      lf_addNumber(parameters, MAX_LIVE.key, MAX_LIVE.value);
    }
    lf_addFlag(parameters, LEARN_SOFT.key, LEARN_SOFT.value);
  }
}

// Gives the first match in document order, or an empty node that tests false when the key is
// absent.
pugi::xml_node lf_parameterNode(const pugi::xml_document& document, const std::string& key) {
  return document.select_node(gf_parameterXPath(key).c_str()).node();
}


}  // namespace

// On false the document may already hold the meta block, so the caller should drop it and not
// write it out.
bool Apf::buildDocument(pugi::xml_document& document, int mode) const {
  if (!gf_writeMetaBlock(document) || !gf_writeApfParameters(document, *this, mode)) {
    return false;
  }
  pugi::xml_node parkpositions = document.append_child(kParkPositionsElement);
  for (const Stand& stand : stands) {
    gf_writeParkPos(parkpositions, stand, mode);
  }
  return true;
}

// Gives the content that mode 1 gives through buildDocument, without building a tree. Both paths
// share lf_writeParameters and lf_writeFullStand, but the element order is spelled out here and
// again in buildDocument, so a change to one needs the other.
std::string Apf::generatedFileText() const {
  // About 120 bytes a stand and 700 for the rest: one allocation a file.
  std::string text;
  text.reserve(1024 + 160 * stands.size());
  XmlTextWriter writer(text);
  gf_writeMetaBlockText(writer);
  writer.start(kParametersElement);
  lf_writeParameters(writer, *this, 1);
  writer.end();
  writer.start(kParkPositionsElement);
  for (const Stand& stand : stands) {
    // A generated file holds the decoded stands only: no options.
    writer.start(kParkPosElement);
    lf_addAttribute(writer, "id", stand.id);
    lf_writeFullStand(writer, stand);
    writer.end();
  }
  writer.end();
  return text;
}

// A failed build returns before the path is touched, so an existing file stays as it was.
bool Apf::save(const std::filesystem::path& path, int mode) const {
  pugi::xml_document document;
  if (!buildDocument(document, mode)) {
    return false;
  }
  // Through a temporary file: a learned file that took weeks to grow must
  // not be lost to a crash halfway through writing it.
  return gf_writeXmlFile(document, path);
}

bool gf_writeApfParameters(pugi::xml_document& document, const Apf& apf, int mode) {
  pugi::xml_node parameters = document.append_child(kParametersElement);
  if (!parameters) {
    return false;
  }
  lf_writeParameters(parameters, apf, mode);
  return true;
}

// Mode 1 ends after the full stand, without options. Otherwise a stand changed only in its radius
// gets id, radius_change and radius, followed by its options.
void gf_writeParkPos(pugi::xml_node parkpositions, const Stand& stand, int mode) {
  pugi::xml_node parkpos = parkpositions.append_child(kParkPosElement);
  lf_addAttribute(parkpos, "id", stand.id);
  if (mode == 1) {
    lf_writeFullStand(parkpos, stand);
    return;
  }
  if (g_apfHandmade || stand.manual) {
    lf_writeFullStand(parkpos, stand);
  } else {
    // A learned file over an archived one holds only what was learned.
    if (stand.radiusChanged) {
      lf_addAttribute(parkpos, "radius_change", "true");
      lf_addAttribute(parkpos, "radius", lf_oneDecimal(stand.radius * kMetresPerNm));
    }
    if (stand.cargoChanged) {
      lf_addAttribute(parkpos, "cargo_change", "true");
      lf_addAttribute(parkpos, "cargo", lf_trueFalse(stand.cargo));
    }
  }
  for (const StandOption& option : stand.options) {
    gf_writeOption(parkpos, option);
  }
}

void gf_writeOption(pugi::xml_node parkpos, const StandOption& option) {
  // Number 0 marks an option that is not to be saved; gf_readParkPositions counts from 1, so
  // options read from a file are kept.
  if (option.number == 0) {
    return;
  }
  pugi::xml_node opt = parkpos.append_child("opt");
  lf_addAttribute(opt, "reg", option.registration);
  // Airline and type are left out when the registration lookup knows the aircraft, because
  // gf_readStandOption takes both from that lookup. It falls back to the attributes only for a
  // registration not found there.
  if (option.registration.empty() || !gf_registrationInfo(option.registration)) {
    lf_addAttribute(opt, "airl", option.airline);
    lf_addAttribute(opt, "type", option.type);
  }
  if (option.real == 0) {
    lf_addAttribute(opt, "soft", "true");
  }
  lf_addAttribute(opt, "day", std::to_string(option.day));
  lf_addAttribute(opt, "hh", gf_bitset2hours(option.hours));
  // Two callsigns share one attribute, joined by a colon that gf_readStandOption splits on, so a
  // callsign must not contain a colon itself.
  const std::string cs = option.callsign2.empty() ? option.callsign : option.callsign + ":" + option.callsign2;
  if (!cs.empty()) {
    lf_addAttribute(opt, "cs", cs);
  }
}

// Appends to g_stands without clearing it. When a duplicate id throws, the stands before it have
// already been added.
void gf_readParkPositions(const pugi::xml_document& document) {
  const pugi::xml_node parkpositions = document.child(kParkPositionsElement);
  if (!parkpositions) {
    return;
  }
  std::set<std::string> seen;
  for (const pugi::xml_node& parkpos : parkpositions.children(kParkPosElement)) {
    std::string id = gf_stringAttribute(parkpos, "id");
    // The check covers this document only, not stands already in g_stands.
    if (!seen.insert(id).second) {
      throw hcy::UserErrorException(94, "Parking position " + id + " appears more than once?");
    }
    const double latitude = gf_doubleAttribute(parkpos, "latitude");
    const double longitude = gf_doubleAttribute(parkpos, "longitude");
    const double radiusMetres = gf_doubleAttribute(parkpos, "radius");
    std::vector<StandOption> options;
    options.reserve(128);
    std::int32_t number = 1;
    for (const pugi::xml_node& opt : parkpos.children("opt")) {
      // Tests the start of the callsign only. A skipped entry uses up no number: of three options
      // with a tow in the middle, the others get 1 and 2.
      if (gf_stringAttribute(opt, "cs").rfind(kTowPrefix, 0) == 0) {
        continue;
      }
      options.push_back(gf_readStandOption(opt, number, true));
      ++number;
    }
    options.shrink_to_fit();
    const bool helipad = gf_boolAttribute(parkpos, "heli");
    const bool ramp = gf_boolAttribute(parkpos, "ramp");
    const bool cargo = gf_boolAttribute(parkpos, "cargo");
    const double heading = gf_doubleAttribute(parkpos, "heading") * kDegToRad;
    g_stands.emplace_back(std::move(id), std::move(options), StandPlace{latitude, longitude, heading}, radiusMetres,
                          cargo, ramp, helipad);
  }
}

// None means the parameter is absent, which a caller can tell apart from one stored as false.
std::optional<bool> gf_apfBoolParameter(const pugi::xml_document& document, const std::string& key) {
  const pugi::xml_node node = lf_parameterNode(document, key);
  if (!node) {
    return std::nullopt;
  }
  return gf_boolAttribute(node, "value");
}

std::optional<std::int32_t> gf_apfIntParameter(const pugi::xml_document& document, const std::string& key) {
  const pugi::xml_node node = lf_parameterNode(document, key);
  if (!node) {
    return std::nullopt;
  }
  return gf_intAttribute(node, "value");
}

std::optional<std::string> gf_apfStringParameter(const pugi::xml_document& document, const std::string& key) {
  const pugi::xml_node node = lf_parameterNode(document, key);
  if (!node) {
    return std::nullopt;
  }
  return gf_stringAttribute(node, "value");
}

// Compares each stand with all the others, so 200 stands take 39800 distances and each overlap is
// recorded on both sides. The links are added to whatever adjacent already holds, so a second run
// over the same stands would double them.
void gf_linkAdjacentStands() {
  for (Stand& a : g_stands) {
    for (const Stand& b : g_stands) {
      if (a.index == b.index) {
        continue;
      }
      const double d = gf_distanceNm({a.latitude, a.longitude}, {b.latitude, b.longitude});
      // Both sides are in nautical miles. Stands 0.030 nm apart are linked when their radii add up
      // to more than 0.033 nm; radii that merely meet are not enough.
      if (a.radius + b.radius > kAdjacentMargin * d) {
        a.adjacent.push_back(b.index);
      }
    }
    a.adjacent.shrink_to_fit();
  }
}

// Empty for a file that cannot be loaded as well as for one without a publisher.
std::string gf_apfPublisher(const std::filesystem::path& path) {
  pugi::xml_document document;
  if (!document.load_file(path.c_str())) {
    return {};
  }
  return gf_apfStringParameter(document, "publisher").value_or("");
}

// An empty result means no complaint, which includes a file whose publisher is missing or is
// anything but "unknown". A file that fails to parse is reported as not found too.
std::string gf_apfCreatorProblem(const std::filesystem::path& path) {
  pugi::xml_document document;
  if (!document.load_file(path.c_str())) {
    return fmt::format("\"{}\" not found", gf_pathToUtf8(path));
  }
  const std::optional<std::string> publisher = gf_apfStringParameter(document, "publisher");
  if (!publisher || *publisher != "unknown") {
    return {};
  }
  const std::optional<std::string> manufacturer = gf_apfStringParameter(document, "manufacturer");
  const std::optional<std::string> creator = gf_apfStringParameter(document, "creator");
  // A name of four characters or more is taken as a real maker's name.
  if ((manufacturer && manufacturer->size() > 3) || (creator && creator->size() > 3)) {
    return {};
  }
  // With manufacturer "ABC" and no creator the text is "manufacturer=ABC, creator=".
  return fmt::format("{}={}, {}={}", "manufacturer", manufacturer.value_or(""), "creator", creator.value_or(""));
}

// The counterpart of gf_writeOption. The caller supplies the number, which has to differ from 0 if
// the option is to be written again.
StandOption gf_readStandOption(const pugi::xml_node& opt, std::int32_t number, bool fromFile) {
  StandOption option;
  const std::string cs = gf_stringAttribute(opt, "cs");
  const std::size_t colon = cs.find(':');
  // Without a colon the count is npos and the whole text becomes the callsign. "AB1:CD2" gives
  // both callsigns, while "A:B:C" gives only "A" and leaves callsign2 unset.
  option.callsign = cs.substr(0, colon);
  if (colon != std::string::npos) {
    const std::string rest = cs.substr(colon + 1);
    if (rest.find(':') == std::string::npos) {
      option.callsign2 = rest;
    }
  }
  option.registration = gf_stringAttribute(opt, "reg");
  if (const std::optional<RegistrationInfo> known = gf_registrationInfo(option.registration)) {
    // The operator code goes before the airline of the lookup, which serves only when that code is
    // empty.
    option.airline = known->operatorCode.empty() ? known->airline : known->operatorCode;
    option.type = known->icaoType;
  } else {
    option.airline = gf_stringAttribute(opt, "airl");
    option.type = gf_stringAttribute(opt, "type");
  }
  option.real = gf_boolAttribute(opt, "soft") ? 0 : 1;
  option.day = gf_intAttribute(opt, "day");
  option.hours = gf_hours2bitset(gf_stringAttribute(opt, "hh"));
  option.number = number;
  option.fromFile = fromFile ? 1 : 0;
  return option;
}
