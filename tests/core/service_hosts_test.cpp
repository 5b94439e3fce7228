#include "core/service_hosts.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

TEST(ServiceHostsTest, OnlyHttpsOrLoopbackHttpIsAccepted) {
  struct Case {
    const char* address;
    bool accepted;
  };
  for (const Case c : {Case{"https://rtwa.example.com", true}, Case{"https://", false},
                       Case{"http://127.0.0.1:8080", true}, Case{"http://127.12.0.1", true},
                       Case{"http://localhost:9000/x", true}, Case{"http://[::1]:80", true},
                       Case{"http://example.com", false}, Case{"http://127.0.0.1.example.com", false}, Case{"http://127.0.0.1.com", false},
                       Case{"http://127.0.0.256", false}, Case{"http://127.0.0.0001", false},
                       Case{"http://user@127.0.0.1", false}, Case{"http://10.0.0.1", false},
                       Case{"ftp://127.0.0.1", false}}) {
    EXPECT_EQ(gf_isAcceptedServiceAddress(c.address), c.accepted) << c.address;
  }
}

TEST(ServiceHostsTest, RefusedSettingFallsBackToTheProductionHost) {
  setenv("HLCR_DOWNLOAD_HOST", "http://downloads.example.com", 1);
  EXPECT_EQ(gf_downloadHost().rfind("https://", 0), 0U);
  EXPECT_EQ(gf_downloadBaseUrl(), gf_downloadHost() + "/downloads/");
}

TEST(ServiceHostsTest, LoopbackSettingIsTakenWithoutTrailingSlash) {
  setenv("HLCR_RT_HOST", "http://127.0.0.1:4321/", 1);
  EXPECT_EQ(gf_rtServiceHost(), "http://127.0.0.1:4321");
}

}  // namespace
