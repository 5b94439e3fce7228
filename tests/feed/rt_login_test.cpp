#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "core/clock.h"
#include "core/exceptions.h"
#include "core/replay_clock.h"
#include "core/run_flags.h"
#include "core/window_state.h"
#include "feed/rt_client.h"
#include "feed/rt_request.h"
#include "service_fixture.h"

namespace {

using hcy::standin::AuthReplyFields;
using hcy::standin::gf_authReply;
using hcy::standin::json;
using hcy::standin::Reply;
using hcy::standin::Route;
using hcy::test::jsonReply;
using hcy::test::textReply;
using testing::HasSubstr;
using testing::Not;
using namespace std::chrono_literals;

constexpr std::int64_t kDay = 86400;

std::string licenseText() {
  // The text is shared under this mutex; the returned copy is made before the lock is released.
  std::lock_guard lock(g_mainWindow.statusMutex);
  return g_mainWindow.rtLicenseText;
}
const std::string kWarning = "Warning: Your RT license will expire soon";

class LoginTest : public hcy::test::ServiceTest {
 protected:
  // Logs in on a fresh state; the status starts at -1 to show whether the
  // login wrote it.
  bool login(int& status) {
    status = -1;
    // Clears the message of an earlier login, so a warning found afterwards belongs to this one.
    g_mainWindow.clearInfo();
    return g_weatherClient.authenticate(status);
  }

  // Builds a reply whose licence ends the given seconds from now; a negative number gives one that
  // has already expired. Type 1 is the standard licence, type 2 the professional one.
  static json replyExpiringIn(std::int64_t seconds, int type = 1) {
    return gf_authReply(AuthReplyFields{.type = type, .expiry = hcy::systemEpochSeconds() + seconds});
  }
};

TEST_F(LoginTest, AcceptedLoginTakesPacingAccountGuidAndLicence) {
  server.queueReply(Route::Auth,
                    jsonReply(gf_authReply(AuthReplyFields{.rrl = 7, .wrrl = 9, .type = 2, .guid = "g-42",
                                                           .expiry = hcy::systemEpochSeconds() + 20 * kDay + 3600})));
  int status = 0;
  ASSERT_TRUE(login(status));
  // Success does not write the status: the -1 set before the call is still there, and the return
  // value alone tells that the login worked.
  EXPECT_EQ(status, -1);
  EXPECT_EQ(g_weatherClient.rrl, 7);
  EXPECT_EQ(g_weatherClient.wrrl, 9);
  EXPECT_EQ(g_weatherClient.guid.load(), "g-42");
  EXPECT_TRUE(g_rtProfessional.load());
  EXPECT_TRUE(g_mainWindow.rtAuthenticated.load());
  // The expiry lies 20 days and one hour ahead. The extra hour keeps the count at 20 although some
  // time passes before the login works it out.
  EXPECT_EQ(licenseText(), "RT professional license, 20 days left");
  EXPECT_EQ(g_mainWindow.infoText, "");
  EXPECT_THAT(logText(), HasSubstr("Authenticated at RT server \"standin\""));
}

// The service key and the software name go out as form fields, in this
// order; a key with form characters in it cannot add a field.
TEST_F(LoginTest, BodyCarriesLicenceAndSoftwarePercentEncoded) {
  int status = 0;
  ASSERT_TRUE(login(status));
  // Holds the characters that have a meaning in a form body. Encoded, & becomes %26, = becomes
  // %3D, the space %20 and % itself %25; left raw, the & would end the licence field after AB.
  g_rtLicenseKey = "AB&C=D 1%";
  ASSERT_TRUE(login(status));

  const auto requests = server.requests(Route::Auth);
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].body, "license=K3yTest0042&software=HLCR_10.9.4");
  EXPECT_EQ(requests[1].body, "license=AB%26C%3DD%201%25&software=HLCR_10.9.4");
  EXPECT_EQ(requests[1].fieldNames(), (std::vector<std::string>{"license", "software"}));
  EXPECT_EQ(requests[1].field("license"), "AB&C=D 1%");
  EXPECT_EQ(requests[0].acceptEncoding, "deflate,gzip");
  // No user agent header is sent at all, which is not the same as an empty one.
  EXPECT_EQ(requests[0].userAgent, std::nullopt);
  EXPECT_EQ(requests[0].method, "POST");
}

TEST_F(LoginTest, StatusesOutsideTheRefusalsCountAsLogin) {
  // Only the integers 400, 402, 404, 405 and 500 refuse a login. 401 and 403 pass, and so does a
  // status that is missing or not an integer, even the text "402" or the number 402.0.
  const std::vector<std::pair<std::string, json>> replies = {
      {"401", gf_authReply(AuthReplyFields{.status = 401})},
      {"403", gf_authReply(AuthReplyFields{.status = 403})},
      {"no status", [] {
         json reply = gf_authReply();
         reply.erase("status");
         return reply;
       }()},
      {"text status", [] {
         json reply = gf_authReply();
         reply["status"] = "402";
         return reply;
       }()},
      {"float status", [] {
         json reply = gf_authReply();
         reply["status"] = 402.0;
         return reply;
       }()},
  };
  for (const auto& [name, reply] : replies) {
    SCOPED_TRACE(name);
    server.queueReply(Route::Auth, jsonReply(reply));
    int status = 0;
    EXPECT_TRUE(login(status));
    EXPECT_EQ(status, -1);
    EXPECT_EQ(g_weatherClient.guid.load(), hcy::standin::standinGuid);
  }
}

TEST_F(LoginTest, LoginWithoutGuidTextStoresEmptyGuidMark) {
  json reply = gf_authReply();
  // The first reply has a GUID that is a number, the second has none. Both logins are accepted,
  // and the mark stored is a text of its own, distinct from the empty guid of a client without
  // login.
  reply["GUID"] = 12345;
  server.queueReply(Route::Auth, jsonReply(reply));
  reply.erase("GUID");
  server.queueReply(Route::Auth, jsonReply(reply));
  for (int i = 0; i < 2; ++i) {
    int status = 0;
    // An old value is put in first so that a login which stored nothing would be noticed.
    g_weatherClient.guid.store("old");
    EXPECT_TRUE(login(status));
    EXPECT_EQ(g_weatherClient.guid.load(), "empty GUID?");
  }
}

TEST_F(LoginTest, RefusedLoginGivesStatusAndKeepsState) {
  for (const int refused : {400, 402, 404, 405, 500}) {
    SCOPED_TRACE(refused);
    g_weatherClient.guid.store("");
    // The reply carries a pacing of 5 to show that a refusal's other fields are ignored as well.
    server.queueReply(Route::Auth, jsonReply(gf_authReply(AuthReplyFields{.status = refused, .rrl = 5, .wrrl = 5})));
    int status = 0;
    EXPECT_FALSE(login(status));
    EXPECT_EQ(status, refused);
    EXPECT_EQ(g_weatherClient.guid.load(), "");
    EXPECT_FALSE(g_mainWindow.rtAuthenticated.load());
    EXPECT_EQ(g_weatherClient.wrrl, kDefaultPauseMs);  // the refusal's pacing is not taken
  }
}

TEST_F(LoginTest, PacingDefaultsUnlessTheReplyGivesIntegers) {
  // 5.0 is a whole number but a float in JSON, so it is not taken and the default of 2000 is used,
  // as it is for a missing value or a text.
  json floats = gf_authReply();
  floats["rrl"] = 5.0;
  floats["wrrl"] = 7.5;
  json missing = gf_authReply();
  missing.erase("rrl");
  missing.erase("wrrl");
  json texts = gf_authReply();
  texts["rrl"] = "5";
  texts["wrrl"] = "7";
  for (const json& reply : {floats, missing, texts}) {
    // Starts away from the default, so the 2000 found later must have been written by the login.
    g_weatherClient.rrl = 1;
    g_weatherClient.wrrl = 1;
    server.queueReply(Route::Auth, jsonReply(reply));
    int status = 0;
    ASSERT_TRUE(login(status));
    EXPECT_EQ(g_weatherClient.rrl, 2000) << reply.dump();
    EXPECT_EQ(g_weatherClient.wrrl, 2000) << reply.dump();
  }
}

TEST_F(LoginTest, LicenceTextAndExpiryWarning) {
  struct Case {
    std::int64_t expiresIn;  // seconds from now; margins keep the day count clear of the clock
    std::string text;
    bool warning;
  };
  // Days are cut toward zero: one day and an hour past expiry is -90000 seconds, which gives -1
  // and not -2. The warning appears at 2 days or fewer, expired licences included. The word is
  // "day" for 1 and for negative counts, and "days" for 0 and from 2 up.
  const std::vector<Case> cases = {
      {1 * kDay + 3600, "RT standard license, 1 day left", true},
      {3600, "RT standard license, 0 days left", true},
      {2 * kDay + 3600, "RT standard license, 2 days left", true},
      {3 * kDay + 3600, "RT standard license, 3 days left", false},
      {-1 * kDay - 3600, "RT standard license, -1 day left", true},
      {-3 * kDay - 3600, "RT standard license, -3 day left", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    server.queueReply(Route::Auth, jsonReply(replyExpiringIn(c.expiresIn)));
    int status = 0;
    ASSERT_TRUE(login(status));
    EXPECT_EQ(licenseText(), c.text);
    EXPECT_EQ(g_mainWindow.infoText, c.warning ? kWarning : "");
    EXPECT_FALSE(g_rtProfessional.load());
  }
}

TEST_F(LoginTest, MissingExpiryCountsFrom1970) {
  json reply = gf_authReply();
  // Without an expiry the count runs from second 0 of 1970, which gives a large negative number of
  // days; without a type the licence counts as standard.
  reply.erase("expiry");
  reply.erase("type");
  server.queueReply(Route::Auth, jsonReply(reply));
  int status = 0;
  ASSERT_TRUE(login(status));
  // Worked out after the login, so a day may have turned in between. The login would then have
  // seen one day less past expiry, which is why days + 1 is accepted too.
  const auto days = -hcy::systemEpochSeconds() / kDay;
  EXPECT_THAT(licenseText(), testing::AnyOf(fmt::format("RT standard license, {} day left", days),
                                                 fmt::format("RT standard license, {} day left", days + 1)));
  EXPECT_EQ(g_mainWindow.infoText, kWarning);
}

TEST_F(LoginTest, BrokenReplyIsLoggedWithoutTheKey) {
  // Three ways to be unusable: broken JSON that contains the key, an empty body, and valid JSON
  // that is no object. A parser's message can quote the text it stopped at, so the key must be
  // kept out of the log.
  server.queueReply(Route::Auth, textReply("{\"status\":200, license K3yTest0042 oops"));
  server.queueReply(Route::Auth, textReply(""));
  server.queueReply(Route::Auth, textReply("[200]"));
  for (int i = 0; i < 3; ++i) {
    int status = 0;
    EXPECT_FALSE(login(status));
    // No status could be read, so the caller still sees -1 and can tell this from a refusal.
    EXPECT_EQ(status, -1);
  }
  const std::string log = logText();
  EXPECT_THAT(log, HasSubstr("===> authentication exception: "));
  EXPECT_THAT(log, Not(HasSubstr("K3yTest0042")));
  EXPECT_FALSE(g_mainWindow.rtAuthenticated.load());
}

TEST_F(LoginTest, GzipReplyIsDecoded) {
  Reply reply = jsonReply(gf_authReply(AuthReplyFields{.guid = "zipped"}));
  // The service may compress because the request offers deflate and gzip; the body must be
  // unpacked before it is read as JSON.
  reply.encoding = hcy::standin::Encoding::Gzip;
  server.queueReply(Route::Auth, reply);
  int status = 0;
  ASSERT_TRUE(login(status));
  EXPECT_EQ(g_weatherClient.guid.load(), "zipped");
}

TEST_F(LoginTest, StalledLoginIsCutOffByTheTimeBound) {
  // Shortens the limit to 300 ms, so the test does not sit through the normal one.
  g_rtTransferTimeoutMs = 300;
  server.queueReply(Route::Auth, hcy::test::stallReply());
  int status = 0;
  EXPECT_FALSE(login(status));
  EXPECT_EQ(status, -1);
  EXPECT_THAT(logText(), HasSubstr(" Authentication code: Timeout was reached"));
  EXPECT_FALSE(g_mainWindow.rtAuthenticated.load());
}

TEST_F(LoginTest, UnreachableServiceIsATransportFailure) {
  hcy::standin::ServiceStandin closed;
  closed.start();
  const std::string address = closed.baseUrl();
  closed.stop();
  // Replaces the address for the next login; it has to be set before the call.
  setenv("HLCR_RT_HOST", address.c_str(), 1);
  int status = 0;
  EXPECT_FALSE(login(status));
  EXPECT_EQ(status, -1);
  EXPECT_THAT(logText(), HasSubstr(" Authentication code: Couldn't connect to server"));
  EXPECT_THAT(logText(), Not(HasSubstr("K3yTest0042")));
}

// --- The traffic run's login -------------------------------------------------

class RunLoginTest : public LoginTest {};

TEST_F(RunLoginTest, RefusedLicencesShowTheirTextAndEndTheRun) {
  // Each of these statuses has a text for the user, which must arrive twice: in the exception that
  // ends the run and in the window's info line.
  const std::vector<std::pair<int, std::string>> cases = {
      {402, "Your RT license is expired"},
      {404, "RT did not recognize your license"},
      {405, "More than one RealTraffic session is not possible, do not run the RealTraffic app"},
  };
  for (const auto& [refused, text] : cases) {
    SCOPED_TRACE(refused);
    g_mainWindow.clearInfo();
    server.queueReply(Route::Auth, jsonReply(gf_authReply(AuthReplyFields{.status = refused})));
    try {
      gf_rtLogin();
      // Reached only if gf_rtLogin returns. The try block is used in place of EXPECT_THROW because
      // the code and the text of the exception are checked too.
      ADD_FAILURE() << "no exception";
    } catch (const hcy::UserErrorException& error) {
      EXPECT_EQ(error.code(), refused);
      EXPECT_EQ(error.text(), text);
    }
    EXPECT_EQ(g_mainWindow.infoText, text);
  }
  EXPECT_THAT(logText(), HasSubstr("Your RT license is expired\n"));
}

TEST_F(RunLoginTest, AClosedWindowEndsTheTenSecondsOfARefusedLicence) {
  // Program time moves only by the sleeps, so the time taken is the time
  // waited: the login's own pause after the reply (2 s), and the 10 s that
  // keep the refusal in view unless the window was closed.
  hcy::setSteppedClock(true);
  for (const bool closed : {false, true}) {
    SCOPED_TRACE(closed);
    g_userClosed = closed;
    server.queueReply(Route::Auth, jsonReply(gf_authReply(AuthReplyFields{.status = 402})));
    const hcy::SteadyTime start = hcy::steadyNow();
    EXPECT_THROW(gf_rtLogin(), hcy::UserErrorException);
    const auto waited = hcy::steadyNow() - start;
    // With the window open the wait is 2 s plus 10 s, so 12 s; once the user has closed it, only
    // the 2 s pause remains.
    EXPECT_EQ(waited, closed ? 2s : 12s);
    EXPECT_EQ(g_mainWindow.infoText, "Your RT license is expired");
  }
  // Both are global: a stepped clock or a closed window left behind would change the timing of
  // later tests.
  g_userClosed = false;
  hcy::setSteppedClock(false);
}

TEST_F(RunLoginTest, NoDataBaseConnectionIsASystemError) {
  // Status 500 is a fault on the service's side, so it must come as a SysErrorException and not as
  // the user error of the licence refusals.
  server.queueReply(Route::Auth, jsonReply(gf_authReply(AuthReplyFields{.status = 500})));
  try {
    gf_rtLogin();
    ADD_FAILURE() << "no exception";
  } catch (const hcy::SysErrorException& error) {
    EXPECT_EQ(error.code(), 500);
    EXPECT_EQ(error.text(), "No RT database connection");
  }
}

TEST_F(RunLoginTest, OtherOutcomesHandTheGuidToTheTrafficClient) {
  server.queueReply(Route::Auth, jsonReply(gf_authReply(AuthReplyFields{.guid = "run-guid"})));
  EXPECT_NO_THROW(gf_rtLogin());
  EXPECT_EQ(g_trafficClient.guid.load(), "run-guid");

  // A refused login leaves the weather client's guid as it was. Without this line "run-guid" would
  // still be there and be handed over again, hiding what a 400 does.
  g_weatherClient.guid.store("");
  server.queueReply(Route::Auth, jsonReply(gf_authReply(AuthReplyFields{.status = 400})));
  // A 400 raises no exception; the traffic client ends up with an empty guid in place of the
  // earlier one.
  EXPECT_NO_THROW(gf_rtLogin());
  EXPECT_EQ(g_trafficClient.guid.load(), "");
}

// --- Logout ------------------------------------------------------------------

class LogoutTest : public LoginTest {
 protected:
  // Logs in for real so that the authenticated flag is set, then gives the traffic client a guid
  // with an & in it to show that the logout body is encoded too.
  void SetUp() override {
    LoginTest::SetUp();
    int status = 0;
    ASSERT_TRUE(login(status));
    g_trafficClient.guid.store("guid&1");
  }
};

TEST_F(LogoutTest, AcceptedLogoutClearsTheLogin) {
  server.queueReply(Route::Deauth, jsonReply(hcy::standin::gf_deauthReply(200, "Bye", "rt-7")));
  g_trafficClient.deauthenticate();
  const auto requests = server.requests(Route::Deauth);
  ASSERT_EQ(requests.size(), 1u);
  // Unencoded, the & would split the guid into two form fields; as %26 it arrives whole.
  EXPECT_EQ(requests[0].body, "GUID=guid%261");
  EXPECT_EQ(g_trafficClient.guid.load(), "");
  EXPECT_FALSE(g_mainWindow.rtAuthenticated.load());
  EXPECT_THAT(logText(), HasSubstr("Bye RT server \"rt-7\"\n"));
}

TEST_F(LogoutTest, LogoutReplyWithoutTextsLogsEmptyOnes) {
  // The message is a number and the server name is absent. Both are logged as empty texts, and the
  // logout still succeeds because the status is 200.
  server.queueReply(Route::Deauth, jsonReply(json{{"status", 200}, {"message", 5}}));
  g_trafficClient.deauthenticate();
  EXPECT_THAT(logText(), HasSubstr(" RT server \"\"\n"));
  EXPECT_EQ(g_trafficClient.guid.load(), "");
}

TEST_F(LogoutTest, FailedLogoutKeepsTheLoginAndLogs) {
  // The replies are used up in this order, one for each call below: a refusal, an answer without
  // status, which is logged as 100, and a body that is no JSON, which ends in the exception
  // message.
  server.queueReply(Route::Deauth, jsonReply(hcy::standin::gf_deauthReply(401, "bad", "rt")));
  server.queueReply(Route::Deauth, jsonReply(json{{"message", "no status"}}));
  server.queueReply(Route::Deauth, textReply("not json"));
  g_trafficClient.deauthenticate();
  g_trafficClient.deauthenticate();
  g_trafficClient.deauthenticate();
  const std::string log = logText();
  EXPECT_THAT(log, HasSubstr("===> Deauthentication failed, status: 401\n"));
  EXPECT_THAT(log, HasSubstr("===> Deauthentication failed, status: 100\n"));
  EXPECT_THAT(log, HasSubstr("===> deauthentication exception: "));
  // None of the three failures may clear the guid or the authenticated flag; only a confirmed
  // logout does.
  EXPECT_EQ(g_trafficClient.guid.load(), "guid&1");
  EXPECT_TRUE(g_mainWindow.rtAuthenticated.load());
}

TEST_F(LogoutTest, StalledLogoutIsCutOffByTheTimeBound) {
  g_rtTransferTimeoutMs = 300;
  server.queueReply(Route::Deauth, hcy::test::stallReply());
  g_trafficClient.deauthenticate();
  EXPECT_THAT(logText(), HasSubstr(" Deauthentication code: Timeout was reached"));
  // A logout without an answer counts as failed, so the login is still held.
  EXPECT_TRUE(g_mainWindow.rtAuthenticated.load());
}

// The exit logs out while the Traffic Reader may still wait for a reply on
// the same client; its handle must survive the logout.
TEST_F(LogoutTest, LogoutLeavesTheReadersRequestHandleAlone) {
  CURL* readersHandle = curl_easy_init();
  ASSERT_NE(readersHandle, nullptr);
  // Stands for the handle of a reader in the middle of a request. The logout has to use another
  // one and must neither replace nor free this.
  g_trafficClient.curl = readersHandle;
  g_trafficClient.deauthenticate();
  EXPECT_EQ(g_trafficClient.curl, readersHandle);
  EXPECT_EQ(g_trafficClient.guid.load(), "");
  // Taken out of the global client before the cleanup, so that no pointer to a freed handle stays
  // behind.
  g_trafficClient.curl = nullptr;
  curl_easy_cleanup(readersHandle);
}

// --- The parts of the request procedure ----------------------------------------

TEST(CallbackWriter, AppendsOrAbortsTheTransfer) {
  std::string text = "ab";
  char data[] = "cdef";
  // Size times count is the number of bytes, here 2 times 2. Returning exactly that number tells
  // libcurl to go on; any other result, such as the 0 given for a missing target, makes it abort
  // the transfer.
  EXPECT_EQ(callbackwriter(data, 2, 2, &text), 4u);
  EXPECT_EQ(text, "abcdef");
  EXPECT_EQ(callbackwriter(data, 1, 4, nullptr), 0u);
  // A count that no signed 64-bit number holds: nothing is taken, and the
  // transfer is aborted rather than counted as received.
  EXPECT_EQ(callbackwriter(data, std::size_t{1} << 62, 4, &text), 0u);
  // 2^62 times 4 is 2^64, which wraps to 0 in 64 bits, so the text must show that nothing was
  // appended.
  EXPECT_EQ(text, "abcdef");
}

TEST(ClientReset, ClearsLoginBuffersEntryAndShift) {
  TrafficClient client;
  client.guid.store("g");
  client.authBuffer = "a";
  client.buffer = "b";
  // Each field gets a value unlike its reset value, so a field that reset leaves out would show.
  client.element = 5;
  client.toffset = 60;
  client.stop = true;
  client.rrl = 7;
  client.reset();
  EXPECT_EQ(client.guid.load(), "");
  EXPECT_EQ(client.authBuffer, "");
  EXPECT_EQ(client.buffer, "");
  EXPECT_EQ(client.element, json(0));
  EXPECT_EQ(client.toffset.load(), 0);
  // A stop flag left set would end the next reader that uses this client.
  EXPECT_FALSE(client.stop.load());
  EXPECT_EQ(client.rrl, 7);  // the pacing stays as the service last said
}

}  // namespace
