// The look-ups on the data base tables: registrations in their written
// forms, private registration prefixes, scenery publishers and the stand
// counts of publishers' airport items.
#include "liveries/aircraft_lookups.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/log_capture.h"
#include "support/small_stack.h"
#include "support/temp_folder.h"

namespace {

using hcy::test::loggedLines;
using testing::ElementsAre;

class LookupTest : public hcy::test::InTempFolder {
 protected:
  void SetUp() override { gf_clearDbase(); }
  void TearDown() override { gf_clearDbase(); }
};

TEST_F(LookupTest, RegistrationVariantsTryTheDashedFormsFirst) {
  const std::pair<std::string, std::vector<std::string>> cases[] = {
      {"EIABC", {"EI-ABC", "E-IABC", "EIABC"}},
      {"GABCD", {"GA-BCD", "G-ABCD", "GABCD"}},
      {"PHBX", {"PHBX"}},        // four characters
      {"N12345", {"N12345"}},    // US registrations have no dash
      {"D-ABCD", {"D-ABCD"}},    // written with its dash already
      {"", {""}},
  };
  for (const auto& [registration, variants] : cases) {
    EXPECT_EQ(gf_registrationVariants(registration), variants) << registration;
  }
}

TEST_F(LookupTest, ARegistrationIsFoundInTheFirstFormTheTableHolds) {
  g_dbRegistrations["EI-ABC"] = RegistrationInfo{"RYR", "B738", "", false};
  g_dbRegistrations["E-IABC"] = RegistrationInfo{"XXX", "A320", "", false};
  g_dbRegistrations["GEUUA"] = RegistrationInfo{"BAW", "A320", "SHT", true};
  g_dbRegistrations["N123AB"] = RegistrationInfo{"", "C172", "", false};

  const auto irish = gf_registrationInfo("EIABC");
  ASSERT_TRUE(irish.has_value());
  EXPECT_EQ(irish->airline, "RYR");  // the two-letter prefix wins
  EXPECT_EQ(gf_registrationInfo("EI-ABC")->icaoType, "B738");
  EXPECT_EQ(gf_airlineOfRegistration("GEUUA"), "BAW");
  EXPECT_EQ(gf_typeOfRegistration("GEUUA"), "A320");
  EXPECT_EQ(gf_operatorOfRegistration("GEUUA"), "SHT");
  EXPECT_TRUE(gf_registrationInfo("GEUUA")->cargo);
  EXPECT_EQ(gf_typeOfRegistration("N123AB"), "C172");
  EXPECT_EQ(gf_airlineOfRegistration("N123AB"), "");
  EXPECT_FALSE(gf_registrationInfo("PHBXA").has_value());
  EXPECT_EQ(gf_typeOfRegistration("PHBXA"), "");

  // An empty registration is no look-up at all, also when the table holds
  // the empty key.
  g_dbRegistrations[""] = RegistrationInfo{"KLM", "B738", "", false};
  EXPECT_FALSE(gf_registrationInfo("").has_value());
  EXPECT_EQ(gf_typeOfRegistration(""), "");

  // A hit overwrites an engaged result, a miss leaves it as it was.
  std::optional<RegistrationInfo> result = RegistrationInfo{"OLD", "", "", false};
  EXPECT_FALSE(gf_findRegistration(result, "EIABC"));
  EXPECT_EQ(result->airline, "OLD");
  EXPECT_TRUE(gf_findRegistration(result, "E-IABC"));
  EXPECT_EQ(result->airline, "XXX");
}

TEST_F(LookupTest, PrivatePrefixesAreShortPrivateKeysFoundInTheText) {
  g_dbRegistrations["D-E"] = RegistrationInfo{"PVT", "", "", false};
  g_dbRegistrations["D-ABCD"] = RegistrationInfo{"PVT", "", "", false};  // too long for a prefix
  g_dbRegistrations["G-"] = RegistrationInfo{"BAW", "", "", false};      // not private
  g_dbRegistrations["OE-K"] = RegistrationInfo{"PVT", "", "", false};    // four characters at most
  EXPECT_EQ(gf_privateRegistrationPrefix("Cessna 172 D-EXYZ"), "D-E");
  EXPECT_EQ(gf_privateRegistrationPrefix("Piper PA28 OE-KAB"), "OE-K");
  EXPECT_EQ(gf_privateRegistrationPrefix("Cessna 172 D-ABCD"), "");
  EXPECT_EQ(gf_privateRegistrationPrefix("G-ABCD"), "");
}

TEST_F(LookupTest, TypesAndAirlinesAreKnownOnlyWhenNotEmpty) {
  g_dbModels = {"", "B738"};
  g_dbAirlines = {"", "KLM"};
  EXPECT_TRUE(gf_isKnownModel("B738"));
  EXPECT_FALSE(gf_isKnownModel("B739"));
  EXPECT_FALSE(gf_isKnownModel(""));
  EXPECT_TRUE(gf_isKnownAirline("KLM"));
  EXPECT_FALSE(gf_isKnownAirline("klm"));
  EXPECT_FALSE(gf_isKnownAirline(""));
}

TEST_F(LookupTest, PublishersMatchAsSubstringOrInAnyLetterCase) {
  g_dbPublisherGroups = {{"FlyTampa", "FTX"}, {"Orbx", "orbxsystems"}, {"Bad(", "Aerosoft"}};
  EXPECT_EQ(gf_publisherOf("flytampa-amsterdam"), "FlyTampa");  // letter case ignored
  EXPECT_EQ(gf_publisherOf("FTX-EHAM"), "FlyTampa");             // the group's second name
  EXPECT_EQ(gf_publisherOf("ORBXSYSTEMS-EGLC"), "Orbx");
  // A name is text, not an expression; the group's next name still matches.
  EXPECT_EQ(gf_publisherOf("aerosoft-lowi"), "Bad(");
  EXPECT_EQ(gf_publisherOf("justsim-lemd"), "unknown");
  // The first letter met before the place where the name stands, the name
  // at the very end, and a name cut short by the end.
  EXPECT_EQ(gf_publisherOf("ftftx-eham"), "FlyTampa");
  EXPECT_EQ(gf_publisherOf("eham-by-FTx"), "FlyTampa");
  EXPECT_EQ(gf_publisherOf("eham-orb"), "unknown");
  EXPECT_TRUE(gf_containsRegexIcase("abcDEF", "cd"));
  EXPECT_TRUE(gf_containsRegexIcase("anything", ""));
  EXPECT_FALSE(gf_containsRegexIcase("abc", "("));
  EXPECT_FALSE(gf_containsRegexIcase("FlyXTampa", "Fly.Tampa"));
  EXPECT_TRUE(gf_containsRegexIcase("flytampa [bad(]", "BAD("));
}

// A fuzz input: a package's manifest.json whose manufacturer is 100 000
// characters long overflowed the stack of the ".*name.*" expression.
TEST_F(LookupTest, LongTextsAreSearchedWithoutRecursion) {
  g_dbPublisherGroups = {{"FlyTampa"}, {"Orbx"}};
  const std::string manufacturer(200000, 'x');
  EXPECT_EQ(gf_publisherOf(manufacturer), "unknown");
  EXPECT_EQ(gf_publisherOf(manufacturer + "ORBX"), "Orbx");
  EXPECT_TRUE(gf_containsRegexIcase(manufacturer + "Microsoft-Airport-EGLL", "microsoft-airport"));
}

TEST_F(LookupTest, PublisherNamesAreMatchedAsPlainTextOnAnyPath) {
  // Names come from the downloaded data base, texts from package folders:
  // neither may make the search explode. A name is plain text in any letter
  // case, never an expression.
  g_dbPublisherGroups = {{"(a+)+$", "A.B"}, {"Orbx", "orbxsystems"}};
  const std::string longPath = std::string(200000, 'a') + "-orbxsystems-eglc";
  std::string found[4];
  bool regexLike = true;
  hcy::test::runOnSmallStack([&] {
    found[0] = gf_publisherOf(longPath);
    found[1] = gf_publisherOf(std::string(200000, 'a'));
    found[2] = gf_publisherOf("X-(A+)+$-EHAM");
    found[3] = gf_publisherOf("axb-scenery");
    regexLike = gf_containsRegexIcase(std::string(200000, 'a'), "a*b");
  });
  EXPECT_EQ(found[0], "Orbx");
  EXPECT_EQ(found[1], "unknown");
  EXPECT_EQ(found[2], "(a+)+$");
  EXPECT_EQ(found[3], "unknown");  // "A.B" is no pattern: it stands for itself
  EXPECT_FALSE(regexLike);
}

TEST_F(LookupTest, PrefixedNumbersAreReadAfterTheAirportCode) {
  int stands = -1;
  const gf_readPrefixedNumber read{"FlyTampa", "EHAM", stands};
  std::vector<std::string> lines = loggedLines([&] {
    EXPECT_FALSE(read("LFPG3"));
    EXPECT_EQ(stands, -1);
    EXPECT_TRUE(read("EHAM12"));
    EXPECT_EQ(stands, 12);
    EXPECT_TRUE(read("EHAMx"));
    EXPECT_TRUE(read("EHAM99999999999"));
    EXPECT_EQ(stands, 12);
  });
  EXPECT_THAT(lines, ElementsAre("===> FlyTampa EHAM EHAMx invalid stoi argument",
                                 "===> FlyTampa EHAM EHAM99999999999 stoi argument out of range"));
  // A prefix shorter than the code: an item shorter than four characters.
  const gf_readPrefixedNumber shortPrefix{"Orbx", "EG", stands};
  lines = loggedLines([&] { EXPECT_TRUE(shortPrefix("EGL")); });
  EXPECT_THAT(lines, ElementsAre("===> Orbx EG EGL invalid string position"));
  EXPECT_EQ(stands, 12);
}

}  // namespace
