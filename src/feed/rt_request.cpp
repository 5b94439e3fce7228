#include "feed/rt_request.h"

#include <fmt/format.h>

#include <gsl/narrow>
#include <limits>
#include <new>
#include <stdexcept>

#include "core/clock.h"
#include "core/log.h"
#include "core/service_hosts.h"
#include "core/time_text.h"
#include "feed/rt_client.h"
#include "feed/service_key.h"

std::atomic<long> g_rtConnectTimeoutMs{10000};
std::atomic<long> g_rtTransferTimeoutMs{60000};
std::atomic<long> g_rtLogoutTimeoutMs{10000};

namespace {

// libcurl calls it about once a second while a transfer waits, and more
// often while data flows; a non-zero result ends the transfer.
int lf_endOnStop(void* flag, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<const StopFlag*>(flag)->load() ? 1 : 0;
}

}  // namespace

std::size_t callbackwriter(char* data, std::size_t size, std::size_t count, void* text) {
  if (text == nullptr) {
    return 0;
  }
  try {
    // The product may wrap in size_t before it is checked; test the factors.
    if (size != 0 && count > std::numeric_limits<std::size_t>::max() / size) {
      throw gsl::narrowing_error();
    }
    const auto bytes = gsl::narrow<std::int64_t>(size * count);
    static_cast<std::string*>(text)->append(data, static_cast<std::size_t>(bytes));
    return size * count;
  } catch (const gsl::narrowing_error& error) {
    gf_logError(fmt::format("{} in callbackwriter with {} and {}", error.what(), size, count));
  } catch (const std::exception& error) {
    gf_logError(fmt::format("{} in callbackwriter with {} and {}", error.what(), size, count));
  }
  // The bytes were not taken: abort the transfer rather than let libcurl
  // count a truncated reply as received.
  return 0;
}

RequestHandle::RequestHandle(RtClient& client, CURL*& slot, bool endsOnStop)
    : client_(client), slot_(slot), endsOnStop_(endsOnStop) {
  client_.transfers.fetch_add(1);
  slot_ = curl_easy_init();
}

RequestHandle::~RequestHandle() {
  if (slot_ != nullptr) {
    curl_easy_cleanup(slot_);
  }
  slot_ = nullptr;
  client_.transfers.fetch_sub(1);
}

std::string RequestHandle::escape(std::string_view text) const {
  if (text.empty()) {
    return {};
  }
  char* escaped = curl_easy_escape(slot_, text.data(), gsl::narrow<int>(text.size()));
  if (escaped == nullptr) {
    throw std::bad_alloc();
  }
  std::string result(escaped);
  curl_free(escaped);
  return result;
}

CURLcode RequestHandle::post(std::string_view path, const std::string& body, std::string& receive) const {
  receive.clear();
  const std::string url = gf_rtServiceHost() + std::string(path);
  curl_easy_setopt(slot_, CURLOPT_URL, url.c_str());
  curl_easy_setopt(slot_, CURLOPT_ACCEPT_ENCODING, "deflate,gzip");
  curl_easy_setopt(slot_, CURLOPT_POSTFIELDS, body.c_str());
  curl_easy_setopt(slot_, CURLOPT_WRITEDATA, &receive);
  curl_easy_setopt(slot_, CURLOPT_WRITEFUNCTION, callbackwriter);
  // The bounds, and no signals from the resolver on the reader threads.
  curl_easy_setopt(slot_, CURLOPT_CONNECTTIMEOUT_MS, g_rtConnectTimeoutMs.load());
  curl_easy_setopt(slot_, CURLOPT_TIMEOUT_MS, endsOnStop_ ? g_rtTransferTimeoutMs.load() : g_rtLogoutTimeoutMs.load());
  curl_easy_setopt(slot_, CURLOPT_NOSIGNAL, 1L);
  if (endsOnStop_) {
    curl_easy_setopt(slot_, CURLOPT_XFERINFOFUNCTION, lf_endOnStop);
    curl_easy_setopt(slot_, CURLOPT_XFERINFODATA, &client_.stop);
    curl_easy_setopt(slot_, CURLOPT_NOPROGRESS, 0L);
  }
  // The address is https (or http to this machine); no other protocol, no
  // redirect. Certificate checks stay at libcurl's default: on.
  curl_easy_setopt(slot_, CURLOPT_PROTOCOLS_STR, "http,https");
  return curl_easy_perform(slot_);
}

void RequestHandle::logFailure(std::string_view what, CURLcode code, bool errorLine) const {
  if (code == CURLE_ABORTED_BY_CALLBACK && endsOnStop_ && client_.stop.load()) {
    return;
  }
  const std::string text = gf_transportFailureText(what, code);
  if (errorLine) {
    gf_logError(text);
  } else {
    gf_log(text);
  }
}

std::string gf_transportFailureText(std::string_view what, CURLcode code) {
  return fmt::format("{} {}: {}", gf_utcTimeText(static_cast<std::time_t>(hcy::systemEpochSeconds())), what,
                     curl_easy_strerror(code));
}

std::string gf_replyExcerpt(std::string_view reply) {
  constexpr std::size_t kLongest = 200;
  // Hidden before the cut, so that no part of the key survives at its end.
  std::string text = gf_hideServiceKey(std::string(reply));
  if (text.size() > kLongest) {
    std::size_t cut = kLongest;
    // Not inside a UTF-8 sequence: back off over its continuation bytes.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) {
      --cut;
    }
    text.resize(cut);
  }
  return text;
}
