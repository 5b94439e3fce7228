/*
 * Builds the meta element of an XML data file and reads one back into the g_meta parameters. Both
 * writers, one filling a pugixml tree and one emitting text, loop over gf_metaEntries, so names,
 * values and order agree between them. In the other direction gf_checkMeta has gf_readMetaValue
 * find an entry by XPath and store its value in the shared parameter.
 */
#include "core/meta_block.h"

#include <fmt/format.h>

#include "core/log.h"
#include "core/time_text.h"
#include "core/version.h"
#include "core/xml_util.h"

StringParameter g_metaAuthor("author");
StringParameter g_metaVersion("version");
StringParameter g_metaDate("date");
StringParameter g_metaCopyright("copyright", "Copyright (c) Halcyra developers. All rights reserved.");
StringParameter g_metaMsfs("MSFS");

namespace {

constexpr const char* kMetaElement = "meta";
constexpr const char* kInfoElement = "info";

}  // namespace

bool gf_appendMetaInfo(pugi::xml_node meta, std::string_view name, std::string_view value) {
  return gf_appendNameValueNode(meta, kInfoElement, name, value);
}

std::array<std::pair<std::string_view, std::string>, 5> gf_metaEntries() {
  return {{{g_metaAuthor.key, "HLCR"},
           {g_metaVersion.key, g_programVersion.toString()},
           {g_metaDate.key, gf_dateText()},
           {g_metaCopyright.key, g_metaCopyright.value()},
           {g_metaMsfs.key, MSFS_2020.value ? "2020" : "2024"}}};
}

bool gf_writeMetaBlock(pugi::xml_document& document) {
  pugi::xml_node meta = document.append_child(kMetaElement);
  if (!meta) {
    return false;
  }
  for (const auto& [name, value] : gf_metaEntries()) {
    if (!gf_appendMetaInfo(meta, name, value)) {
      return false;
    }
  }
  return true;
}

void gf_writeMetaBlockText(XmlTextWriter& writer) {
  writer.start(kMetaElement);
  for (const auto& [name, value] : gf_metaEntries()) {
    gf_appendNameValueText(writer, kInfoElement, name, value);
  }
  writer.end();
}

std::string gf_metaXPath(std::string_view name) { return fmt::format("/meta/info[@name='{}']", name); }

bool gf_readMetaValue(const pugi::xml_document& document, StringParameter& entry) {
  const pugi::xml_node info = document.select_node(gf_metaXPath(entry.key).c_str()).node();
  // A missing entry empties the parameter, so the previous file's value does not linger.
  entry.setValue(info ? gf_stringAttribute(info, "value") : std::string());
  return static_cast<bool>(info);
}

bool gf_checkMeta(const pugi::xml_document& document) {
  // The chain stops at the first missing entry; the parameters after it keep the values they had.
  if (gf_readMetaValue(document, g_metaAuthor) && gf_readMetaValue(document, g_metaDate) &&
      gf_readMetaValue(document, g_metaVersion)) {
    return true;
  }
  gf_logError("meta data incorrect?");
  return false;
}
