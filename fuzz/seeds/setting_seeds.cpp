// Settings and version files: parameters.xml as the program writes it (its
// defaults, saved by the program's own load into the seed program's data
// folder), the forms of UserCfg.opt, the version files and the key files
// that the tests read.
#include "core/data_folders.h"
#include "core/parameters.h"
#include "seeds.h"

namespace hcy::fuzz::seeds {

void settingSeeds() {
  gf_loadParameters();  // no file yet: every default written
  const std::string defaults = hcy::test::readFile(g_parametersPath);
  seed("parameters_xml", "defaults", defaults);
  seed("parameters_xml", "odd",
       "<parameters><parameter name=\"LATERAL_RANGE\" value=\"99999999999\"/>\n"
       "<parameter name=\"LOG\" value=\"yes\"/><parameter name=\"MAX_FIT\" value=\"-3.5e2\"/>\n"
       "<parameter name=\"lfolder0\" value=\"\"/><parameter name=\"PROGRAM_VERSION\" value=\"10.9.3\"/>\n"
       "<parameter name=\"BLOCK_CALLSIGN\"/></parameters>\n");

  // The first byte: bit 0 serves MSFS 2020, bit 1 puts the file in the boxed place.
  seed("usercfg_opt", "quoted", "\x01Version 1\nInstalledPackagesPath \"D:\\MSFS\\Packages\"\nLast line\n");
  seed("usercfg_opt", "bare", "\x02InstalledPackagesPath /tmp\r\nInstalledPackagesPath \"/\"\n");
  seed("usercfg_opt", "open-quote", std::string("\x00", 1) + "InstalledPackagesPath \"C:\\unclosed\n");

  seed("version_file", "plain", "10.9.5\n");
  seed("version_file", "json", R"({"major":10,"minor":9,"patch":5,"sha256":"E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855"})");
  seed("version_file", "older", "9.0.0\r\nsecond line\n");
  seed("version_file", "huge", "99999999999.1.1\n");

  const std::string key = R"({"License":"K3yFuzz0042","Name":"Jane Doe"})" "\n";
  const std::string placeholder = R"({"License":"fill in your license here","Name":"not relevant"})";
  seed("key_file", "working", key);
  seed("key_file", "both", key + "\xFF" + placeholder);
  seed("key_file", "different", key + "\xFF" + R"({"License":"Other"})");
  seed("key_file", "no-license", R"({"Name":"x"})");
}

}  // namespace hcy::fuzz::seeds
