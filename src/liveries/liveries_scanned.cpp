/*
 * Holds the livery list and moves it to and from its XML file. Writing turns each record into one
 * liv element and leaves the list as it is; reading replaces the list, checks that the file has
 * content and sorts last. Both demand the main-loop thread role, because they work on the shared
 * list without a lock. Defaults are omitted on writing and restored on reading, so the two element
 * helpers must change together.
 */
#include "liveries/liveries_scanned.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <string>
#include <string_view>

#include <fmt/format.h>
#include <pugixml.hpp>

#include "core/data_folders.h"
#include "core/exceptions.h"
#include "core/log.h"
#include "core/meta_block.h"
#include "core/thread_role.h"
#include "core/utf.h"
#include "core/xml_util.h"

std::vector<LiveryData> g_liveries;

namespace {

// cargo and atcid are written only when set; lf_readLiveryElement takes their absence as passenger
// and as an empty registration.
void lf_appendLiveryElement(pugi::xml_node parent, const LiveryData& record) {
  pugi::xml_node liv = parent.append_child("liv");
  liv.append_attribute("airl").set_value(record.airline.c_str());
  liv.append_attribute("type").set_value(record.type.c_str());
  if (record.cargo) {
    liv.append_attribute("cargo").set_value("true");
  }
  liv.append_attribute("title").set_value(record.title.c_str());
  if (!record.atc_id.empty()) {
    liv.append_attribute("atcid").set_value(record.atc_id.c_str());
  }
}

// The record of one <liv>; a missing attribute gives an empty text, a
// missing cargo a passenger livery.
LiveryData lf_readLiveryElement(const pugi::xml_node& liv) {
  // The names must stand in the same order as the variables bound below, which are filled by
  // position.
  static constexpr std::array<std::string_view, 5> kNames{"airl", "type", "title", "atcid", "cargo"};
  const auto [airline, type, title, atcId, cargo] = gf_attributeValues(liv, kNames);
  // Building a std::string from a null pointer is undefined, hence the test for a missing
  // attribute.
  const auto text = [](const char* value) { return value == nullptr ? std::string() : std::string(value); };
  LiveryData record;
  record.airline = text(airline);
  record.type = text(type);
  record.title = text(title);
  record.atc_id = text(atcId);
  record.cargo = cargo != nullptr && gf_isTrueValue(cargo);
  return record;
}

}  // namespace

// A strict order, as the sort requires: records equal in all three fields are not less than each
// other. Registration and cargo play no part.
bool gf_liveryLess(const LiveryData& a, const LiveryData& b) {
  // std::string compares as unsigned bytes, a prefix first.
  if (const int airline = a.airline.compare(b.airline); airline != 0) {
    return airline < 0;
  }
  if (const int type = a.type.compare(b.type); type != 0) {
    return type < 0;
  }
  return a.title < b.title;
}

void gf_sortLiveries() {
  // The file a scan wrote is in this order already: a check of it is one
  // comparison per record, a sort some fifteen.
  if (!std::is_sorted(g_liveries.begin(), g_liveries.end(), gf_liveryLess)) {
    std::stable_sort(g_liveries.begin(), g_liveries.end(), gf_liveryLess);
  }
}

void gf_writeLiveriesScanned() {
  hcy::requireThread(hcy::ThreadRole::kMainLoop);
  // Leaves a file from an earlier scan in place instead of replacing it with an empty one.
  if (g_liveries.empty()) {
    return;
  }
  pugi::xml_document document;
  gf_writeMetaBlock(document);
  pugi::xml_node liveries = document.append_child("liveries");
  for (const LiveryData& record : g_liveries) {
    lf_appendLiveryElement(liveries, record);
  }
  const std::string path = gf_pathToUtf8(g_liveriesScannedPath);
  gf_saveXml(document, g_liveriesScannedPath);
  gf_log(fmt::format("{} liveries in {}", g_liveries.size(), path));
}

void gf_readLiveriesScanned() {
  hcy::requireThread(hcy::ThreadRole::kMainLoop);
  // Cleared before the file is opened, so a failed load leaves no old records behind.
  g_liveries.clear();
  const std::string path = gf_pathToUtf8(g_liveriesScannedPath);
  pugi::xml_document document;
  // The parse result is false for a missing file and for malformed XML alike, so both end in this
  // error.
  if (!document.load_file(g_liveriesScannedPath.c_str())) {
    throw hcy::UserErrorException(51, fmt::format("File {} not found", path));
  }
  // An incomplete meta block is logged and the file read all the same.
  gf_checkMeta(document);
  const pugi::xml_node liveries = document.child("liveries");
  if (!liveries) {
    throw hcy::UserErrorException(52, fmt::format("{} does not contain a <liveries> section", path));
  }
  // Counts every child node, not just liv elements, so it can reserve too much but never too
  // little.
  g_liveries.reserve(static_cast<std::size_t>(std::distance(liveries.begin(), liveries.end())));
  for (const pugi::xml_node liv : liveries.children("liv")) {
    g_liveries.push_back(lf_readLiveryElement(liv));
  }
  if (g_liveries.empty()) {
    throw hcy::UserErrorException(533, path + " does not contain liveries");
  }
  gf_log(fmt::format("{} liveries read from {}", g_liveries.size(), path));
  // The file may have been edited or reordered since it was written, so its order is not taken for
  // granted.
  gf_sortLiveries();
}
