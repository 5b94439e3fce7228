// The least form until its own code lands.
#include "airports/interim_addon.h"

#include "core/utf.h"

std::filesystem::path gf_icaoXmlPath(const std::string& code) { return gf_utf8ToPath(code + ".xml"); }

std::filesystem::path gf_icaoTxtPath(const std::string& code) { return gf_utf8ToPath(code + ".txt"); }

bool gf_offlineLearningSuitable(const std::string&) { return false; }
