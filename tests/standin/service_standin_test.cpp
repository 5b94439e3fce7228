#include "standin/service_standin.h"

#include "standin/service_replies.h"
#include "support/temp_folder.h"

#include <curl/curl.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <thread>

using namespace std::chrono_literals;
using hcy::standin::CapturedRequest;
using hcy::standin::Encoding;
using hcy::standin::FormField;
using hcy::standin::json;
using hcy::standin::Reply;
using hcy::standin::Route;
using hcy::standin::ServiceStandin;

namespace {

const char* const formType = "application/x-www-form-urlencoded";

class StandinTest : public ::testing::Test {
 protected:
  void SetUp() override { server_.start(); }

  httplib::Result post(const std::string& path, const std::string& body, const std::string& acceptEncoding = "") {
    httplib::Client client(server_.baseUrl());
    httplib::Headers headers;
    if (!acceptEncoding.empty()) {
      headers.emplace("Accept-Encoding", acceptEncoding);
    }
    return client.Post(path.c_str(), headers, body, formType);
  }

  // The status member of a JSON reply body, -1 when there is none.
  static int replyStatus(const httplib::Result& result) {
    if (!result) {
      return -1;
    }
    return json::parse(result->body).value("status", -1);
  }

  ServiceStandin server_;
};

size_t lf_appendToString(char* data, size_t size, size_t count, void* target) {
  static_cast<std::string*>(target)->append(data, size * count);
  return size * count;
}

// The service client posts with libcurl exactly like this: form fields, an
// Accept-Encoding of "deflate,gzip" and no user agent of its own.
TEST_F(StandinTest, FormPostIsCapturedFieldByFieldInOrderAndGzipReplyDecodes) {
  server_.queueReply(Route::Auth, Reply{.body = R"({"status":200,"GUID":"g-1"})", .encoding = Encoding::Gzip});
  const std::string body = "license=AB%26C%3DD&software=HLCR_10.9.4&note=a+b%20c&&flag";
  std::string received;
  CURL* curl = curl_easy_init();
  ASSERT_NE(curl, nullptr);
  const std::string url = server_.baseUrl() + "/v4/auth";
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "deflate,gzip");
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &received);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, lf_appendToString);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 30L);
  const CURLcode result = curl_easy_perform(curl);
  curl_easy_cleanup(curl);
  ASSERT_EQ(result, CURLE_OK) << curl_easy_strerror(result);
  EXPECT_EQ(received, R"({"status":200,"GUID":"g-1"})");

  const std::vector<CapturedRequest> seen = server_.requests();
  ASSERT_EQ(seen.size(), 1u);
  const CapturedRequest& request = seen[0];
  EXPECT_EQ(request.route, Route::Auth);
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.path, "/v4/auth");
  EXPECT_EQ(request.body, body);
  const std::vector<FormField> expected = {
      {"license", "AB&C=D"}, {"software", "HLCR_10.9.4"}, {"note", "a b c"}, {"", ""}, {"flag", ""}};
  EXPECT_EQ(request.fields, expected);
  EXPECT_EQ(request.field("license"), "AB&C=D");
  EXPECT_EQ(request.field("GUID"), std::nullopt);
  EXPECT_EQ(request.contentType, formType);
  EXPECT_EQ(request.acceptEncoding, "deflate,gzip");
  EXPECT_EQ(request.userAgent, std::nullopt);
}

TEST_F(StandinTest, EachRouteAnswersFromItsQueueThenFromItsDefault) {
  server_.queueReply(Route::Auth, Reply{.body = hcy::standin::gf_statusReply(402, "expired").dump()});
  server_.queueReply(Route::Auth, Reply{.body = hcy::standin::gf_statusReply(404, "unknown").dump(), .httpStatus = 503});
  server_.setDefaultReply(Route::Auth, Reply{.body = hcy::standin::gf_authReply({.status = 201}).dump()});
  server_.queueReply(Route::ParkedTraffic, Reply{.body = hcy::standin::gf_parkedTrafficReply(json::object(), 301).dump()});
  server_.queueReply(Route::BufferedTraffic, Reply{.body = hcy::standin::gf_statusReply(302, "b").dump()});
  server_.queueReply(Route::LocationTraffic, Reply{.body = hcy::standin::gf_statusReply(303, "l").dump()});
  server_.queueReply(Route::Weather, Reply{.body = ""});

  const std::string box = "GUID=g&top=52.44&bottom=52.17&left=4.54&right=4.98";
  const std::string location = box + "&querytype=locationtraffic&toffset=0";
  struct Step {
    std::string path;
    std::string body;
    Route route;
    int status;  // of the JSON reply, -1 for an empty body
  };
  const Step steps[] = {
      {"/v4/traffic", location, Route::LocationTraffic, 303},
      {"/v4/traffic", box + "&querytype=parkedtraffic&toffset=0", Route::ParkedTraffic, 301},
      {"/v4/traffic", location + "&buffercount=5&buffertime=6", Route::BufferedTraffic, 302},
      {"/v4/traffic", location, Route::LocationTraffic, 200},
      {"/v4/traffic", box + "&querytype=flighttraffic", Route::UnknownTraffic, 400},
      {"/v4/auth", "license=k&software=HLCR_10.9.4", Route::Auth, 402},
      {"/v4/auth", "license=k&software=HLCR_10.9.4", Route::Auth, 404},
      {"/v4/auth", "license=k&software=HLCR_10.9.4", Route::Auth, 201},
      {"/v4/auth", "license=k&software=HLCR_10.9.4", Route::Auth, 201},
      {"/v4/weather", "GUID=g&querytype=locwx", Route::Weather, -1},
      {"/v4/weather", "GUID=g&querytype=locwx", Route::Weather, 200},
      {"/v4/nearestmetar", "GUID=g", Route::NearestMetar, 200},
      {"/v4/deauth", "GUID=g", Route::Deauth, 200},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.path + " " + step.body);
    const httplib::Result result = post(step.path, step.body);
    ASSERT_TRUE(result);
    if (step.status < 0) {
      EXPECT_TRUE(result->body.empty());
    } else {
      EXPECT_EQ(replyStatus(result), step.status);
    }
  }
  EXPECT_EQ(server_.queuedReplies(Route::Auth), 0u);

  const std::vector<CapturedRequest> seen = server_.requests();
  ASSERT_EQ(seen.size(), std::size(steps));
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    EXPECT_EQ(seen[i].route, steps[i].route) << i;
  }
  EXPECT_EQ(server_.requests(Route::LocationTraffic).size(), 2u);
  EXPECT_EQ(server_.requests(Route::Auth).size(), 4u);
}

TEST_F(StandinTest, ScriptedHttpStatusIsSent) {
  server_.queueReply(Route::Deauth, Reply{.body = "{}", .httpStatus = 503});
  const httplib::Result result = post("/v4/deauth", "GUID=g");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 503);
  EXPECT_EQ(result->body, "{}");
}

TEST_F(StandinTest, CompressedOnlyAsScriptedAndAccepted) {
  const std::string text = hcy::standin::gf_weatherReply(1009).dump();
  struct Case {
    Encoding encoding;
    std::string accept;
    std::string body;
    std::string sentAs;  // Content-Encoding, empty for none
  };
  const Case cases[] = {
      {Encoding::Gzip, "deflate,gzip", text, "gzip"},
      {Encoding::Deflate, "deflate,gzip", text, "deflate"},
      {Encoding::Gzip, "gzip", "", "gzip"},
      {Encoding::Gzip, "identity", text, ""},
      {Encoding::Gzip, "gzip;q=0, deflate", text, ""},
      {Encoding::Deflate, "gzip", text, ""},
      // A plain reply stays plain even for a client that takes gzip.
      {Encoding::Identity, "deflate,gzip", text, ""},
      {Encoding::Identity, "deflate,gzip", "", ""},
  };
  for (const Case& one : cases) {
    SCOPED_TRACE(one.accept + " / " + one.sentAs + " / " + one.body);
    server_.queueReply(Route::Weather, Reply{.body = one.body, .encoding = one.encoding});
    const httplib::Result result = post("/v4/weather", "GUID=g", one.accept);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->body, one.body);
    EXPECT_EQ(result->get_header_value("Content-Encoding"), one.sentAs);
  }
}

TEST_F(StandinTest, DelayedReplyComesAfterTheDelay) {
  server_.queueReply(Route::NearestMetar, Reply{.body = "late", .delay = 3s});
  server_.queueReply(Route::NearestMetar, Reply{.body = "in time", .delay = 20ms});
  {
    // A client that waits less than the delay gets nothing.
    httplib::Client impatient(server_.baseUrl());
    impatient.set_read_timeout(200ms);
    const httplib::Result result = impatient.Post("/v4/nearestmetar", "GUID=g", formType);
    EXPECT_FALSE(result);
  }
  httplib::Client patient(server_.baseUrl());
  patient.set_read_timeout(30s);
  const httplib::Result result = patient.Post("/v4/nearestmetar", "GUID=g", formType);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->body, "in time");
}

TEST_F(StandinTest, StallDropsTheConnectionWhenItsTimeIsUp) {
  server_.queueReply(Route::Weather, Reply{.body = "never", .stall = 50ms});
  httplib::Client client(server_.baseUrl());
  client.set_read_timeout(30s);
  const httplib::Result result = client.Post("/v4/weather", "GUID=g", formType);
  EXPECT_FALSE(result);
  ASSERT_TRUE(post("/v4/weather", "GUID=g"));  // the next reply is served normally
}

TEST_F(StandinTest, StallsAreReleasedWhenTheServerStops) {
  server_.queueReply(Route::LocationTraffic, Reply{.body = "never", .stall = hcy::standin::untilStopped});
  server_.stallDownload("dbase.zip");
  bool trafficAnswered = true;
  bool downloadAnswered = true;
  {
    std::jthread trafficClient([&] {
      httplib::Client client(server_.baseUrl());
      client.set_read_timeout(120s);
      trafficAnswered = static_cast<bool>(client.Post("/v4/traffic", "GUID=g&querytype=locationtraffic", formType));
    });
    std::jthread downloadClient([&] {
      httplib::Client client(server_.baseUrl());
      client.set_read_timeout(120s);
      downloadAnswered = static_cast<bool>(client.Get("/downloads/dbase.zip"));
    });
    ASSERT_TRUE(server_.waitForRequests(Route::LocationTraffic, 1, 30s));
    ASSERT_TRUE(server_.waitForRequests(Route::Download, 1, 30s));
    server_.stop();
  }
  EXPECT_FALSE(trafficAnswered);
  EXPECT_FALSE(downloadAnswered);
}

class DownloadStandinTest : public hcy::test::InTempFolder {
 protected:
  void SetUp() override {
    hcy::test::writeFile(folder() / "server" / "release" / "version.json", "10.9.5\n");
    hcy::test::writeFile(folder() / "server" / "MSFS2024" / "archive" / "thirdparty" / "Pub Name" / "EGLL.xml",
                         "<airport/>");
    hcy::test::writeFile(folder() / "secret.txt", "not for download");
    server_.setDownloadFolder(folder() / "server");
    server_.start();
  }

  ServiceStandin server_;
};

TEST_F(DownloadStandinTest, ServesFilesFromTheFolderAndNothingOutsideIt) {
  struct Case {
    std::string path;  // as sent after /downloads/
    int status;
    std::string body;  // checked for 200 only
  };
  const Case cases[] = {
      {"release/version.json", 200, "10.9.5\n"},
      {"MSFS2024/archive/thirdparty/Pub%20Name/EGLL.xml", 200, "<airport/>"},
      {"dbase.zip", 404, ""},
      {"release", 404, ""},
      {"release/", 403, ""},
      {"../secret.txt", 403, ""},
      {"release/../../secret.txt", 403, ""},
      {"%2e%2e/secret.txt", 403, ""},
      {"%2F" + (folder() / "secret.txt").relative_path().string(), 403, ""},
      {"release%5C..%5C..%5Csecret.txt", 403, ""},
      {"./release/version.json", 403, ""},
  };
  httplib::Client client(server_.baseUrl());
  const httplib::Headers agent = {{"User-Agent", "HLCR"}};
  for (const Case& one : cases) {
    SCOPED_TRACE(one.path);
    const httplib::Result result = client.Get(("/downloads/" + one.path).c_str(), agent);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, one.status);
    if (one.status == 200) {
      EXPECT_EQ(result->body, one.body);
    } else {
      EXPECT_EQ(result->body.find("not for download"), std::string::npos);
    }
  }
  const std::vector<CapturedRequest> seen = server_.requests(Route::Download);
  ASSERT_EQ(seen.size(), std::size(cases));
  for (const CapturedRequest& request : seen) {
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.userAgent, "HLCR");
  }
  EXPECT_EQ(seen[1].path, "/downloads/MSFS2024/archive/thirdparty/Pub Name/EGLL.xml");
}

TEST(ServiceRepliesTest, LiveAndParkedArraysFollowTheServiceLayout) {
  namespace live = hcy::standin::live;
  const json entry = hcy::standin::gf_liveEntry({.hexId = "3c6444",
                                              .latitude = 50.5,
                                              .longitude = 8.25,
                                              .track = 91.0,
                                              .altitude = 35000.0,
                                              .groundSpeed = 450.0,
                                              .provider = "X",
                                              .type = "A320",
                                              .registration = "D-AIZA",
                                              .timestamp = 1700000123.5,
                                              .origin = "",
                                              .destination = "LEPA",
                                              .callsign = "DLH12",
                                              .verticalSpeed = -640.0,
                                              .sourceKind = "mlat",
                                              .altitude2 = 35100.0,
                                              .trueAirspeed = std::nullopt,
                                              .roll = -12.5,
                                              .heading = 93.0,
                                              .category = "A5"});
  ASSERT_TRUE(entry.is_array());
  EXPECT_EQ(entry.size(), 48u);
  const std::pair<std::size_t, json> expected[] = {
      {0, "3c6444"},     {1, 50.5},       {2, 8.25},    {3, 91.0},        {4, 35000.0},  {5, 450.0},
      {7, "X"},          {8, "A320"},     {9, "D-AIZA"}, {10, 1700000123.5}, {11, "null"}, {12, "LEPA"},
      {13, "DLH12"},     {14, 0},         {15, -640.0}, {17, "X_mlat"},   {18, 35100.0}, {20, nullptr},
      {23, -12.5},       {25, 93.0},      {28, "A5"},   {47, 1},
  };
  for (const auto& [index, value] : expected) {
    EXPECT_EQ(entry[index], value) << "element " << index;
  }
  EXPECT_TRUE(entry[live::latitude].is_number_float());
  EXPECT_TRUE(entry[live::timestamp].is_number_float());
  // Providers T and F report whole seconds, as JSON integers.
  for (const char* provider : {"T", "F"}) {
    const json whole = hcy::standin::gf_liveEntry({.provider = provider, .timestamp = 1700000123.9});
    EXPECT_TRUE(whole[live::timestamp].is_number_integer()) << provider;
    EXPECT_EQ(whole[live::timestamp], 1700000123) << provider;
  }

  const json parked = hcy::standin::gf_parkedData({
      {.hexId = "4ca7b5", .latitude = 53.42, .longitude = -6.27, .stand = "EIDW_302", .type = "B738",
       .registration = "EI-EBA", .seen = 1700000456, .callsign = "RYR1AB"}});
  EXPECT_EQ(parked, json::parse(R"({"4ca7b5":[53.42,-6.27,"EIDW_302","B738","EI-EBA",1700000456,"RYR1AB"]})"));

  const json buffered = hcy::standin::gf_bufferedTrafficReply(
      {json::object(), json::object(), hcy::standin::gf_liveData({hcy::standin::LiveAircraft{}}),
       json::object(), json::object()});
  EXPECT_EQ(buffered["status"], 200);
  EXPECT_EQ(buffered["data"].size(), 5u);
  EXPECT_EQ(buffered["data"]["buffer_2"]["484506"][live::callsign], "KLM1001");
  EXPECT_EQ(hcy::standin::gf_nearestMetarReply("EHAM")["data"]["ICAO"], "EHAM");
  EXPECT_EQ(hcy::standin::gf_nearestMetarListReply({"EHAM", "EHLE"})["data"][1]["ICAO"], "EHLE");
  EXPECT_EQ(hcy::standin::gf_nearestMetarListReply({})["data"], json::array());
  EXPECT_EQ(hcy::standin::gf_weatherReply("1009")["data"]["QNH"], "1009");
  EXPECT_TRUE(hcy::standin::gf_weatherReply(1013.6)["data"]["QNH"].is_number_float());
  const json placeholder = hcy::standin::gf_placeholderWeatherReply();
  EXPECT_EQ(placeholder["data"]["ICAO"], "UNKN");
  EXPECT_EQ(placeholder["data"]["METAR"], "UNKN 000000");
  EXPECT_EQ(placeholder["data"]["QNH"], 1013);
}

TEST(ServiceRepliesTest, UntidyFormsOfTheLiveService) {
  namespace live = hcy::standin::live;
  json entry = hcy::standin::gf_liveEntry({});
  hcy::standin::gf_numberAsText(entry, live::latitude);
  hcy::standin::gf_numberAsText(entry, live::callsign);  // a text stays as it is
  hcy::standin::gf_nullAsText(entry, live::registration);
  EXPECT_EQ(entry[live::latitude], "52.3105");
  EXPECT_EQ(entry[live::callsign], "KLM1001");
  EXPECT_EQ(entry[live::registration], "null");
  hcy::standin::gf_shorten(entry, 12);
  EXPECT_EQ(entry.size(), 12u);
  EXPECT_EQ(entry[live::origin], "EHAM");  // the last one kept
}

}  // namespace
