#include "liveries/livery_record.h"

#include <utility>

std::unordered_set<std::string> g_liveryTitles;
std::mutex g_liveryTitlesMutex;

bool gf_claimLiveryTitle(const std::string& title) {
  const std::lock_guard lock(g_liveryTitlesMutex);
  return g_liveryTitles.insert(title).second;
}

LiveryData::LiveryData(int folderIndexValue, std::string airlineCode, std::string icaoType, bool passenger,
                       std::string liveryTitle, std::string atcId) {
  if (!gf_claimLiveryTitle(liveryTitle)) {
    return;
  }
  airline = std::move(airlineCode);
  type = std::move(icaoType);
  title = std::move(liveryTitle);
  atc_id = std::move(atcId);
  folderIndex = folderIndexValue;
  cargo = !passenger;
}

bool LiveryData::operator==(const LiveryData& other) const {
  return title == other.title && airline == other.airline && type == other.type && atc_id == other.atc_id &&
         cargo == other.cargo;
}
