// Writes the seed corpora of the fuzz targets into the folder given as the
// one argument: one sub-folder per target, one file per seed. Every seed is
// made by the builders the tests use (tests/support, the stand-in's reply
// builders), so the seeds follow the formats as the tests know them; none
// is a copy kept in the source tree.
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

#include "core/data_folders.h"
#include "core/thread_role.h"
#include "seeds.h"

namespace fs = std::filesystem;

namespace hcy::fuzz::seeds {

fs::path g_root;

void seed(const std::string& target, const std::string& name, std::string_view bytes) {
  const fs::path folder = g_root / target;
  fs::create_directories(folder);
  hcy::test::writeFile(folder / name, bytes);
}

}  // namespace hcy::fuzz::seeds

int main(int argc, char** argv) {
  // The seeds are written by the program's own writers, as the main loop runs them.
  const hcy::ThreadRoleScope mainLoop(hcy::ThreadRole::kMainLoop);
  if (argc != 2) {
    std::cerr << "usage: fuzz_seeds FOLDER\n";
    return 2;
  }
  hcy::fuzz::seeds::g_root = fs::absolute(argv[1]);
  fs::create_directories(hcy::fuzz::seeds::g_root);
  // The builders and writers that make files write them in a scratch
  // folder beside the seeds.
  const fs::path scratch = hcy::fuzz::seeds::g_root.parent_path() / "seed-scratch";
  fs::remove_all(scratch);
  fs::create_directories(scratch);
  fs::current_path(scratch);
  fs::create_directories(g_inputFolder);
  gf_createFolders();
  hcy::fuzz::seeds::feedSeeds();
  hcy::fuzz::seeds::liverySeeds();
  hcy::fuzz::seeds::airportSeeds();
  hcy::fuzz::seeds::settingSeeds();
  hcy::fuzz::seeds::simSeeds();
  hcy::fuzz::seeds::numberSeeds();
  fs::current_path(hcy::fuzz::seeds::g_root);
  fs::remove_all(scratch);
  return 0;
}
