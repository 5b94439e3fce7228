#include "support/dbase_builder.h"

#include <fmt/format.h>

#include <array>
#include <stdexcept>

#include "support/zip_builder.h"

namespace hcy::test {

namespace {

constexpr std::string_view kAlphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

std::string lf_shift(std::string_view plain) {
  std::string scrambled(plain);
  for (std::size_t i = 0; i < scrambled.size(); ++i) {
    const std::size_t at = kAlphabet.find(scrambled[i]);
    if (at != std::string_view::npos) {
      scrambled[i] = kAlphabet[(at + 11 + 5 * i) % kAlphabet.size()];
    }
  }
  return scrambled;
}

template <typename Scramble>
std::string lf_joined(const std::vector<std::string>& plain, Scramble scramble) {
  std::string list;
  for (const std::string& code : plain) {
    list += (list.empty() ? "" : ",") + scramble(code);
  }
  return list;
}

}  // namespace

std::string scrambleCode3(std::string_view plain) {
  if (plain.size() < 2 || plain.size() > 4) {
    throw std::invalid_argument("a type code has two to four characters");
  }
  return lf_shift(plain);
}

std::string scrambleAirline(std::string_view plain) {
  if (plain.size() != 3) {
    throw std::invalid_argument("an airline code has three characters");
  }
  constexpr std::array<unsigned, 3> mask = {0x2A, 0x51, 0x17};
  std::string scrambled;
  for (std::size_t j = 0; j < 3; ++j) {
    scrambled += fmt::format("{:02X}", static_cast<unsigned char>(plain[j]) ^ mask[j]);
  }
  return scrambled;
}

std::string scrambleRegcode(std::string_view plain) { return lf_shift(plain); }

std::string scrambledTypes(const std::vector<std::string>& plain) {
  return lf_joined(plain, [](const std::string& code) { return scrambleCode3(code); });
}

std::string scrambledAirlines(const std::vector<std::string>& plain) {
  return lf_joined(plain, [](const std::string& code) { return scrambleAirline(code); });
}

DbaseFile::DbaseFile() {
  const auto types = [](const char* section, const char* item, const std::vector<std::string>& codes) {
    return fmt::format("<{0}><{1} types=\"{2}\"/></{0}>", section, item, scrambledTypes(codes));
  };
  set("aircrafts", types("aircrafts", "aircraft",
                         {"A20N", "A320", "B738", "B77W", "C172", "C25C", "CRJ7", "E190", "EC35", "F16"}));
  set("high_performance", types("high_performance", "hpf", {"F16"}));
  set("heavy", types("heavy", "hvy", {"B77W"}));
  set("large", types("large", "lar", {"A20N", "A320", "B738", "CRJ7", "E190"}));
  set("buzjet", types("buzjet", "bzj", {"C25C"}));
  set("rotorcraft", types("rotorcraft", "rot", {"EC35"}));
  set("cargo_types", types("cargo_types", "cargo_type", {"B77W"}));
  set("similar_types", "<similar_types>" + fmt::format("<similar types=\"{}\"/>", scrambledTypes({"A320", "A20N"})) +
                           "</similar_types>");
  set("ICAO_airlines", fmt::format("<ICAO_airlines><ICAO codes=\"{}\"/></ICAO_airlines>",
                                   scrambledAirlines({"BAW", "FDX", "KLM", "PVT", "ZZZ"})));
  set("cargo_operators",
      fmt::format("<cargo_operators><ICAO codes=\"{}\"/></cargo_operators>", scrambleAirline("FDX")));
  set("publishers", R"(<publishers><pub names="FlyTampa,FLYTAMPA"/><pub names="Orbx"/></publishers>)");
  std::string spans = "<wingspans>";
  for (const auto& [type, metres] : std::vector<std::pair<std::string, const char*>>{
           {"A20N", "35.8"}, {"A320", "35.8"}, {"B738", "35.8"}, {"B77W", "64.8"}, {"C172", "11"},
           {"C25C", "15.9"}, {"CRJ7", "23.2"}, {"E190", "28.7"}, {"EC35", "10.2"}, {"F16", "9.96"}}) {
    spans += fmt::format("<wingspan type=\"{}\" meters=\"{}\"/>", scrambleCode3(type), metres);
  }
  set("wingspans", spans + "</wingspans>");
  set("fixes", R"(<fixes><fx wro="737-800" cor="B738"/></fixes>)");
  set("simaddons20", R"(<simaddons20><simaddon20 arpts="EHAM,LFPG"/></simaddons20>)");
  set("thirdparties20", R"(<thirdparties20><thirdpartie20 pub="FlyTampa" arpts="EHAM98"/></thirdparties20>)");
  set("dbase", fmt::format("<dbase><db reg=\"{}\" airl=\"{}\" type=\"{}\"/>"
                           "<db reg=\"{}\" airl=\"{}\" type=\"{}\" cargo=\"Y\"/>"
                           "<db reg=\"{}\" airl=\"{}\"/></dbase>",
                           scrambleRegcode("PH-BXA"), scrambleAirline("KLM"), scrambleCode3("B738"),
                           scrambleRegcode("N123AB"), scrambleAirline("FDX"), scrambleCode3("B77W"),
                           scrambleRegcode("D-E"), scrambleAirline("PVT")));
}

void DbaseFile::set(const std::string& section, std::string element) { sections_[section] = std::move(element); }

void DbaseFile::erase(const std::string& section) { sections_.erase(section); }

std::string DbaseFile::text() const {
  std::string document = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
  for (const auto& [section, element] : sections_) {
    document += element + "\n";
  }
  return document;
}

void DbaseFile::writeZip(const std::filesystem::path& zipPath) const {
  if (zipPath.has_parent_path()) {
    std::filesystem::create_directories(zipPath.parent_path());
  }
  hcy::test::writeZip(zipPath, {{"temp2.xml", text()}});
}

}  // namespace hcy::test
