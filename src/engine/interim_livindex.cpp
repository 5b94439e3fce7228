// The least form until its own code lands.
#include "engine/interim_livindex.h"

#include <algorithm>

#include "engine/aircraft_records.h"

std::vector<std::string> gf_notCreatedLines() {
  std::vector<std::string> texts = g_notCreatedList;
  std::sort(texts.begin(), texts.end());
  texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
  for (std::string& text : texts) {
    text.insert(0, "  ");
  }
  return texts;
}
