// The one request procedure of every RealTraffic endpoint: a form-encoded
// POST over libcurl's easy interface with a JSON reply. The HTTP status is
// never read; the reply's own "status" member carries the outcome.
#pragma once

#include <curl/curl.h>

#include <atomic>
#include <cstddef>
#include <string>
#include <string_view>

class RtClient;

// Every request ends, as a transport failure when one of these bounds is
// hit, so a stalled service can never hold a reader thread (and with it the
// exit): the connection within the first, the whole request within the
// second (the logout, which the exit waits for, within the third).
// Milliseconds of real time; tests lower them. Before a bound is hit, a
// request also ends within a second of its client's `stop`.
extern std::atomic<long> g_rtConnectTimeoutMs;
extern std::atomic<long> g_rtTransferTimeoutMs;
extern std::atomic<long> g_rtLogoutTimeoutMs;

// libcurl's write function: appends the bytes to the std::string given as
// write data and returns their number. A null text, a count that does not fit
// a signed 64-bit number or a failed append returns 0, which makes libcurl
// abort the transfer; nothing is thrown back through libcurl.
std::size_t callbackwriter(char* data, std::size_t size, std::size_t count, void* text);

// The easy handle of one request of a client, kept in one of the client's
// handle members while the request runs and released on every way out.
// While it lives the client counts a transfer under way (RtClient::
// transferRunning), so that nothing resets the client under it.
class RequestHandle {
 public:
  // `endsOnStop`: libcurl ends the request as soon as the client's `stop`
  // is set. Not for the logout, which the exit sends after setting it.
  RequestHandle(RtClient& client, CURL*& slot, bool endsOnStop = true);
  ~RequestHandle();
  RequestHandle(const RequestHandle&) = delete;
  RequestHandle& operator=(const RequestHandle&) = delete;

  // False when libcurl could not create the handle.
  explicit operator bool() const { return slot_ != nullptr; }

  // The text percent-encoded for a form body. Letters, digits and "-._~"
  // stay as they are, so ordinary keys, GUIDs and station codes go out
  // byte-identical; a '&' or '=' can never add or split a field.
  std::string escape(std::string_view text) const;

  // Empties `receive`, then posts `body` to the service's address followed by
  // `path` and collects the (decompressed) reply in `receive`.
  CURLcode post(std::string_view path, const std::string& body, std::string& receive) const;

  // Logs a failed post as "{time} {what}: {error}" (an error line, or a
  // plain one); a request ended by the client's stop logs nothing, since a
  // requested stop is no error.
  void logFailure(std::string_view what, CURLcode code, bool errorLine = true) const;

 private:
  RtClient& client_;
  CURL*& slot_;
  bool endsOnStop_;
};

// The time text and libcurl's text of a transport failure, as the endpoints
// log it: "{time} {what}: {error}".
std::string gf_transportFailureText(std::string_view what, CURLcode code);

// At most the first 200 bytes of a reply, cut at a character boundary and
// with the service key hidden: a reply quoted in the log can be large.
std::string gf_replyExcerpt(std::string_view reply);
