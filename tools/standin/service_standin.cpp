/*
 * Runs an HTTP server on the loopback address that gives scripted replies and serves files from a
 * folder. A service request is captured and recorded, then its reply is picked, held back if so
 * scripted, shown to the observer and sent. Downloads go their own way: stall entry, path check,
 * file. Handlers run on the server's threads while a test calls the setters, so scripted state and
 * record share one mutex, and one condition variable wakes both waiting callers and held requests.
 * start() works once per object; stop() releases held requests before joining the listener.
 */
#include "standin/service_standin.h"

#include "standin/compression.h"
#include "standin/service_replies.h"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace hcy::standin {

namespace {

// Used both to cut the prefix off a request path and to build downloadsUrl(), so the two stay in
// step.
constexpr std::string_view lf_downloadsPrefix = "/downloads/";

// Keeps an absent header (nullopt) apart from one that was sent empty.
std::optional<std::string> lf_header(const httplib::Request& request, const char* name) {
  if (!request.has_header(name)) {
    return std::nullopt;
  }
  return request.get_header_value(name);
}

// The lambda takes an unsigned char because std::tolower is undefined for negative values, which a
// plain char above 127 may be.
std::string lf_lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

// Returns a view into the caller's text, so that text must outlive the result.
std::string_view lf_trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
    text.remove_prefix(1);
  }
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
    text.remove_suffix(1);
  }
  return text;
}

// Whether an Accept-Encoding list ("deflate,gzip", "gzip;q=0.5, br") takes
// the coding; a q of 0 refuses it.
bool lf_accepts(const std::string& acceptEncoding, std::string_view coding) {
  // Takes the list apart item by item; the first item whose name matches decides. The coding must
  // be given in lower case, since only the item is lowered.
  std::string_view rest = acceptEncoding;
  while (!rest.empty()) {
    const std::size_t comma = rest.find(',');
    std::string_view item = rest.substr(0, comma);
    rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
    const std::size_t semicolon = item.find(';');
    const std::string name = lf_lower(lf_trim(item.substr(0, semicolon)));
    if (name != coding) {
      continue;
    }
    if (semicolon != std::string_view::npos) {
      const std::string parameter = lf_lower(lf_trim(item.substr(semicolon + 1)));
      // Skips the two characters of "q=" and reads the number: "gzip;q=0" gives 0 and refuses,
      // "gzip;q=0.5" gives 0.5 and accepts.
      if (parameter.starts_with("q=") && std::strtod(parameter.c_str() + 2, nullptr) <= 0.0) {
        return false;
      }
    }
    return true;
  }
  return false;
}

// Sends a prepared body. A body with a known length goes out through a
// content provider, which cpp-httplib never compresses on its own: what the
// client receives is exactly what the reply scripted.
void lf_send(httplib::Response& response, int status, std::string body, const char* contentType) {
  response.status = status;
  if (body.empty()) {
    response.set_content("", contentType);  // nothing to compress
    return;
  }
  // The content provider runs after the handler has returned, so the lambda shares ownership of
  // the body to keep it alive until sending ends.
  auto shared = std::make_shared<const std::string>(std::move(body));
  response.set_content_provider(
      shared->size(), contentType,
      [shared](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
        if (offset >= shared->size()) {
          return false;
        }
        // Sends no more than is left: with 10 bytes in all, offset 8 and length 100 give 2 bytes.
        return sink.write(shared->data() + offset, std::min(length, shared->size() - offset));
      });
}

// Breaks the connection off: the status line and headers may go out, then
// the body ends before its announced length, so no client takes it as a reply.
void lf_dropConnection(httplib::Response& response) {
  // One byte is announced and the provider fails before writing it, which makes the server close
  // the connection with the body incomplete.
  response.status = 200;
  response.set_content_provider(1, "application/octet-stream",
                                [](std::size_t, std::size_t, httplib::DataSink&) { return false; });
}

// A download path as after "/downloads/", turned into a path below the
// folder; nullopt for anything that could name a file outside it: "..", ".",
// empty segments (so no leading "/"), backslashes, drive colons, NUL bytes.
std::optional<std::filesystem::path> lf_safeRelativePath(std::string_view text) {
  if (text.empty()) {
    return std::nullopt;
  }
  std::filesystem::path relative;
  std::size_t start = 0;
  // Checks the text one segment at a time: "a/b.bin" gives "a", then "b.bin". "a//b" and "a/" both
  // produce an empty segment and are refused.
  for (;;) {
    const std::size_t slash = text.find('/', start);
    const std::string_view segment =
        text.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    // The length 3 is given explicitly because the set contains a NUL, at which a view made from
    // the bare literal would end.
    if (segment.empty() || segment == "." || segment == ".." ||
        segment.find_first_of(std::string_view("\\:\0", 3)) != std::string_view::npos) {
      return std::nullopt;
    }
    relative /= std::string(segment);
    if (slash == std::string_view::npos) {
      break;
    }
    start = slash + 1;
  }
  return relative;
}

// The error_code overload makes a missing or unreadable path a nullopt instead of an exception. A
// folder is no regular file and gives nullopt too.
std::optional<std::string> lf_readWholeFile(const std::filesystem::path& path) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) {
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    return std::nullopt;
  }
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Tells the traffic requests apart by their form. For "locationtraffic" the mere presence of
// "buffercount" selects the buffered route; its value is not looked at. A missing querytype
// compares unequal to both texts and ends as UnknownTraffic.
Route lf_trafficRoute(const CapturedRequest& request) {
  const std::optional<std::string> querytype = request.field("querytype");
  if (querytype == "parkedtraffic") {
    return Route::ParkedTraffic;
  }
  if (querytype == "locationtraffic") {
    return request.field("buffercount") ? Route::BufferedTraffic : Route::LocationTraffic;
  }
  return Route::UnknownTraffic;
}

Reply lf_jsonReply(const json& body) { return Reply{.body = body.dump()}; }

// Has an entry for every route except Download. nextReply() relies on this, since it looks the
// route up with at(), which throws for a missing key.
std::map<Route, Reply> lf_defaultReplies() {
  const json emptyData = json::object();
  return {
      {Route::Auth, lf_jsonReply(gf_authReply())},
      {Route::Deauth, lf_jsonReply(gf_deauthReply())},
      {Route::NearestMetar, lf_jsonReply(gf_nearestMetarReply("EHAM"))},
      {Route::Weather, lf_jsonReply(gf_weatherReply(1013))},
      {Route::BufferedTraffic,
       lf_jsonReply(gf_bufferedTrafficReply({emptyData, emptyData, emptyData, emptyData, emptyData}))},
      {Route::LocationTraffic, lf_jsonReply(gf_trafficReply(emptyData))},
      {Route::ParkedTraffic, lf_jsonReply(gf_parkedTrafficReply(emptyData))},
      {Route::UnknownTraffic, lf_jsonReply(gf_statusReply(400, "unknown querytype"))},
  };
}

// Downloads never pass through nextReply(), so a reply scripted for them would have no effect; the
// setters refuse it with an exception.
void lf_requireServiceRoute(Route route) {
  if (route == Route::Download) {
    throw std::invalid_argument("downloads are served from the download folder, not scripted");
  }
}

}  // namespace

// The switch has no default label, so compilers can warn when a new route lacks a name. The "?" is
// for values outside the enumeration.
const char* gf_routeName(Route route) {
  switch (route) {
    case Route::Auth:
      return "auth";
    case Route::Deauth:
      return "deauth";
    case Route::NearestMetar:
      return "nearestmetar";
    case Route::Weather:
      return "weather";
    case Route::BufferedTraffic:
      return "buffered traffic";
    case Route::LocationTraffic:
      return "location traffic";
    case Route::ParkedTraffic:
      return "parked traffic";
    case Route::Download:
      return "download";
    case Route::UnknownTraffic:
      return "unknown traffic";
  }
  return "?";
}

// With duplicate names the first field wins. A field sent with an empty value gives an empty text,
// not nullopt.
std::optional<std::string> CapturedRequest::field(std::string_view name) const {
  for (const FormField& one : fields) {
    if (one.name == name) {
      return one.value;
    }
  }
  return std::nullopt;
}

// Keeps the order of the form and any duplicates.
std::vector<std::string> CapturedRequest::fieldNames() const {
  std::vector<std::string> names;
  names.reserve(fields.size());
  for (const FormField& one : fields) {
    names.push_back(one.name);
  }
  return names;
}

// State shared between the test's threads and the server's threads. The mutex guards the members
// declared after it, apart from the condition variable; port and started are set by start()
// without it.
struct ServiceStandin::Impl {
  httplib::Server server;
  std::jthread listener;
  // Written by the listener thread and polled by start(), hence atomic.
  std::atomic<bool> listenFailed{false};
  int port = 0;
  bool started = false;

  mutable std::mutex mutex;
  mutable std::condition_variable changed;  // a request arrived, or the server is stopping
  // Set by stop() and never cleared, so from then on hold() returns at once.
  bool stopping = false;
  std::map<Route, std::deque<Reply>> queues;
  std::map<Route, Reply> defaults = lf_defaultReplies();
  std::map<Route, Responder> responders;
  RequestObserver observer;
  std::vector<CapturedRequest> captured;
  std::filesystem::path downloadFolder;
  // Keyed by the exact text after "/downloads/", compared before that text is checked as a path.
  std::map<std::string, std::chrono::milliseconds> stalledDownloads;

  // Leaves the route for the caller to set, because a traffic route is known only once the fields
  // have been split.
  CapturedRequest capture(const httplib::Request& request) const {
    CapturedRequest one;
    one.method = request.method;
    one.path = request.path;
    one.body = request.body;
    if (request.method == "POST") {
      one.fields = gf_splitFormBody(request.body);
    }
    one.acceptEncoding = lf_header(request, "Accept-Encoding");
    one.userAgent = lf_header(request, "User-Agent");
    one.contentType = lf_header(request, "Content-Type");
    return one;
  }

  // The notification also wakes requests waiting in hold(); their condition is still false, so
  // they wait on for the rest of their span.
  void record(const CapturedRequest& one) {
    {
      std::lock_guard lock(mutex);
      captured.push_back(one);
    }
    changed.notify_all();
  }

  // The queue first, then the responder, then the default reply. The
  // responder runs outside the lock: it may take its time, and other
  // requests go on meanwhile.
  Reply nextReply(Route route, const CapturedRequest& request) {
    Responder responder;
    {
      std::lock_guard lock(mutex);
      std::deque<Reply>& queue = queues[route];
      if (!queue.empty()) {
        Reply reply = std::move(queue.front());
        queue.pop_front();
        return reply;
      }
      const auto found = responders.find(route);
      if (found == responders.end()) {
        return defaults.at(route);
      }
      // Copied under the lock, so that setResponder() can replace or remove the stored one while
      // this call is still running.
      responder = found->second;
    }
    return responder(request);
  }

  void observe(const CapturedRequest& request, int httpStatus, std::string_view body) const {
    RequestObserver copy;
    {
      std::lock_guard lock(mutex);
      copy = observer;
    }
    if (copy) {
      copy(request, httpStatus, body);
    }
  }

  // True when the whole span passed, false when the server began to stop.
  bool hold(std::chrono::milliseconds span) const {
    std::unique_lock lock(mutex);
    // wait_for returns the value of the condition, so true means stopping; the negation turns that
    // into "the span passed".
    return !changed.wait_for(lock, span, [this] { return stopping; });
  }

  // The request is recorded before its reply is chosen or held back, so waitForRequests() can see
  // it while the client is still waiting.
  void answerService(Route route, const httplib::Request& request, httplib::Response& response) {
    CapturedRequest one = capture(request);
    if (route == Route::LocationTraffic) {
      route = lf_trafficRoute(one);
    }
    one.route = route;
    record(one);
    const Reply reply = nextReply(route, one);
    // A stall ends in a dropped connection whether the span passed or the server is stopping, so
    // the result of hold() does not matter. It takes precedence over a delay.
    if (reply.stall > std::chrono::milliseconds::zero()) {
      hold(reply.stall);
      lf_dropConnection(response);
      // Status 0 with an empty body tells the observer that no reply was sent.
      observe(one, 0, {});
      return;
    }
    if (reply.delay > std::chrono::milliseconds::zero() && !hold(reply.delay)) {
      lf_dropConnection(response);
      observe(one, 0, {});
      return;
    }
    // The observer gets the body before compression, and before the client gets it.
    observe(one, reply.httpStatus, reply.body);
    std::string body = reply.body;
    const std::string accepted = one.acceptEncoding.value_or("");
    // Compresses only when the script asks for it and the client accepts that coding; otherwise
    // the body goes out plain, without a Content-Encoding header.
    if (reply.encoding == Encoding::Gzip && lf_accepts(accepted, "gzip")) {
      body = gf_gzip(body);
      response.set_header("Content-Encoding", "gzip");
    } else if (reply.encoding == Encoding::Deflate && lf_accepts(accepted, "deflate")) {
      body = gf_zlibDeflate(body);
      response.set_header("Content-Encoding", "deflate");
    }
    lf_send(response, reply.httpStatus, std::move(body), "application/json");
  }

  void answerDownload(const httplib::Request& request, httplib::Response& response) {
    CapturedRequest one = capture(request);
    one.route = Route::Download;
    record(one);
    // The route's pattern guarantees the prefix, so the cut stays within the path. For
    // "/downloads/" alone the rest is empty and is refused below with 403.
    const std::string relativeText = request.path.substr(lf_downloadsPrefix.size());
    std::optional<std::chrono::milliseconds> stall;
    std::filesystem::path folder;
    {
      std::lock_guard lock(mutex);
      const auto found = stalledDownloads.find(relativeText);
      if (found != stalledDownloads.end()) {
        stall = found->second;
      }
      // Copied together with the stall, so the file is read without holding the lock.
      folder = downloadFolder;
    }
    if (stall) {
      hold(*stall);
      lf_dropConnection(response);
      observe(one, 0, {});
      return;
    }
    const std::optional<std::filesystem::path> relative = lf_safeRelativePath(relativeText);
    if (!relative) {
      const std::string text = "path outside the download folder\n";
      observe(one, 403, text);
      lf_send(response, 403, text, "text/plain");
      return;
    }
    // An unset folder must be caught here: joined with an empty path, the relative one would be
    // looked up in the working directory.
    const std::optional<std::string> content =
        folder.empty() ? std::nullopt : lf_readWholeFile(folder / *relative);
    if (!content) {
      const std::string text = "not found\n";
      observe(one, 404, text);
      lf_send(response, 404, text, "text/plain");
      return;
    }
    observe(one, 200, *content);
    lf_send(response, 200, *content, "application/octet-stream");
  }
};

// Registers the handlers but opens no port. They refer to the Impl, which lives on the heap and
// keeps its address for as long as the server exists.
ServiceStandin::ServiceStandin() : impl_(std::make_unique<Impl>()) {
  Impl& impl = *impl_;
  // One request per connection: the client opens a new one for every request
  // anyway, and no idle keep-alive connection holds up stop().
  impl.server.set_keep_alive_max_count(1);
  // cpp-httplib's default SO_REUSEPORT would let a second stand-in share a
  // port that one already listens on, each taking part of the connections;
  // SO_REUSEADDR alone still allows a quick restart on the same port.
  impl.server.set_socket_options([](socket_t sock) {
    int yes = 1;
    // Winsock takes the option's value as a char pointer.
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&yes), sizeof(yes));
  });
  const std::pair<const char*, Route> servicePaths[] = {
      {"/v4/auth", Route::Auth},
      {"/v4/deauth", Route::Deauth},
      {"/v4/nearestmetar", Route::NearestMetar},
      {"/v4/weather", Route::Weather},
      {"/v4/traffic", Route::LocationTraffic},  // told apart by its form
  };
  for (const auto& [path, route] : servicePaths) {
    // The route is copied into the handler, which outlives the loop's variables.
    impl.server.Post(path, [&impl, route = route](const httplib::Request& request, httplib::Response& response) {
      impl.answerService(route, request, response);
    });
  }
  impl.server.Get("/downloads/.*", [&impl](const httplib::Request& request, httplib::Response& response) {
    impl.answerDownload(request, response);
  });
}

ServiceStandin::~ServiceStandin() { stop(); }

void ServiceStandin::start() { start(0); }

// Binds on the caller's thread, so a port in use is reported as an exception and port() is valid
// on return. started is set before binding, so a failed start cannot be repeated on the same
// object.
void ServiceStandin::start(int port) {
  Impl& impl = *impl_;
  if (impl.started) {
    throw std::logic_error("the service stand-in was started already");
  }
  if (port < 0 || port > 65535) {
    throw std::invalid_argument("the service stand-in's port must lie in 0..65535");
  }
  impl.started = true;
  if (port == 0) {
    impl.port = impl.server.bind_to_any_port("127.0.0.1");
  } else {
    // Maps a failed bind to -1, so one check below covers both ways of binding.
    impl.port = impl.server.bind_to_port("127.0.0.1", port) ? port : -1;
  }
  if (impl.port <= 0) {
    throw std::runtime_error(port == 0 ? std::string("the service stand-in cannot bind a loopback port")
                                       : "the service stand-in cannot bind port " + std::to_string(port) +
                                             " on 127.0.0.1 (in use?)");
  }
  impl.listener = std::jthread([&impl] {
    if (!impl.server.listen_after_bind()) {
      impl.listenFailed = true;
    }
  });
  // stop() only takes effect once the accept loop runs, so wait for it.
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!impl.server.is_running()) {
    if (impl.listenFailed || std::chrono::steady_clock::now() > giveUp) {
      impl.server.stop();
      impl.listener = {};
      throw std::runtime_error("the service stand-in does not listen");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// May be called again, or without a start: with no joinable listener only the flag and the
// notification remain.
void ServiceStandin::stop() {
  Impl& impl = *impl_;
  {
    std::lock_guard lock(impl.mutex);
    // Set before the server is stopped, because the join waits for running handlers; a request
    // held for a minute would otherwise delay it by that minute.
    impl.stopping = true;
  }
  impl.changed.notify_all();
  if (impl.listener.joinable()) {
    impl.server.stop();
    impl.listener = {};  // joins; the server's worker threads end with it
  }
}

// Gives 0 before start(), so the URLs below are usable only after it.
int ServiceStandin::port() const { return impl_->port; }

std::string ServiceStandin::baseUrl() const { return "http://127.0.0.1:" + std::to_string(impl_->port); }

std::string ServiceStandin::downloadsUrl() const { return baseUrl() + std::string(lf_downloadsPrefix); }

// Replies queue up per route and are used once each, oldest first. This may be called while the
// server runs.
void ServiceStandin::queueReply(Route route, Reply reply) {
  lf_requireServiceRoute(route);
  std::lock_guard lock(impl_->mutex);
  impl_->queues[route].push_back(std::move(reply));
}

void ServiceStandin::setDefaultReply(Route route, Reply reply) {
  lf_requireServiceRoute(route);
  std::lock_guard lock(impl_->mutex);
  impl_->defaults[route] = std::move(reply);
}

// Uses find() so that asking about a route adds no entry; an unknown route and a used-up queue
// both give 0.
std::size_t ServiceStandin::queuedReplies(Route route) const {
  std::lock_guard lock(impl_->mutex);
  const auto found = impl_->queues.find(route);
  return found == impl_->queues.end() ? 0 : found->second.size();
}

// An empty responder removes the stored one, and the route falls back to its default reply.
void ServiceStandin::setResponder(Route route, Responder responder) {
  lf_requireServiceRoute(route);
  std::lock_guard lock(impl_->mutex);
  if (responder) {
    impl_->responders[route] = std::move(responder);
  } else {
    impl_->responders.erase(route);
  }
}

void ServiceStandin::setRequestObserver(RequestObserver observer) {
  std::lock_guard lock(impl_->mutex);
  impl_->observer = std::move(observer);
}

void ServiceStandin::setDownloadFolder(std::filesystem::path folder) {
  std::lock_guard lock(impl_->mutex);
  impl_->downloadFolder = std::move(folder);
}

// The entry itself causes the drop, so even a span of zero breaks the connection off. A second
// call for the same path replaces the span.
void ServiceStandin::stallDownload(std::string path, std::chrono::milliseconds stall) {
  std::lock_guard lock(impl_->mutex);
  impl_->stalledDownloads[std::move(path)] = stall;
}

// Returns a copy, so the result does not change as further requests arrive.
std::vector<CapturedRequest> ServiceStandin::requests() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->captured;
}

// Compares the route after traffic has been told apart, so LocationTraffic does not include
// buffered or parked requests.
std::vector<CapturedRequest> ServiceStandin::requests(Route route) const {
  std::lock_guard lock(impl_->mutex);
  std::vector<CapturedRequest> matching;
  for (const CapturedRequest& one : impl_->captured) {
    if (one.route == route) {
      matching.push_back(one);
    }
  }
  return matching;
}

// Counts all recorded requests of the route, including those from before the call: with 2
// recorded, a count of 3 waits for one more. Returns false if the timeout passes first; stop()
// does not cut the wait short.
bool ServiceStandin::waitForRequests(Route route, std::size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(impl_->mutex);
  return impl_->changed.wait_for(lock, timeout, [&] {
    return static_cast<std::size_t>(std::count_if(impl_->captured.begin(), impl_->captured.end(),
                                                  [route](const CapturedRequest& one) {
                                                    return one.route == route;
                                                  })) >= count;
  });
}

}  // namespace hcy::standin
