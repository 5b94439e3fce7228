// Airport files: the XML documents that hold the stands of one airport with
// their options. One format serves the stock files of the download server,
// the files generated from installed add-on airports, the files learned from
// live traffic and the handmade ones.
//
// The document has no single root: it holds the top-level elements "meta",
// "parameters" and "parkpositions". Headings are degrees in the file and
// radians in memory, radii metres in the file and nautical miles in memory.
#pragma once

#include <pugixml.hpp>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "airports/apf_state.h"
#include "airports/stands.h"

// The contents of one airport file to be written.
struct Apf {
  // Writes the whole document; mode 0 a learned file, mode 1 a generated
  // one. True when the file was written. The old file is replaced only by a
  // complete new one.
  bool save(const std::filesystem::path& path, int mode) const;
  // The document that save writes; false when it cannot be made.
  bool buildDocument(pugi::xml_document& document, int mode) const;
  // The bytes save writes for a generated file (mode 1), made straight as
  // text without a document: the add-on scan writes hundreds of them.
  std::string generatedFileText() const;
  // An add-on airport decoded from its BGL file (name = its ICAO code):
  // fills BGLpath and the publisher fields and writes a link file when the
  // maker's archive holds the airport. True when linked; `archivedCount` is
  // the archived file's stand count, 0 when unknown.
  bool linkArchived(const std::string& bglPath, int& archivedCount);

  std::string name;  // ICAO code; also the file's base name
  std::string airport_name;
  std::string BGLpath;
  std::string publisher;  // "stock", "simaddon", a publisher's name, or "unknown"
  std::string manufacturer;
  std::string creator;
  std::string title;  // from the add-on's manifest; never written
  std::int32_t RT_traffic_week = 0;
  std::int32_t Qf_real = -1;  // 0..100; -1 none
  std::int32_t Qf_soft = -1;  // 0..100; -1 none
  std::int32_t altitude = 0;  // feet
  std::vector<Stand> stands;
};

// Appends the "parameters" element; false when it cannot be created.
bool gf_writeApfParameters(pugi::xml_document& document, const Apf& apf, int mode);
// Append one "parkpos" and one "opt".
void gf_writeParkPos(pugi::xml_node parkpositions, const Stand& stand, int mode);
void gf_writeOption(pugi::xml_node parkpos, const StandOption& option);
// One <opt> element read back: callsign (and its coupled pair), registration
// (airline and type from the data base when it knows the registration),
// soft flag, day and half-hours. `fromFile` marks an option of the archived
// file, as opposed to one learned.
StandOption gf_readStandOption(const pugi::xml_node& opt, std::int32_t number, bool fromFile);

// Appends the stands of the document's "parkpositions" to g_stands; a
// repeated stand id throws hcy::UserErrorException 94 (the stands before it
// stay).
void gf_readParkPositions(const pugi::xml_document& document);

// The value of the first top-level parameter of that name; none when the
// parameter is absent, false / 0 / "" when it has no value.
std::optional<bool> gf_apfBoolParameter(const pugi::xml_document& document, const std::string& key);
std::optional<std::int32_t> gf_apfIntParameter(const pugi::xml_document& document, const std::string& key);
std::optional<std::string> gf_apfStringParameter(const pugi::xml_document& document, const std::string& key);

// Fills Stand::adjacent for all of g_stands: two stands are neighbours when
// their radii overlap the distance between them with a 10 % margin.
void gf_linkAdjacentStands();

// The file's publisher; empty when the file cannot be read or has none.
std::string gf_apfPublisher(const std::filesystem::path& path);
// Empty when the add-on scan can use the file; else what is wrong with it.
std::string gf_apfCreatorProblem(const std::filesystem::path& path);
