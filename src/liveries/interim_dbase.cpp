// The least form until its own code lands.
#include "liveries/interim_dbase.h"

#include <utility>

std::vector<LiveryData> g_liveries;
std::unordered_map<std::string, std::unordered_map<std::string, std::vector<LiveryCandidate>>> g_liveriesByAirline;

// The flag arrives as passenger and is stored inverted: passenger true gives cargo false.
LiveryData::LiveryData(int folderIndex_, std::string airline_, std::string type_, bool passenger, std::string title_,
                       std::string atcId)
    : airline(std::move(airline_)),
      type(std::move(type_)),
      title(std::move(title_)),
      atc_id(std::move(atcId)),
      folderIndex(folderIndex_),
      cargo(!passenger) {}

// folderIndex is left out, so the same livery found under two folders compares equal.
bool LiveryData::operator==(const LiveryData& other) const {
  return title == other.title && airline == other.airline && type == other.type && atc_id == other.atc_id &&
         cargo == other.cargo;
}
