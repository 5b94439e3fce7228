// A RealTraffic stand-in on loopback for the client tests, with the client
// pointed at it, the log open in the test's own folder and program time
// running fast (the 2000 ms default pauses and the 10 s pause of a refused
// login cost milliseconds).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/clock.h"
#include "core/log.h"
#include "feed/service_key.h"
#include "standin/service_replies.h"
#include "support/rt_replies.h"
#include "standin/service_standin.h"
#include "support/temp_folder.h"

namespace hcy::test {

inline standin::Reply jsonReply(const standin::json& body) { return standin::Reply{.body = body.dump()}; }
inline standin::Reply textReply(std::string body) { return standin::Reply{.body = std::move(body)}; }
// Holds the connection until the server stops, without a reply.
inline standin::Reply stallReply() {
  standin::Reply reply;
  reply.stall = standin::untilStopped;
  return reply;
}

class ServiceTest : public InTempFolder {
 protected:
  void SetUp() override {
    hcy::setTimeScale(100.0);
    server.start();
    // The client reads its host once, at its first request.
    setenv("HLCR_RT_HOST", server.baseUrl().c_str(), 1);
    gf_openLog();
    g_rtLicenseKey = "K3yTest0042";
  }

  void TearDown() override {
    gf_closeLog();
    server.stop();
    hcy::setTimeScale(1.0);
  }

  static std::string logText() { return readTextFile("Log.txt"); }

  standin::ServiceStandin server;
};

}  // namespace hcy::test
