// A stand-in for the RealTraffic v4 web service and the program's download
// server, on a free loopback port, for tests run inside one process.
//
// RealTraffic paths (POST, form bodies, JSON replies):
//   /v4/auth, /v4/deauth, /v4/nearestmetar, /v4/weather, and /v4/traffic,
//   which is told apart by its form: "querytype=parkedtraffic" is parked
//   traffic; "querytype=locationtraffic" with a "buffercount" field is the
//   buffered request, without it the plain location request.
// Downloads (GET): /downloads/<path> served from a folder on disk.
//
// Each RealTraffic route answers from its queue of scripted replies, first in
// first out, and once the queue is empty from its responder (a function of
// the request) when it has one, else from its default reply. Every request
// is captured before it is answered, so a test can look at a request whose
// reply is still held back.
//
// The stand-in plays an outside server, so its delays and stalls run on real
// time: they are measured against the client's transfer bounds, which libcurl
// keeps in real time too.
#pragma once

#include "standin/form_body.h"

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hcy::standin {

enum class Route {
  Auth,
  Deauth,
  NearestMetar,
  Weather,
  BufferedTraffic,
  LocationTraffic,
  ParkedTraffic,
  Download,
  // A /v4/traffic request whose form fits none of the three kinds; it is
  // answered with status 400 and a message.
  UnknownTraffic,
};

const char* gf_routeName(Route route);

enum class Encoding {
  Identity,
  Gzip,     // Content-Encoding: gzip, when the request's Accept-Encoding lists it
  Deflate,  // Content-Encoding: deflate (zlib format), likewise
};

// A stall long enough to count as "until the server stops" in any test.
inline constexpr std::chrono::milliseconds untilStopped = std::chrono::hours(1);

struct Reply {
  std::string body;  // JSON text as the service sends it; may be empty
  int httpStatus = 200;
  // Waits this long before answering; when the server stops meanwhile the
  // connection is dropped instead.
  std::chrono::milliseconds delay{0};
  // Above zero: holds the connection this long or until the server stops,
  // then drops it without a usable reply (the status line may go out, the
  // body never does). For the client's time bounds.
  std::chrono::milliseconds stall{0};
  // Sent plain when the client does not accept the encoding.
  Encoding encoding = Encoding::Identity;
};

struct CapturedRequest {
  Route route = Route::Auth;
  std::string method;
  std::string path;  // URL-decoded, without the query
  std::string body;  // raw, as received
  std::vector<FormField> fields;  // the body split in order (empty for GET)
  std::optional<std::string> acceptEncoding;
  std::optional<std::string> userAgent;
  std::optional<std::string> contentType;

  // The value of the first field of that name.
  std::optional<std::string> field(std::string_view name) const;
  std::vector<std::string> fieldNames() const;
};

// Answers one request of a route from the request itself.
using Responder = std::function<Reply(const CapturedRequest&)>;
// Told of every answered request: its HTTP status and the body before any
// compression (a download's file content); status 0 and an empty body when
// the connection was dropped instead.
using RequestObserver = std::function<void(const CapturedRequest&, int httpStatus, std::string_view body)>;

class ServiceStandin {
 public:
  ServiceStandin();
  ~ServiceStandin();  // stops
  ServiceStandin(const ServiceStandin&) = delete;
  ServiceStandin& operator=(const ServiceStandin&) = delete;

  // Binds 127.0.0.1 on a free port and returns once the server accepts
  // connections; throws std::runtime_error when it cannot listen. Once only.
  void start();
  // The same on the given port; 0 takes a free one.
  void start(int port);
  // Releases every held reply (delays and stalls drop their connections),
  // then ends the server and its threads. Safe to call more than once.
  void stop();

  int port() const;
  std::string baseUrl() const;       // "http://127.0.0.1:PORT"
  std::string downloadsUrl() const;  // baseUrl() + "/downloads/"

  // Scripted replies of a RealTraffic route (not Route::Download).
  void queueReply(Route route, Reply reply);
  void setDefaultReply(Route route, Reply reply);
  std::size_t queuedReplies(Route route) const;
  // Replaces the default reply of the route; an empty function removes it.
  // Called on the server's threads, possibly at the same time for two
  // requests.
  void setResponder(Route route, Responder responder);
  // Called on the server's threads.
  void setRequestObserver(RequestObserver observer);

  // Downloads come from this folder; with none set every download is 404.
  void setDownloadFolder(std::filesystem::path folder);
  // A download path (as after "/downloads/", e.g. "dbase.zip") that stalls
  // like Reply::stall, whether or not the file exists.
  void stallDownload(std::string path, std::chrono::milliseconds stall = untilStopped);

  std::vector<CapturedRequest> requests() const;
  std::vector<CapturedRequest> requests(Route route) const;
  // Waits until at least `count` requests of the route arrived; false when
  // the timeout passed first.
  bool waitForRequests(Route route, std::size_t count, std::chrono::milliseconds timeout) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace hcy::standin
