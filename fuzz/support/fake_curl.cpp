#include "fake_curl.h"

#include <curl/curl.h>
#include <dlfcn.h>

#include <cstdarg>
#include <cstring>
#include <map>
#include <mutex>

// The type-checking macro of curl.h would rename the definition below.
#undef curl_easy_setopt

namespace {

struct Served {
  std::string body;
  std::size_t chunk = 0;
};

// One easy handle of the program: what it set that a transfer needs.
struct FakeHandle {
  std::string url;
  curl_write_callback write = nullptr;
  void* writeData = nullptr;
};

std::mutex g_mutex;
std::map<std::string, Served, std::less<>> g_served;
int g_transfers = 0;

const Served* lf_find(std::string_view url) {
  const Served* any = nullptr;
  for (const auto& [end, served] : g_served) {
    if (end.empty()) {
      any = &served;
    } else if (url.size() >= end.size() && url.substr(url.size() - end.size()) == end) {
      return &served;
    }
  }
  return any;
}

}  // namespace

namespace hcy::fuzz {

void serve(std::string urlEnd, std::string body, std::size_t chunk) {
  std::lock_guard lock(g_mutex);
  g_served[std::move(urlEnd)] = Served{std::move(body), chunk};
}

void clearServed() {
  std::lock_guard lock(g_mutex);
  g_served.clear();
  g_transfers = 0;
}

int transferCount() {
  std::lock_guard lock(g_mutex);
  return g_transfers;
}

}  // namespace hcy::fuzz

extern "C" {

CURL* curl_easy_init() { return reinterpret_cast<CURL*>(new FakeHandle); }

void curl_easy_cleanup(CURL* curl) { delete reinterpret_cast<FakeHandle*>(curl); }

CURLcode curl_easy_setopt(CURL* curl, CURLoption option, ...) {
  if (curl == nullptr) {
    return CURLE_BAD_FUNCTION_ARGUMENT;
  }
  auto* handle = reinterpret_cast<FakeHandle*>(curl);
  va_list arguments;
  // The signature is libcurl's own (an enum before the "..."), as in its
  // own definition.
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wvarargs"
  va_start(arguments, option);
#pragma clang diagnostic pop
  switch (option) {
    case CURLOPT_URL: {
      const char* url = va_arg(arguments, const char*);
      handle->url = url == nullptr ? "" : url;
      break;
    }
    case CURLOPT_WRITEFUNCTION:
      handle->write = va_arg(arguments, curl_write_callback);
      break;
    case CURLOPT_WRITEDATA:
      handle->writeData = va_arg(arguments, void*);
      break;
    default:
      break;  // timeouts, protocols, encodings: nothing to do in-process
  }
  va_end(arguments);
  return CURLE_OK;
}

CURLcode curl_easy_perform(CURL* curl) {
  if (curl == nullptr) {
    return CURLE_BAD_FUNCTION_ARGUMENT;
  }
  const auto* handle = reinterpret_cast<const FakeHandle*>(curl);
  Served served;
  {
    std::lock_guard lock(g_mutex);
    ++g_transfers;
    const Served* found = lf_find(handle->url);
    if (found == nullptr) {
      return CURLE_COULDNT_CONNECT;
    }
    served = *found;
  }
  if (handle->write == nullptr) {
    return CURLE_OK;  // libcurl would write to stdout; nobody reads it
  }
  const std::size_t chunk = served.chunk == 0 ? served.body.size() : served.chunk;
  for (std::size_t at = 0; at < served.body.size(); at += chunk) {
    const std::size_t length = std::min(chunk, served.body.size() - at);
    if (handle->write(served.body.data() + at, 1, length, handle->writeData) != length) {
      return CURLE_WRITE_ERROR;
    }
  }
  return CURLE_OK;
}

// Documented to ignore its handle since 7.82; the real one with none.
char* curl_easy_escape(CURL* /*curl*/, const char* string, int length) {
  using Escape = char* (*)(CURL*, const char*, int);
  static const auto real = reinterpret_cast<Escape>(dlsym(RTLD_NEXT, "curl_easy_escape"));
  return real(nullptr, string, length);
}

}  // extern "C"
