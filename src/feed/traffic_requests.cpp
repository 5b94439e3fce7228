// The traffic side of the service: the buffered history when the Traffic
// Reader starts, the location requests of the live box at the service's
// pace, and the parked traffic around the park airport for the static
// parking.
#include <fmt/format.h>

#include <array>
#include <optional>
#include <string>
#include <utility>

#include "core/log.h"
#include "core/run_flags.h"
#include "core/thread_role.h"
#include "feed/rt_client.h"
#include "feed/rt_request.h"
#include "feed/service_key.h"

namespace {

using nlohmann::json;

// The history asked for: five snapshots, 6 s apart.
constexpr int kBufferCount = 5;
constexpr int kBufferSeconds = 6;
// Oldest first, so that each aircraft's samples arrive in time order.
constexpr std::array<const char*, kBufferCount> kBufferKeys{"buffer_4", "buffer_3", "buffer_2", "buffer_1",
                                                            "buffer_0"};

std::string lf_boxFields(const QueryBox& box) {
  return fmt::format("top={:.2F}&bottom={:.2F}&left={:.2F}&right={:.2F}", box.top, box.bottom, box.left, box.right);
}

// The reply's "data"; a missing one reads as null (the reply is a parsed
// copy of our own, so adding the member changes nothing the service sent).
json& lf_data(json& reply) { return reply["data"]; }

std::string lf_message(const json& reply) { return gf_hideServiceKey(gf_textMember(reply, "message").value_or("")); }

// Hands every entry of an object of traffic entries, in key order, to
// `parse` with its key. Iterated by key, so an entries value that is no
// object raises the JSON library's iterator error.
template <typename Parse>
void lf_forEachEntry(json& entries, Parse parse) {
  for (auto entry = entries.begin(); entry != entries.end(); ++entry) {
    const std::string& key = entry.key();
    parse(key, entry.value());
  }
}

}  // namespace

bool TrafficClient::bufferTraffic(int& status) {
  hcy::requireThread(hcy::ThreadRole::kTrafficReader);
  const std::string login = guid.load();
  if (login.empty()) {
    return false;
  }
  bool result = false;
  bool processing = false;
  {
    RequestHandle handle(*this, curl);
    try {
      if (!handle) {
        gf_logError("curl init error ?");
      } else {
        const std::string body = fmt::format(
            "GUID={}&{}&querytype=locationtraffic&toffset={}&buffercount={}&buffertime={}", handle.escape(login),
            lf_boxFields(liveBox.load()), toffset.load(), kBufferCount, kBufferSeconds);
        const CURLcode code = handle.post("/v4/traffic", body, buffer);
        if (code != CURLE_OK) {
          handle.logFailure("buffer traffic code_t", code);
        } else if (buffer.empty()) {
          gf_logError("buffer traffic: empty content");
        } else {
          json reply = json::parse(buffer);
          status = gf_replyStatus(reply);
          if (status == 200) {
            rrl = gf_intMember(reply, "rrl").value_or(kDefaultPauseMs);
            // The history's callsigns and hex ids go to the static parking.
            collectIds.exchange(true);
            if (!lf_data(reply).empty()) {
              processing = true;
              int counter = 0;
              for (const char* key : kBufferKeys) {
                processBuffer(reply, key, counter);
              }
              result = true;
            }
          } else if (status == 406) {
            gf_logError(fmt::format(" buffer traffic msg {}", lf_message(reply)));
          }
        }
      }
    } catch (const std::exception& error) {
      gf_logError(fmt::format("buffer traffic exception: {}", gf_hideServiceKey(error.what())));
      result = processing;
      batch.clear();  // a buffer cut short is not handed over half
    }
  }  // the handle is released before the pause
  pause(rrl);
  if (stop.load()) {
    status = kStopped;
    result = false;
  }
  return result;
}

void TrafficClient::processBuffer(json& reply, const char* key, int& counter) {
  hcy::requireThread(hcy::ThreadRole::kTrafficReader);
  // A "data" that is no object raises the JSON library's type error here,
  // a buffer that is no object its iterator error below.
  json& entries = lf_data(reply)[key];
  if (!entries.empty()) {
    lf_forEachEntry(entries, [this](const std::string&, json& entry) {
      if (!entry.empty()) {
        element = std::move(entry);
        processLine();
      }
    });
  }
  recordCount.store(static_cast<std::int64_t>(batch.size()));
  handOverBatch(counter * kBufferSeconds);
  ++counter;
}

void TrafficClient::handOverBatch(int ageSeconds) {
  if (batchIntake != nullptr) {
    batchIntake(batch, ageSeconds);
  }
  batch.clear();
}

bool TrafficClient::locationRequest(int& status) {
  RequestHandle handle(*this, curl);
  if (!handle) {
    gf_log("curl init error ?");
    return true;
  }
  try {
    const std::string body = fmt::format("GUID={}&{}&querytype=locationtraffic&toffset={}", handle.escape(guid.load()),
                                         lf_boxFields(liveBox.load()), toffset.load());
    const CURLcode code = handle.post("/v4/traffic", body, buffer);
    if (code != CURLE_OK) {
      handle.logFailure("curl traffic code_t", code);
      return true;
    }
    if (buffer.empty()) {
      gf_logError("traffic receive: empty content");
      return true;
    }
    json reply = json::parse(buffer);
    const std::optional<std::int32_t> replyStatus = gf_intMember(reply, "status");
    if (!replyStatus) {
      status = 100;
      return false;
    }
    if (*replyStatus == 200) {
      rrl = gf_intMember(reply, "rrl").value_or(kDefaultPauseMs);
      json& data = lf_data(reply);
      if (!data.empty()) {
        lf_forEachEntry(data, [this](const std::string&, json& entry) {
          element = std::move(entry);
          processLine();
        });
      }
      // Also an empty batch: its size turns the Traffic indicator to idle.
      recordCount.store(static_cast<std::int64_t>(batch.size()));
      handOverBatch(kLiveBatchAgeSeconds);
      return true;
    }
    if (*replyStatus == 406) {
      gf_logError(fmt::format("curl traffic msg {}", lf_message(reply)));
      return true;
    }
    status = *replyStatus;
    return false;
  } catch (const std::exception& error) {
    gf_logError(fmt::format("traffic exception: {}", gf_hideServiceKey(error.what())));
    batch.clear();  // the records of a reply cut short are not handed over with the next
    return true;
  }
}

bool TrafficClient::readTraffic(int& status) {
  hcy::requireThread(hcy::ThreadRole::kTrafficReader);
  if (guid.load().empty()) {
    return false;
  }
  if (!bufferTraffic(status) && !stop.load()) {
    gf_logError(fmt::format("buffer failed {}", status));
  }
  // The main loop may start: the history is in the live-aircraft set.
  g_historyMerged.store(true);
  while (!stop.load()) {
    if (!locationRequest(status)) {
      break;
    }
    if (stop.load()) {
      break;
    }
    pause(rrl);
  }
  if (stop.load()) {
    status = kStopped;
  }
  return false;
}

bool TrafficClient::fetchParkedTraffic(std::optional<std::string>& reply) {
  hcy::requireThread(hcy::ThreadRole::kParkedFetch);
  reply.reset();
  const std::string login = guid.load();
  if (login.empty()) {
    return false;
  }
  RequestHandle handle(*this, parkedCurl);
  if (!handle) {
    gf_logError("curl init error ?");
    return true;
  }
  try {
    const std::string body = fmt::format("GUID={}&{}&querytype=parkedtraffic&toffset={}", handle.escape(login),
                                         lf_boxFields(parkedBox), toffset.load());
    std::string received;
    const CURLcode code = handle.post("/v4/traffic", body, received);
    if (code != CURLE_OK) {
      handle.logFailure("curl parkedtraffic code_pt", code);
      return true;
    }
    reply = std::move(received);
  } catch (const std::exception& error) {
    gf_logError(fmt::format("parkedtraffic exception: {}", gf_hideServiceKey(error.what())));
  }
  return true;
}

bool TrafficClient::parseParkedTraffic(const std::string& reply, int& status) {
  hcy::requireThread(hcy::ThreadRole::kMainLoop);
  parkedRecords.clear();
  try {
    // An empty reply does not parse: logged below, and no records.
    json parsed = json::parse(reply);
    const std::optional<std::int32_t> replyStatus = gf_intMember(parsed, "status");
    if (!replyStatus) {
      status = 100;
      return false;
    }
    if (*replyStatus != 200) {
      status = *replyStatus;
      return false;
    }
    json& data = lf_data(parsed);
    if (!data.empty()) {
      lf_forEachEntry(data, [this](const std::string& key, json& entry) {
        parkedElement = std::move(entry);
        processLine(key);
      });
    }
  } catch (const std::exception& error) {
    gf_logError(fmt::format("parkedtraffic exception: {}", gf_hideServiceKey(error.what())));
  }
  return true;
}
