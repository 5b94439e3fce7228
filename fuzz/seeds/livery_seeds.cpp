// The data base and the livery files: the tests' data base builder, the
// program's own writer of LiveriesScanned.xml, and aircraft.cfg texts in
// the forms the livery tests read.
#include <filesystem>

#include "liveries/liveries_scanned.h"
#include "liveries/livery_record.h"
#include "core/data_folders.h"
#include "seeds.h"
#include "support/dbase_builder.h"
#include "support/zip_builder.h"

namespace hcy::fuzz::seeds {

namespace {

// The first section header is indented, has trailing spaces and is in capitals. The commented-out
// [fltsim.2] stands in the middle of section 1: read as a comment, it leaves the CARGO line to
// section 1, and the real section 2 starts two lines later.
const char* const kCfgKlm =
    "\xef\xbb\xbf[VERSION]\r\nmajor = 1\r\n\r\n[GENERAL]\r\nicao_type_designator = \"b738\"\r\n\r\n"
    "  [FLTSIM.0]  \r\ntitle = \"AIG B738 KLM PH-BXA\"\r\nicao_airline = \"KLM\"\r\n"
    "atc_parking_types = \"GATE,RAMP\"\r\natc_id = \"PH-BXA\"\r\n\r\n"
    "[fltsim.1]\r\ntitle = \"AIG B738 FedEx N123AB\"\r\nicao_airline = \"FDX\"\r\n"
    "//[fltsim.2]\r\natc_parking_types = \"CARGO\"\r\n"
    "[fltsim.2]\r\ntitle = Generic B738\r\nicao_airline = \"\"\r\n";

// Plain line feeds and mostly unquoted values, in contrast to the text above. The semicolon in
// atc_id stands between two registrations, whereas in the "comments" seed it starts a remark.
const char* const kCfgStock =
    "[VARIATION]\nbase_container = \"..\\Asobo_A320_NEO\"\n\n[FLTSIM.0]\ntitle = \"A320 KLM\"\n"
    "icao_airline = KLM\natc_id = PH-EXA; PH-EXB\natc_parking_types = GATE\ntexture = KLM\n"
    "[FLTSIM.1]\ntitle = \"A320 ZZZZ\"\nicao_airline = ZZZZ\natc_id = \"N12*\"\n";

// UTF-16 little-endian with its byte-order mark, as some packages ship.
std::string lf_utf16le(const std::string& ascii) {
  // These two bytes are the byte-order mark U+FEFF with its low byte first.
  std::string text = "\xFF\xFE";
  // Each character becomes its own byte followed by a zero high byte, so A gives 41 00. This holds
  // for ASCII only: the bytes of a multi-byte UTF-8 character would turn into separate, unrelated
  // characters.
  for (const char c : ascii) {
    text.push_back(c);
    text.push_back('\0');
  }
  return text;
}

}  // namespace

// Writes its zip files under relative names, so the current folder must be a scratch folder, as
// main sets it. It also fills the program's own livery list for a while and empties it again.
void liverySeeds() {
  hcy::test::DbaseFile dbase;
  seed("dbase", "builder", dbase.text());
  dbase.writeZip("dbase.zip");
  seed("zip_archive", "dbase", hcy::test::readFile("dbase.zip"));
  // Covers a folder entry without content, a file inside that folder, a path that leads upwards
  // and a body of 300 equal bytes.
  hcy::test::writeZip("entries.zip", {{"folder/", ""},
                                      {"folder/a.txt", "first entry"},
                                      {"../outside/EHAM.xml", "<parkpositions/>"},
                                      {"install_new_version.exe", std::string(300, 'x')}});
  seed("zip_archive", "entries", hcy::test::readFile("entries.zip"));
  // Changes the builder itself, so the full text and the zip have to be taken before this step.
  dbase.erase("wingspans");
  seed("dbase", "no-wingspans", dbase.text());
  seed("dbase_items", "plain",
       "<db reg=\"LQ-05AF\" airl=\"6B1056\" type=\"MNOX\"/>"
       "<db reg=\"LE-05AF\" airl=\"7C1540\" type=\"L9SS\" cargo=\"Y\"/>");
  // Single quotes, a tab and line break between attributes, spaces around the equals sign, reg
  // given twice in one element, and an element with no attributes.
  seed("dbase_items", "spaced", "\n <db\treg = 'LQ-05AF'\r\n opr=\"6B1056\" reg=\"X\" />\n<db/>");
  // &#81; is the letter Q, so the first reg reads LQ-05AF as in the plain seed. Then come an
  // element inside an XML comment and a bare < in an attribute value, which XML does not allow.
  seed("dbase_items", "entity", "<db reg=\"L&#81;-05AF\"/><!-- <db reg=\"x\"/> --><db reg=\"a<b\"/>");

  seed("aircraft_cfg", "klm", kCfgKlm);
  seed("aircraft_cfg", "stock", kCfgStock);
  seed("aircraft_cfg", "utf16", lf_utf16le("[GENERAL]\r\nicao_type_designator = C172\r\n[fltsim.0]\r\n"
                                           "title = \"C172 PVT\"\r\nicao_airline = PVT\r\natc_id = D-EFGH\r\n"));
  // Section 1 comes before section 0, and the last header has no number at all.
  seed("aircraft_cfg", "numbering", "[fltsim.1]\ntitle = x\n[fltsim.0]\n[fltsim.]\n");
  // Remarks follow both bare and quoted values, and whole keys are commented out. In the last
  // title the semicolon is inside the quotes and so belongs to the value.
  seed("aircraft_cfg", "comments",
       "[GENERAL]\r\nicao_type_designator = C172 ; Skyhawk\r\n[FLTSIM.0]\r\n"
       "title = Cessna 172 FSEconomy  ; must match an existing FSE alias\r\n"
       "icao_airline = KLM ; owner\r\n;icao_airline = KLC\r\natc_id = \"PH-ABC\" ; tail\r\n"
       "  ; atc_id=PH-ABD\r\natc_parking_types = RAMP ;GA\r\n;atc_parking_types = CARGO\r\n"
       "[FLTSIM.1]\r\ntitle = \"Cessna 172; Bush\" ; quoted\r\n");

  // The first byte picks the IVAO type folder.
  seed("ivao_cfg", "b738", std::string("\x00", 1) +
                               "[fltsim.0]\ntitle = B738 KLM\natc_parking_types = GATE\n"
                               "[fltsim.1]\ntitle=B738 K L M special\n[fltsim.2]\ntitle = B738\n");
  seed("ivao_cfg", "special", std::string("\x02", 1) + "[fltsim.0]\ntitle = \"B738W KLM\"\n");
  seed("ivao_cfg", "csl", std::string("\x81", 1) + "[fltsim.0]\ntitle = A320 BAW [x]\n[fltsim.1]\ntitle = a320 baw\n");

  // The writer takes no arguments and works from this global list, so it must be filled first. The
  // third title holds quotes, & and <, which have to be escaped in XML.
  g_liveries = {LiveryData(1, "KLM", "B738", true, "AIG B738 KLM PH-BXA", "PH-BXA"),
                LiveryData(1, "FDX", "B77W", false, "AIG B77W FedEx", "N123AB"),
                LiveryData(2, "ZZZ", "C172", true, "Generic C172 \"quoted\" & <odd>", "")};
  gf_writeLiveriesScanned();
  seed("liveries_scanned", "written", hcy::test::readFile(g_liveriesScannedPath));
  g_liveries.clear();

  // Each registration is scrambled on its own and the comma is added afterwards, so the list can
  // be split before the codes are unscrambled.
  seed("aig_regcodes", "two",
       "<?xml version=\"1.0\"?>\n<AIG-regcodes>\n  <livery title=\"AIG B738 KLM\" reg=\"" +
           hcy::test::scrambleRegcode("PH-BXA") + "," + hcy::test::scrambleRegcode("PH-BXB") +
           "\" special=\"no\"/>\n  <livery title=\"Old AIG title\" reg=\"\"/>\n"
           "  <livery title=\"Special\" reg=\"" + hcy::test::scrambleRegcode("N123AB") +
           "\" special=\"yes\"/>\n</AIG-regcodes>\n");

  seed("user_regcodes", "mine", "AIG B738 KLM ; PH-BXB, PH-BXA ; #\nAIG B738 KLM2;PH-BXC,PH-BXD\nAIG A320 BAW;G-EUUA\n");
  // The split keeps the F of First out of the hex escape. The lines after it include one without a
  // semicolon and one that is only a semicolon.
  seed("user_regcodes", "bom", "\xEF\xBB\xBF" "First;G-AAAA\nMy unwanted\n;\nX;N12*\n");

  // The byte 0xFF never occurs in UTF-8, so it can mark where the XML ends and the list of titles
  // begins.
  seed("dont_use_titles", "both",
       "<?xml version=\"1.0\"?>\n<AIG-regcodes>\n  <livery title=\"Old AIG title\" reg=\"\"/>\n  <livery title=\"K\" reg=\"" +
           hcy::test::scrambleRegcode("PH-BXA") + "\"/>\n</AIG-regcodes>\n\xFFMy unwanted\nAIG A320 BAW;G-EUUA\n");

  seed("package_manifest", "full",
       R"({"dependencies":[],"content_type":"SCENERY","title":"Amsterdam Schiphol","manufacturer":"FuzzSoft",)"
       R"("creator":"Fuzz Creator","package_version":"1.0.2","minimum_game_version":"1.37.19"})");
  // Title and manufacturer are present but null, which a reader must tell from a key that is
  // absent, like content_type here.
  seed("package_manifest", "nulls", R"({"title":null,"manufacturer":null,"creator":"x"})");
}

}  // namespace hcy::fuzz::seeds
