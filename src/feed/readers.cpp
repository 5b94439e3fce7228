#include "feed/readers.h"

#include <fmt/format.h>

#include <string_view>

#include "core/exceptions.h"
#include "core/log.h"
#include "core/run_flags.h"
#include "core/thread_role.h"
#include "core/window_state.h"
#include "feed/rt_client.h"
#include "feed/service_key.h"

std::atomic<bool> g_weatherReaderRunning{false};
std::atomic<bool> g_trafficReaderRunning{false};

namespace {

// What tells the two readers apart.
struct Reader {
  const char* name;
  std::atomic<bool>& running;
  hcy::Relaxed<ReaderState>& indicator;
  bool (*loop)(int& status);
  const char* parameterFault;  // status 400
  const char* noData;          // status 403
  const char* errorText;       // any other status
  const char* exceptionText;
  StopFlag& otherStop;
  bool traffic;
};

bool lf_weatherLoop(int& status) { return g_weatherClient.readWeather(status); }
bool lf_trafficLoop(int& status) { return g_trafficClient.readTraffic(status); }

void lf_logConnected(std::string_view readerName) { gf_logIndented(fmt::format("{} connected", readerName)); }

void lf_showState(hcy::Relaxed<ReaderState>& indicator, ReaderState state) {
  indicator = state;
  g_mainWindow.invalidate(MainWindow::panelBand);
}

void lf_logEnd(const Reader& reader, int status) {
  switch (status) {
    case 401:
      gf_logError(fmt::format("re-authentication to RT API is needed, restart {}", "HLCR"));
      break;
    case 400:
      gf_logError(reader.parameterFault);
      break;
    case 403:
      gf_logError(reader.noData);
      break;
    default:
      gf_logError(fmt::format(fmt::runtime(reader.errorText), status));
      break;
  }
}

// Clears the running mark however the body is left.
class RunningMark {
 public:
  explicit RunningMark(std::atomic<bool>& mark) : mark_(mark) { mark_.store(true); }
  ~RunningMark() { mark_.store(false); }
  RunningMark(const RunningMark&) = delete;
  RunningMark& operator=(const RunningMark&) = delete;

 private:
  std::atomic<bool>& mark_;
};

void lf_runReader(const Reader& reader) {
  int status = 0;
  RunningMark mark(reader.running);
  try {
    bool failed = false;
    try {
      lf_logConnected(reader.name);
      lf_showState(reader.indicator, kReaderActive);
      if (!reader.loop(status)) {
        lf_showState(reader.indicator, kReaderHidden);
        if (status != kStopped) {
          lf_logEnd(reader, status);
        }
      }
    } catch (const std::exception& error) {
      gf_logError(fmt::format(fmt::runtime(reader.exceptionText), gf_hideServiceKey(error.what())));
      // The reader is gone: the window must not show it active.
      lf_showState(reader.indicator, kReaderHidden);
      failed = true;
    } catch (...) {
      gf_logError(fmt::format(fmt::runtime(reader.exceptionText), "unknown exception"));
      lf_showState(reader.indicator, kReaderHidden);
      failed = true;
    }
    if (failed || status != kStopped) {
      reader.otherStop = true;
      // Reported once; after an exception no restart is wanted.
      gf_readerStopped(reader.name, !failed && status == 401);
    }
    if (reader.traffic) {
      g_historyMerged.store(true);
    }
  } catch (...) {
    if (reader.traffic) {
      g_historyMerged.store(true);
    }
    gf_handleException(reader.name);
  }
}

}  // namespace

void gf_weatherReader() {
  const hcy::ThreadRoleScope role(hcy::ThreadRole::kWeatherReader);
  const Reader reader{"Weather Reader",
                      g_weatherReaderRunning,
                      g_mainWindow.weatherReaderState,
                      lf_weatherLoop,
                      "Weather RT API: parameter fault",
                      "Weather RT API: No data for this license type",
                      "Weather RT API error: {}",
                      "Weather RT API exception: {}",
                      g_trafficClient.stop,
                      false};
  lf_runReader(reader);
}

void gf_trafficReader() {
  const hcy::ThreadRoleScope role(hcy::ThreadRole::kTrafficReader);
  const Reader reader{"Traffic Reader",
                      g_trafficReaderRunning,
                      g_mainWindow.trafficReaderState,
                      lf_trafficLoop,
                      "Traffic RT API: parameter fault",
                      "Traffic RT API: No data for this license type",
                      "Traffic RT API error: {}",
                      "Traffic RT API exception: {}",
                      g_weatherClient.stop,
                      true};
  lf_runReader(reader);
}
