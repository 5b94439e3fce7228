/*
 * Decides which fltsim section may turn a title into a record. The constructor claims its title,
 * either straight in the shared set or, under a hold on the thread, in that hold. Held claims
 * reach the set through gf_settleTitleClaims, which takes the losers' liveries out of the results
 * again, so files must be settled in walk order for the first one met to win.
 */
#include "liveries/livery_record.h"

#include <algorithm>
#include <utility>

#include "liveries/scan_reports.h"

std::unordered_set<std::string> g_liveryTitles;
std::mutex g_liveryTitlesMutex;

bool gf_claimLiveryTitle(const std::string& title, std::string duplicateLine) {
  if (std::vector<TitleClaim>* held = HeldTitleClaims::current()) {
    if (std::none_of(held->begin(), held->end(), [&title](const TitleClaim& claim) { return claim.title == title; })) {
      held->push_back(TitleClaim{title, std::move(duplicateLine)});
      return true;
    }
  } else {
    const std::lock_guard lock(g_liveryTitlesMutex);
    if (g_liveryTitles.insert(title).second) {
      return true;
    }
  }
  if (!duplicateLine.empty()) {
    gf_addIncompleteSectionLine(std::move(duplicateLine));
  }
  return false;
}

void gf_settleTitleClaims(std::vector<TitleClaim>& claims, std::vector<LiveryData>& liveries) {
  // The losers are set aside so that the mutex covers the insertions only, not the erasing and
  // reporting. With claims A and B and A already in the set, B is inserted, A lands here and the
  // liveries titled A go.
  std::vector<TitleClaim> lost;
  {
    const std::lock_guard lock(g_liveryTitlesMutex);
    for (TitleClaim& claim : claims) {
      if (!g_liveryTitles.insert(claim.title).second) {
        lost.push_back(std::move(claim));
      }
    }
  }
  for (TitleClaim& claim : lost) {
    std::erase_if(liveries, [&claim](const LiveryData& livery) { return livery.title == claim.title; });
    if (!claim.duplicateLine.empty()) {
      gf_addIncompleteSectionLine(std::move(claim.duplicateLine));
    }
  }
}

LiveryData::LiveryData(int folderIndexValue, std::string airlineCode, std::string icaoType, bool passenger,
                       std::string liveryTitle, std::string atcId, std::string duplicateLine) {
  // A refused claim leaves the members at their defaults, so empty() holds for the record.
  if (!gf_claimLiveryTitle(liveryTitle, std::move(duplicateLine))) {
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
