// Aircraft data base files for tests, as the download server holds them:
// the codes scrambled the way the data base reader expects, the sections
// written as top-level elements of one document, packed as dbase.zip.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace hcy::test {

// The inverses of the reader's unscramble routines: a type code of two to
// four characters, a three-letter airline code (six hex digits), a
// registration of any length.
std::string scrambleCode3(std::string_view plain);
std::string scrambleAirline(std::string_view plain);
std::string scrambleRegcode(std::string_view plain);

// "X,Y,Z" of the scrambled type codes (airline codes).
std::string scrambledTypes(const std::vector<std::string>& plain);
std::string scrambledAirlines(const std::vector<std::string>& plain);

// A temp2.xml document, section by section. It starts as a small valid data
// base: the types A20N A320 B738 B77W C172 C25C CRJ7 E190 EC35 F16 in their
// categories with wingspans, the airlines BAW FDX KLM PVT ZZZ (FDX cargo),
// two publishers, the sim add-on airports EHAM and LFPG, and the
// registrations PH-BXA (KLM B738), N123AB (FDX B77W, cargo) and the private
// prefix D-E.
class DbaseFile {
 public:
  DbaseFile();
  // Replaces (or adds) a section: its whole element text, e.g.
  // "<heavy><hvy types=\"...\"/></heavy>".
  void set(const std::string& section, std::string element);
  void erase(const std::string& section);
  std::string text() const;
  // dbase.zip with the document as its one entry temp2.xml.
  void writeZip(const std::filesystem::path& zipPath) const;

 private:
  std::map<std::string, std::string> sections_;
};

}  // namespace hcy::test
