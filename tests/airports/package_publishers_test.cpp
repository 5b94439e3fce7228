// The publisher of an installed add-on airport: from its path, from the data
// base's publisher names, or from its package's manifest.json.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "airports/package_publishers.h"
#include "airports/scan_log.h"
#include "core/utf.h"
#include "liveries/aircraft_dbase.h"
#include "liveries/aircraft_lookups.h"
#include "support/temp_folder.h"

namespace {

using hcy::test::nativePath;
using hcy::test::writeFile;
using testing::Contains;
using testing::HasSubstr;

class PackagePublishers : public hcy::test::InTempFolder {
 protected:
  void SetUp() override {
    g_airportScanLog.clear();
    // In each pair the first name is the publisher to report and the second is another name it is
    // known by. "FullTerrain" in a manifest must therefore come back as "Orbx".
    g_dbPublisherGroups = {{"Orbx", "FullTerrain"}, {"Some Publisher", "SomePub"}};
  }

  // The absolute path text of a file in the test's folder, as the scan
  // hands it over.
  std::string lf_pathText(const std::string& relative) const { return gf_pathToUtf8(folder() / relative); }

  // Copies the log under its mutex, so the tests can inspect it without holding the lock.
  static std::vector<std::string> lf_log() {
    const std::lock_guard<std::mutex> lock(g_airportScanLogMutex);
    return g_airportScanLog;
  }
};

TEST_F(PackagePublishers, PublisherFromThePathTheDataBaseOrTheManifest) {
  // The null manufacturer must read as empty and not spoil the file. The creator matches "SomePub"
  // without regard to case and although more text follows.
  writeFile("Community/pkg-creator/manifest.json",
            R"({"manufacturer": null, "creator": "somepub studios", "title": "EHAM Amsterdam"})");
  // Both fields name a known publisher. The manufacturer wins, so the result is Orbx and not Some
  // Publisher.
  writeFile("Community/pkg-maker/manifest.json",
            R"({"manufacturer": "FullTerrain", "creator": "somepub", "title": "LOWI"})");
  writeFile("Community/pkg-none/manifest.json", R"({"manufacturer": "abc", "creator": "xyz", "title": "T"})");
  struct Case {
    std::string path;
    std::string publisher;
    std::string line;
  };
  // The order of the sources shows here: a name recognised in the path settles it, and otherwise
  // the manifest is asked. A manifest with unknown names and a missing manifest both give
  // "unknown", but with different log text.
  const std::vector<Case> cases = {
      {"Official/MICROSOFT-AIRPORT-eham/scenery/a.bgl", "simaddon", "from filename => publisher simaddon"},
      {"Official/asobo-airport-lowi/scenery/a.bgl", "simaddon", "from filename => publisher simaddon"},
      {"Community/orbx-eham/scenery/a.bgl", "Orbx", "publisher \"Orbx\" found"},
      {"Community/pkg-creator/scenery/a.bgl", "Some Publisher",
       "from manifest.json creator \"somepub studios\" => publisher \"Some Publisher\""},
      {"Community/pkg-maker/scenery/a.bgl", "Orbx",
       "from manifest.json: manufacturer \"FullTerrain\" => publisher \"Orbx\""},
      {"Community/pkg-none/scenery/a.bgl", "unknown",
       "no valid info found in manifest about publisher, manufacturer:\"abc\", creator:\"xyz\" "},
      {"Community/pkg-missing/scenery/a.bgl", "unknown", "===> No publisher found"},
  };
  for (const Case& c : cases) {
    // The log is emptied for each case, so its first entry must be this search's heading and its
    // last the result.
    g_airportScanLog.clear();
    const PublisherInfo info = gf_findPublisher(lf_pathText(c.path));
    EXPECT_EQ(info.publisher, c.publisher) << c.path;
    const std::vector<std::string> log = lf_log();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), "\nTry find publisher in: " + lf_pathText(c.path));
    EXPECT_THAT(log.back(), HasSubstr(c.line)) << c.path;
  }
  const PublisherInfo byCreator = gf_findPublisher(lf_pathText("Community/pkg-creator/scenery/a.bgl"));
  EXPECT_EQ(byCreator.manufacturer, "");
  EXPECT_EQ(byCreator.creator, "somepub studios");
  EXPECT_EQ(byCreator.title, "EHAM Amsterdam");
}

// The .bgl files named in the searches are not created by the test. The search works from the path
// text and needs just the manifests to exist.
TEST_F(PackagePublishers, ManifestBelowThePackageOnlyOnTheFilesOwnPath) {
  writeFile("Community/pkg/sub/manifest.json", R"({"title": "in sub"})");
  writeFile("Community/pkg/other/manifest.json", R"({"title": "in other"})");
  // The package folder has no manifest of its own, but "sub" lies on the way to the file, so its
  // manifest counts.
  const std::optional<ManifestInfo> viaSub = gf_searchManifest(lf_pathText("Community/pkg/sub/scenery/a.bgl"));
  ASSERT_TRUE(viaSub);
  EXPECT_EQ(viaSub->title, "in sub");
  EXPECT_THAT(lf_log(), Contains(nativePath(lf_pathText("Community/pkg/sub/manifest.json")) + " found"));
  // Seen from pkg/scenery, "sub" and "other" are neighbouring folders. Their manifests must not be
  // taken for the package's own.
  EXPECT_FALSE(gf_searchManifest(lf_pathText("Community/pkg/scenery/a.bgl")));
}

TEST_F(PackagePublishers, APackageBelowCommunityReadsItsOwnManifestBeforeAnyAbove) {
  // This manifest lies above Community and also on the file's path, so a search that started from
  // the top would return the wrong title.
  writeFile("manifest.json", R"({"title": "above Community"})");
  writeFile("Community/pkg/manifest.json", R"({"title": "the package"})");
  const std::optional<ManifestInfo> manifest = gf_searchManifest(lf_pathText("Community/pkg/scenery/a.bgl"));
  ASSERT_TRUE(manifest);
  EXPECT_EQ(manifest->title, "the package");
}

TEST_F(PackagePublishers, PackageFolderWhoseNameAlsoStandsInsideAnEarlierFolderName) {
  // "pkg" first occurs inside "pkg-data": the package folder itself must
  // still be looked at.
  writeFile("pkg-data/pkg/manifest.json", R"({"creator": "SomePub"})");
  // The path holds "pkg" twice, first as part of "pkg-data". Cutting the path at the first match
  // would miss pkg-data/pkg, where the manifest lies.
  const std::optional<ManifestInfo> manifest = gf_searchManifest(lf_pathText("pkg-data/pkg/scenery/a.bgl"));
  ASSERT_TRUE(manifest);
  EXPECT_EQ(manifest->creator, "SomePub");
}

TEST_F(PackagePublishers, ManifestsThatCannotBeUsed) {
  // One manifest is cut off and the next has a number where text is expected. Both must end in an
  // empty result and a logged exception, not in an exception that reaches the caller.
  writeFile("Community/broken/manifest.json", R"({"creator": )");
  writeFile("Community/number/manifest.json", R"({"creator": 12})");
  // The file name must match in case as well: "Manifest.json" is not accepted.
  writeFile("Community/capital/Manifest.json", R"({"creator": "SomePub"})");
  // Starts with the UTF-8 byte order mark and has a line break inside the object. Neither may
  // prevent the reading.
  writeFile("Community/bom/manifest.json", "\xEF\xBB\xBF{\"creator\":\n \"SomePub\"}");
  for (const char* package : {"broken", "number"}) {
    g_airportScanLog.clear();
    EXPECT_FALSE(gf_searchManifest(lf_pathText(std::string("Community/") + package + "/scenery/a.bgl"))) << package;
    EXPECT_THAT(lf_log().back(), HasSubstr("exception in lf_searchManifest: ")) << package;
  }
  EXPECT_FALSE(gf_searchManifest(lf_pathText("Community/capital/scenery/a.bgl")));
  const std::optional<ManifestInfo> withMark = gf_searchManifest(lf_pathText("Community/bom/scenery/a.bgl"));
  ASSERT_TRUE(withMark);
  EXPECT_EQ(withMark->creator, "SomePub");
}

}  // namespace
