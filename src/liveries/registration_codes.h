// Registration codes: which installed livery an aircraft with a given
// registration (tail number) wears. Three sources, a later one overriding an
// earlier one: the atc_id of each installed livery, the downloaded
// AIG-regcodes.xml, and the user's own *.TXT files in input/my_regcodes. The
// same sources mark special liveries (never picked at random) and name
// "don't use" titles, which the livery scan leaves out.
//
// Everything here runs on the start-up worker; matching reads the tables on
// the main-loop thread afterwards.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/flat_string_map.h"

struct LiveryData;

// A livery title with its registration codes (sorted, each once) and the
// special flag; an entry without codes is a don't-use title.
struct RegcodeEntry {
  std::string title;
  std::vector<std::string> codes;
  bool special = false;
};

// Registration -> the livery title held by the livery index.
extern FlatStringMap<std::string_view> g_regcodeLiveries;
// Special titles, views into the livery index (a title may come twice).
extern std::vector<std::string_view> g_specialLiveries;
// Titles the livery scan skips; filled when a scan begins, emptied at its end.
extern std::vector<std::string> g_dontUseTitles;
// The title is one of g_dontUseTitles (exact comparison).
bool gf_isDontUseTitle(const std::string& title);
// The lines of output/info/OfflineRegcodes.txt.
extern std::vector<std::string> g_regcodeMessages;

// Appends the entries of every file directly in `folder` whose extension,
// upper-cased, is ".TXT"; false when a line was rejected or a file or the
// folder could not be read.
bool gf_readRegcodeFolder(const std::filesystem::path& folder, std::vector<RegcodeEntry>& list);

// Appends the entries of AIG-regcodes.xml (codes unscrambled) and keeps two
// older copies of the file; false when it does not load.
bool gf_readAigRegcodes(const std::filesystem::path& path, std::vector<RegcodeEntry>& list);

// Fills g_dontUseTitles from AIG-regcodes.xml (downloaded afresh, deleted
// after reading) and from the my_regcodes folder.
void gf_readDontUseTitles();

// Binds the atc_id of every livery of the livery list to its indexed title;
// the first livery keeps a registration, clashes go to
// output/errors/InlineRegcodes.txt. Called once the index by airline exists.
void gf_addInlineRegcodes();

// Binds the codes of AIG-regcodes.xml and then those of the my_regcodes
// folder, replacing earlier bindings, and writes OfflineRegcodes.txt.
void gf_processRegcodeFiles();

// gf_addInlineRegcodes, then gf_processRegcodeFiles, on one walk of the
// index's titles for both: the start-up's binding.
void gf_bindRegcodes();
