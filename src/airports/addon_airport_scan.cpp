#include "airports/addon_airport_scan.h"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <variant>

#include "airports/addon_airport_files.h"
#include "airports/airport_data.h"
#include "airports/airport_files.h"
#include "airports/bgl_decoder.h"
#include "airports/airport_archives.h"
#include "airports/scan_log.h"
#include "core/control_services.h"
#include "core/data_folders.h"
#include "core/exceptions.h"
#include "core/file_ops.h"
#include "core/log.h"
#include "core/parameters.h"
#include "core/run_flags.h"
#include "core/scan_tasks.h"
#include "core/split_walk.h"
#include "core/text_files.h"
#include "core/utf.h"
#include "core/window_state.h"

namespace fs = std::filesystem;

const fs::path g_airportScanLogPath = fs::path("output") / "info" / "AirportsScanLog.txt";
const char* const g_fsBaseName = "fs-base";

namespace {

constexpr std::size_t kLongestPath = 250;  // characters; the simulator does not load longer ones
constexpr std::size_t kScanLogRoom = 2048;
constexpr const char* kSupportMail = "support@orvendale.com";
constexpr const char* kDroppedKmci = "KMCI";  // TropicalSim's, see lf_exportTblo
// Tasks that test generated thirdparty files while the walk runs. One keeps
// the walk's tasks their slots (more slowed the scan down); what it has not
// tested by the export goes to the export's tasks.
constexpr int kTestingBesideTheWalk = 1;

constexpr const char* kSkippedWords[] = {
    "tutorials",      "aircraft",  "bushtrip",           "discovery", "point-of-interest",
    "simobjects",     "vcockpits", "aig-aitraffic",      "justflight-aicraft",
    "fsltl",          "gsx-pro",   "gsx-world",          "landingchallenge",
};
// BGL files of these hold scenery objects or replaced airports, not stands.
constexpr const char* kNoAirportWords[] = {"statics", "AFCAD Updates", "_heliports"};

bool lf_contains(const std::string& text, const char* word) { return text.find(word) != std::string::npos; }

// A BGL file where airports may be; whether it holds one its section table
// tells (BglFile::hasAirportSection), which the task that decodes the file
// reads.
bool lf_isCandidate(const fs::directory_entry& entry, const std::string& pathText) {
  if (!entry.is_regular_file() || !gf_isBglFile(gf_pathToUtf8(entry.path().extension()))) {
    return false;
  }
  for (const char* word : kNoAirportWords) {
    if (lf_contains(pathText, word)) {
      return false;
    }
  }
  return true;
}

// The offline-learning tests of the export's stems. Each asks the maker's
// server for a stock file, a round trip of its own, and a scan can generate
// hundreds of thirdparty files. The answer depends on the code alone, so a
// test is begun as soon as the scan's thread has written a generated
// thirdparty file (offer), on a scan task that a free slot allows, beside
// the walk's own tasks; the export offers the stems still untested and
// starts tasks for them, waiting for slots. The export takes the verdicts in
// the order of its stems, with the lines each test logged, so that the log
// reads as if the tests ran one after another at the export. A test not yet
// begun when the export asks for it runs on the export's thread. Each code
// is tested once and has a scratch file of its own (the codes are distinct
// file names). KMCI, which the export may drop without a test, is never
// offered: the export tests it in turn.
class OfflineTests {
 public:
  OfflineTests() = default;
  OfflineTests(const OfflineTests&) = delete;
  OfflineTests& operator=(const OfflineTests&) = delete;
  // No test outlives the scan: their scratch files lie in the working
  // folder, and a test left running would still write them after an error
  // ended the scan. Tests not yet begun are not begun any more.
  ~OfflineTests();

  // Begins the code's test on a task when a slot is free, else queues it.
  void offer(const std::string& code);
  // Queues the stems not offered yet and starts tasks for all queued tests,
  // up to the task limit, waiting for slots.
  void offerAll(const std::vector<std::string>& stems);
  // gf_offlineLearningSuitable of the stem, its lines logged now.
  bool suitable(const std::string& stem);

 private:
  struct Test {
    std::string code;
    bool begun = false;
    std::promise<OfflineLearning> verdict;
    std::future<OfflineLearning> judged = verdict.get_future();
    std::vector<std::string> logLines;  // what the test logged, held
  };
  // Queues the code's test; null when it is queued or done already.
  Test* queue(const std::string& code);
  // Starts one more task when the task limit allows it; with `wait`, waits
  // for a slot. False when none was started.
  bool startTask(bool wait);
  // A task's loop: the next test not yet begun, until none is left.
  void runTests();
  // The next test not yet begun, marked begun; null when none is left.
  Test* nextTest();
  static void lf_run(Test& test);

  std::mutex mutex_;
  std::deque<Test> tests_;  // stable references as it grows
  std::map<std::string, Test*> byCode_;
  std::size_t firstUnbegun_ = 0;
  int testing_ = 0;  // tasks running tests
  bool ended_ = false;
  std::vector<std::future<void>> tasks_;
};

OfflineTests::~OfflineTests() {
  {
    const std::lock_guard lock(mutex_);
    ended_ = true;
  }
  for (const std::future<void>& task : tasks_) {
    task.wait();
  }
}

OfflineTests::Test* OfflineTests::queue(const std::string& code) {
  const std::lock_guard lock(mutex_);
  if (code == kDroppedKmci || byCode_.contains(code)) {
    return nullptr;
  }
  Test& test = tests_.emplace_back();
  test.code = code;
  byCode_.emplace(code, &test);
  return &test;
}

void OfflineTests::offer(const std::string& code) {
  if (queue(code) == nullptr) {
    return;
  }
  {
    const std::lock_guard lock(mutex_);
    if (testing_ >= kTestingBesideTheWalk) {
      return;  // a task that tests takes it
    }
  }
  startTask(false);
}

void OfflineTests::offerAll(const std::vector<std::string>& stems) {
  for (const std::string& stem : stems) {
    queue(stem);
  }
  std::size_t unbegun = 0;
  {
    const std::lock_guard lock(mutex_);
    unbegun = tests_.size() - firstUnbegun_;
  }
  const std::size_t wanted = std::min(unbegun, static_cast<std::size_t>(std::max(1, g_taskLimit.load())));
  for (std::size_t started = 0; started < wanted && startTask(true); ++started) {
  }
}

bool OfflineTests::startTask(bool wait) {
  if (wait) {
    gf_takeTaskSlot();
  } else if (!gf_tryTakeTaskSlot()) {
    return false;
  }
  // Reserved first, so that nothing can throw once a task runs that the
  // destructor would not wait for.
  try {
    tasks_.reserve(tasks_.size() + 1);
  } catch (...) {
    gf_giveBackTaskSlot();
    throw;
  }
  auto task = std::make_shared<std::packaged_task<void()>>([this] {
    const TaskDoneGuard done;
    runTests();
  });
  tasks_.push_back(task->get_future());
  {
    const std::lock_guard lock(mutex_);
    ++testing_;
  }
  try {
    gf_startScanTask([task] { (*task)(); });
  } catch (const std::system_error&) {
    gf_giveBackTaskSlot();
    tasks_.pop_back();
    const std::lock_guard lock(mutex_);
    --testing_;
    return false;  // the export runs what no task took
  }
  return true;
}

OfflineTests::Test* OfflineTests::nextTest() {
  const std::lock_guard lock(mutex_);
  while (!ended_ && firstUnbegun_ < tests_.size()) {
    Test& test = tests_[firstUnbegun_++];
    if (!test.begun) {
      test.begun = true;
      return &test;
    }
  }
  --testing_;  // under the lock: a test queued after this starts a task
  return nullptr;
}

void OfflineTests::runTests() {
  while (Test* test = nextTest()) {
    lf_run(*test);
  }
}

void OfflineTests::lf_run(Test& test) {
  try {
    HeldLogLines held;
    const OfflineLearning judged = gf_judgeOfflineLearning(test.code);
    test.logLines = held.take();
    test.verdict.set_value(judged);
  } catch (...) {
    test.verdict.set_exception(std::current_exception());
  }
}

bool OfflineTests::suitable(const std::string& stem) {
  Test* test = nullptr;
  bool runHere = false;
  {
    const std::lock_guard lock(mutex_);
    const auto found = byCode_.find(stem);
    if (found != byCode_.end()) {
      test = found->second;
      runHere = !test->begun;
      test->begun = true;
    }
  }
  if (test == nullptr) {
    return gf_offlineLearningSuitable(stem);
  }
  if (runHere) {
    lf_run(*test);
  }
  const OfflineLearning judged = test->judged.get();
  gf_logHeldLines(test->logLines);
  return gf_offlineLearningVerdict(stem, judged);
}

// One BGL file decoded on a scan task, with the lines its decoding wrote to
// the scan log and to the log and the files it wrote, held for the walk to
// add and write in the order of the files.
struct FileDecode {
  std::string pathText;
  std::exception_ptr error;  // the decoder's, when it failed
  std::vector<std::string> scanLogLines;
  std::vector<std::string> logLines;
  std::vector<AddonFileWrite> writes;
};
// An entry that could not be examined: its scan-log line.
struct EntryFailure {
  std::string line;
};
using WalkItem = std::variant<FileDecode, EntryFailure>;

EntryFailure lf_entryFailure(const std::string& rootText, const std::exception& error) {
  return {fmt::format("{} airports search in folder {} aborted, cause: {}", "===> ", rootText, error.what())};
}

WalkStep lf_examineEntry(const std::string& rootText, const fs::directory_entry& entry,
                         std::vector<WalkItem>& items) {
  try {
    const std::string pathText = gf_pathToUtf8(entry.path());
    if (gf_skipScanPath(pathText)) {
      return WalkStep::kNotBelow;
    }
    if (!lf_isCandidate(entry, pathText)) {
      return WalkStep::kOn;
    }
    // An exit ends the walk at the next file with an airport section; the
    // files before it without one are passed.
    if (g_exitInProgress || g_userClosed) {
      return gf_hasAirportSection(entry.path()) ? WalkStep::kStop : WalkStep::kOn;
    }
    return WalkStep::kWork;
  } catch (const std::exception& error) {
    items.emplace_back(lf_entryFailure(rootText, error));
    return WalkStep::kOn;
  }
}

// Decodes a candidate file that has an airport section. A file without one
// gives nothing, not even a result without lines: results count towards
// the window of pending ones (ResultTaking). The test's error is the
// examining's, as when the walk made the test.
void lf_decodeEntry(const std::string& rootText, const AirportFileDecoder& decoder,
                    const fs::directory_entry& entry, std::vector<WalkItem>& items) {
  FileDecode decode;
  try {
    decode.pathText = gf_pathToUtf8(entry.path());
  } catch (const std::exception&) {
    // Examined already, so the text converts; nothing left to decode else.
    return;
  }
  BglFile file(entry.path());
  try {
    if (!file.hasAirportSection()) {
      return;
    }
  } catch (const std::exception& error) {
    items.emplace_back(lf_entryFailure(rootText, error));
    return;
  }
  {
    HeldScanLogLines scanLogLines;
    HeldLogLines logLines;
    HeldAddonWrites writes;
    try {
      gf_runTaskBodyHere([&decoder, &file] { decoder(file); });
    } catch (...) {
      decode.error = std::current_exception();
    }
    decode.scanLogLines = scanLogLines.take();
    decode.logLines = logLines.take();
    decode.writes = writes.take();
  }
  items.emplace_back(std::move(decode));
}

// The held lines of one decoded file up to the given counts, from the counts
// added so far.
void lf_addScanLogLines(std::vector<std::string>& lines, std::size_t& added, std::size_t upTo) {
  for (; added < upTo && added < lines.size(); ++added) {
    gf_addScanLogLine(std::move(lines[added]));
  }
}

void lf_logLines(const std::vector<std::string>& lines, std::size_t& added, std::size_t upTo) {
  for (; added < upTo && added < lines.size(); ++added) {
    gf_log(lines[added]);
  }
}

// The offline-learning tests of the scan on this thread, which its generated
// thirdparty files are offered to as they are written; null outside a scan.
thread_local OfflineTests* t_offlineTests = nullptr;

void lf_offerGeneratedFile(AddonFileWrite::Kind kind, const fs::path& file) {
  if (t_offlineTests != nullptr && kind == AddonFileWrite::Kind::kAirportFile &&
      file.parent_path() == g_myThirdpartyFolder) {
    t_offlineTests->offer(gf_pathToUtf8(file.stem()));
  }
}

// Sets t_offlineTests for a scan's life.
class OfflineTestsOfThisThread {
 public:
  explicit OfflineTestsOfThisThread(OfflineTests& tests) : outer_(std::exchange(t_offlineTests, &tests)) {}
  ~OfflineTestsOfThisThread() { t_offlineTests = outer_; }
  OfflineTestsOfThisThread(const OfflineTestsOfThisThread&) = delete;
  OfflineTestsOfThisThread& operator=(const OfflineTestsOfThisThread&) = delete;

 private:
  OfflineTests* outer_;
};

// A decoded file's lines and files, each write in its place among the lines,
// so that the lines the write itself adds (a failure) stand where they would
// have stood had the task written the file.
void lf_addDecodedOutput(FileDecode& decode) {
  std::size_t scanLogAdded = 0;
  std::size_t logAdded = 0;
  for (AddonFileWrite& write : decode.writes) {
    lf_addScanLogLines(decode.scanLogLines, scanLogAdded, write.scanLogLinesBefore);
    lf_logLines(decode.logLines, logAdded, write.logLinesBefore);
    const AddonFileWrite::Kind kind = write.kind;
    fs::path file = write.file;
    gf_applyAddonWrite(std::move(write));
    lf_offerGeneratedFile(kind, file);
  }
  lf_addScanLogLines(decode.scanLogLines, scanLogAdded, decode.scanLogLines.size());
  lf_logLines(decode.logLines, logAdded, decode.logLines.size());
}

// The decodings' results, taken as a walk on one thread that starts a task
// per file takes them: each file's lines and files when its task starts, its
// result once more than g_taskLimit tasks are pending (the oldest first), the
// rest after the walk, also after a failed one.
class ResultTaking {
 public:
  ResultTaking(std::string rootText, const std::function<void()>& beforeResults)
      : rootText_(std::move(rootText)), beforeResults_(beforeResults) {}

  void take(WalkItem&& item) {
    if (beforeResults_) {
      beforeResults_();
    }
    if (EntryFailure* failure = std::get_if<EntryFailure>(&item)) {
      gf_addScanLogLine(std::move(failure->line));
      return;
    }
    FileDecode& decode = std::get<FileDecode>(item);
    lf_addDecodedOutput(decode);
    pending_.push_back(decode.error);
    if (pending_.size() > static_cast<std::size_t>(g_taskLimit.load())) {
      if (pending_.front()) {
        gf_addScanLogLine(fmt::format("{} airports search aborted, futs inner, \n{}\n{}\n{}", "===> ",
                                      gf_errorText(pending_.front()), pending_.size(), decode.pathText));
      }
      pending_.pop_front();
    }
  }

  void takeAll() {
    for (const std::exception_ptr& error : pending_) {
      if (error) {
        gf_addScanLogLine(fmt::format("{} airports search in {} aborted, futs outer error: {}", "===> ", rootText_,
                                      gf_errorText(error)));
      }
    }
    pending_.clear();
  }

 private:
  std::string rootText_;
  const std::function<void()>& beforeResults_;
  std::deque<std::exception_ptr> pending_;
};

// The emptying of the generated-files folders (my_thirdparty, and
// my_simaddon when MSFS 2020 is served) on a thread of its own. Removing
// several hundred files of an earlier scan takes tens of milliseconds, and
// nothing before the first decoded file's results needs the folders: the
// names' read, the walk and the decoding go on beside it, and the scan waits
// for it before it takes the first results (their lines and files). The
// lines the emptying logs are held and logged then, before the scan's own,
// and its user error is raised then. Meanwhile the decoding tasks keep their
// files in memory, as the emptying would remove any temporary file of theirs
// (g_addonFoldersReady).
class GeneratedFoldersEmptying {
 public:
  GeneratedFoldersEmptying() : thread_(lf_start(*this)) {}

  // Once the folders are empty; the first call logs the held lines and
  // raises the error, later calls return at once.
  void wait() {
    if (!thread_.joinable()) {
      return;
    }
    thread_.join();
    gf_logHeldLines(logLines_);
    if (error_) {
      std::rethrow_exception(error_);
    }
  }

 private:
  static std::jthread lf_start(GeneratedFoldersEmptying& emptying) {
    g_addonFoldersReady = false;
    try {
      return std::jthread([&emptying] { emptying.empty(); });
    } catch (...) {
      g_addonFoldersReady = true;
      throw;
    }
  }

  void empty() {
    HeldLogLines held;
    try {
      if (MSFS_2020.value) {
        gf_removeAllFiles(g_mySimaddonFolder);
      }
      gf_removeAllFiles(g_myThirdpartyFolder);
    } catch (...) {
      error_ = std::current_exception();
    }
    logLines_ = held.take();
    g_addonFoldersReady = true;
  }

  std::vector<std::string> logLines_;
  std::exception_ptr error_;
  std::jthread thread_;  // last: joined before the results it writes go
};

void lf_removeAirportScanLog() {
  std::error_code error;
  const bool present = fs::exists(g_airportScanLogPath, error);
  if (error || (present && !fs::remove(g_airportScanLogPath, error))) {
    gf_log("problems with removing previous files (maybe still open?)");
  }
}

// Offers the generated third party airport files for offline learning.
void lf_exportTblo(OfflineTests& tests) {
  const std::vector<std::string> stems = gf_listXmlFiles();
  if (stems.empty()) {
    return;
  }
  tests.offerAll(stems);
  int copies = 0;
  for (const std::string& stem : stems) {
    const fs::path file = g_myThirdpartyFolder / gf_icaoXmlPath(stem);
    // This package ships an airport that its archived file already covers.
    if (stem == kDroppedKmci && gf_apfPublisher(file) == "TropicalSim") {
      fs::remove(file);
      continue;
    }
    if (!tests.suitable(stem) || !gf_apfCreatorProblem(file).empty()) {
      continue;
    }
    const fs::path target = g_tbloFolder / gf_icaoXmlPath(stem);
    // Made for the first copy, not before the tests: a folder made for no
    // copy was removed again at once, and removing a folder can keep the
    // scan waiting for the file system's journal.
    fs::create_directories(g_tbloFolder);
    if (gf_copyOver(file, target)) {
      gf_log(fmt::format("{} copied to {}", stem, gf_pathToUtf8(target)));
      ++copies;
      if (fs::exists(g_myThirdpartyFolder / gf_icaoTxtPath(stem))) {
        fs::remove(file);
      }
    } else {
      gf_logError(fmt::format("\"{}\" failed to copy \"{}\"", gf_pathToUtf8(file), gf_pathToUtf8(target)));
    }
  }
  if (copies == 0) {
    gf_log("All your third party airports are done, no off line learning needed.");
    return;
  }
  g_tbloCount += copies;
  gf_log("");
  gf_log(fmt::format("Please zip the folder {} and mail it to {}, so that these airports can be learned off line",
                     gf_pathToUtf8(fs::absolute(g_tbloFolder)), kSupportMail));
}

// A TBLO folder left without entries is not kept.
void lf_dropEmptyTbloFolder() {
  std::error_code error;
  if (fs::is_directory(g_tbloFolder, error) && fs::is_empty(g_tbloFolder, error)) {
    fs::remove(g_tbloFolder, error);
  }
}

}  // namespace

bool gf_skipScanPath(const std::string& path) {
  if (path.size() >= kLongestPath || lf_contains(path, g_fsBaseName)) {
    return true;
  }
  for (const char* word : kSkippedWords) {
    if (lf_contains(path, word)) {
      return true;
    }
  }
  return false;
}

bool gf_isBglFile(const std::string& extension) { return extension == ".BGL" || extension == ".bgl"; }

void gf_scanAirportFolder(const fs::path& root, const std::function<void()>& beforeResults) {
  gf_scanAirportFolderWith(root, [](BglFile& file) { gf_toParkingPositions(file); }, beforeResults);
}

void gf_scanAirportFolderWith(const fs::path& root, const AirportFileDecoder& decode,
                              const std::function<void()>& beforeResults) {
  const std::string rootText = gf_pathToUtf8(root);
  gf_addScanLogLine(fmt::format("Scanning for {}{}", "addon airports in ", rootText));
  const SplitWalk<WalkItem> walk(
      [&rootText](const fs::directory_entry& entry, std::vector<WalkItem>& items) {
        return lf_examineEntry(rootText, entry, items);
      },
      [&rootText, &decode](const fs::directory_entry& entry, std::vector<WalkItem>& items) {
        lf_decodeEntry(rootText, decode, entry, items);
      });
  ResultTaking taking(rootText, beforeResults);
  walk.run(
      root, [&taking](WalkItem&& item) { taking.take(std::move(item)); },
      [&rootText](const std::string& error) {
        gf_addScanLogLine(fmt::format("{} airports search in folder {} aborted because of iterator problem: {}",
                                      "===> ", rootText, error));
      });
  taking.takeAll();
}

void gf_scanAirportRoot(const fs::path& root, const std::function<void()>& beforeResults) {
  if (root.empty()) {
    return;
  }
  const std::string rootText = gf_pathToUtf8(root);
  if (!fs::exists(root)) {
    g_mainWindow.setInfo(rootText + " does not exist, skipped!", true);
  } else if (!fs::is_directory(root)) {
    g_mainWindow.setInfo(rootText + " is not a folder name, skipped!", true);
  } else {
    gf_scanAirportFolder(root, beforeResults);
  }
}

namespace {

// The buffers the decodings kept for the files after them go when the scan
// ends, also on an error.
class BglBuffersOfTheScan {
 public:
  BglBuffersOfTheScan() = default;
  ~BglBuffersOfTheScan() { gf_releaseBglBuffers(); }
  BglBuffersOfTheScan(const BglBuffersOfTheScan&) = delete;
  BglBuffersOfTheScan& operator=(const BglBuffersOfTheScan&) = delete;
};

}  // namespace

bool gf_scanAirportRoots(const std::vector<fs::path>& roots, const std::function<void()>& beforeResults) {
  const BglBuffersOfTheScan buffers;
  OfflineTests offlineTests;
  const OfflineTestsOfThisThread ofThisThread(offlineTests);
  lf_removeAirportScanLog();
  g_tbloCount = 0;
  // The entries of an earlier scan go now, not after this scan wrote its own.
  gf_removeAllFiles(g_tbloFolder);
  {
    const std::lock_guard<std::mutex> lock(g_airportScanLogMutex);
    g_airportScanLog.reserve(kScanLogRoom);
  }
  for (const fs::path& root : roots) {
    gf_scanAirportRoot(root, beforeResults);
  }
  if (beforeResults) {
    beforeResults();  // also when no root had a result
  }
  std::vector<std::string> lines;
  {
    const std::lock_guard<std::mutex> lock(g_airportScanLogMutex);
    lines.swap(g_airportScanLog);
  }
  if (gf_writeLines(lines, g_airportScanLogPath)) {
    gf_log(gf_pathToUtf8(g_airportScanLogPath) + " written");
  }
  g_mainWindow.clearInfo();
  lf_exportTblo(offlineTests);
  lf_dropEmptyTbloFolder();
  if (g_airportScanSucceeded) {
    gf_log("Airports scan successful");
  }
  return g_airportScanSucceeded;
}

bool gf_readNamesAndScanAirportRoots(const std::vector<fs::path>& roots) {
  GeneratedFoldersEmptying emptying;
  // Before the walk, beside the emptying: every decoding looks its airport's
  // name up. Read beside the walk instead, the names came in late on a busy
  // machine, where the decoding tasks, each waiting for them in its slot,
  // took the cores from the read.
  try {
    gf_readAirportNames();
  } catch (...) {
    emptying.wait();  // its error goes first, as the folders were emptied first
    throw;
  }
  return gf_scanAirportRoots(roots, [&emptying] { emptying.wait(); });
}

void gf_scanAddonAirports() {
  g_mainWindow.setInfo("Scanning for addon airports ...", false);
  gf_log("\n++++++++++++++++++++++++ airports scan starts +++++++++++++++++++++++++++++");
  std::vector<fs::path> roots;
  if (MSFS_2020.value) {
    roots.push_back(gf_simBasePath(g_officialName));
  }
  roots.push_back(gf_simBasePath(g_communityName));
  if (!gf_readNamesAndScanAirportRoots(roots)) {
    g_mainWindow.setInfo("Warning: Scan has not found any add-on airports", true);
  }
  SCAN_AIRPORTS.value = false;
  SCAN_AIRPORTS.save();
  gf_showMark(SCAN_AIRPORTS);
  g_mainWindow.invalidate(MainWindow::panelBand);
  g_airportNames.clear();
  gf_log("-------------------------- airports scan ends    ----------------------------\n");
}
