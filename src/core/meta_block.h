// The <meta> block at the head of the program's own XML data files (airport
// files, LiveriesScanned.xml): who wrote the file, with which version, when.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <utility>

#include <pugixml.hpp>

#include "core/parameters.h"

// The five entries, in the order they are written. Never stored in
// parameters.xml; reading a file's block fills their values.
extern StringParameter g_metaAuthor;     // "author"
extern StringParameter g_metaVersion;    // "version"
extern StringParameter g_metaDate;       // "date"
extern StringParameter g_metaCopyright;  // "copyright"
extern StringParameter g_metaMsfs;       // "MSFS"

class XmlTextWriter;

// The five entries as a file written now gets them, names and values, in
// their order.
std::array<std::pair<std::string_view, std::string>, 5> gf_metaEntries();
// Appends the meta element with its five entries; true when all were added
// (each entry is added only when the one before it was).
bool gf_writeMetaBlock(pugi::xml_document& document);
// The same element written straight into a text.
void gf_writeMetaBlockText(XmlTextWriter& writer);
bool gf_appendMetaInfo(pugi::xml_node meta, std::string_view name, std::string_view value);
std::string gf_metaXPath(std::string_view name);
bool gf_readMetaValue(const pugi::xml_document& document, StringParameter& entry);
// True when author, date and version are present; logs "meta data incorrect?"
// otherwise.
bool gf_checkMeta(const pugi::xml_document& document);
