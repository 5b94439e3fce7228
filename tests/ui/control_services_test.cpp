// Showing a setting's value in its box, emptying a box and enabling the
// parking options.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "core/control_services.h"
#include "window_fixture.h"

namespace {

using hcy::test::WindowStateTest;
namespace standin = win32_standin;

class ControlServices : public WindowStateTest {
 protected:
  // The parking row's controls, as the window creates them (boxes disabled).
  void SetUp() override {
    WindowStateTest::SetUp();
    openWindow();
    for (const CheckboxParameter* p : {&INITIAL_LOAD_ONLY, &PARK_SOFT, &PARK_FAKE, &WEEK}) {
      addControl(L"button", BS_CHECKBOX, p->controlId);
    }
    for (int id : {parking_percentage.controlId, MAX_FIT_FL.controlId}) {
      EnableWindow(addControl(L"Edit", WS_BORDER, id), FALSE);
    }
  }

  void TearDown() override {
    RT_PARKTRAFFIC_ONLY.value = false;
    parking_percentage.value = parking_percentage.defaultValue;
    MAX_FIT_FL.value = MAX_FIT_FL.defaultValue;
    WindowStateTest::TearDown();
  }

  std::string boxText(int id) const { return standin::textOf(GetDlgItem(window_, id)); }
  bool enabled(int id) const { return IsWindowEnabled(GetDlgItem(window_, id)) != FALSE; }
  bool controlsBandInvalidated() const {
    for (const standin::Invalidation& i : standin::invalidations(window_)) {
      if (sameRect(i.rect, MainWindow::controlsBand) && i.erase) {
        return true;
      }
    }
    return false;
  }
};

TEST_F(ControlServices, EachKindShowsItsValueInItsBox) {
  constexpr std::uint16_t kBox = 40001;
  addControl(L"Edit", WS_BORDER, kBox);
  IntEditParameter number("TEST_INT", -1, -1, 500, kBox, 315);
  FloatEditParameter hours("TEST_FLOAT", 24.0F, 0.5F, 24.0F, kBox, 371);
  StringEditParameter code("TEST_TEXT", "", kBox, 343);
  struct Case {
    const char* name;
    std::function<void()> show;
    const char* text;
  };
  const Case cases[] = {
      {"int default", [&] { number.showValue(); }, "-1"},
      {"int", [&] { number.value = 250; number.showValue(); }, "250"},
      {"whole float", [&] { hours.showValue(); }, "24"},
      {"half hour", [&] { hours.value = 10.5F; hours.showValue(); }, "10.5"},
      {"smallest fit", [&] { hours.value = 0.5F; hours.showValue(); }, "0.5"},
      {"text", [&] { code.setValue("EHAM"); code.showValue(); }, "EHAM"},
      {"non-ASCII text", [&] { code.setValue("Z\xC3\xBCrich"); code.showValue(); }, "Z\xC3\xBCrich"},
      {"empty text", [&] { code.setValue(""); code.showValue(); }, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetWindowTextW(GetDlgItem(window_, kBox), L"old");
    standin::clearInvalidations();
    c.show();
    EXPECT_EQ(boxText(kBox), c.text);
    EXPECT_TRUE(controlsBandInvalidated());
  }
  code.setValue("Z\xC3\xBCrich");
  code.showValue();
  EXPECT_EQ(standin::unitsOf(GetDlgItem(window_, kBox)).size(), 6u);  // one UTF-16 unit for the u umlaut
}

TEST_F(ControlServices, AValueThatIsNotUtf8IsLoggedAndNotShown) {
  constexpr std::uint16_t kBox = 40002;
  addControl(L"Edit", WS_BORDER, kBox);
  StringEditParameter code("TEST_TEXT", "", kBox, 343);
  SetWindowTextW(GetDlgItem(window_, kBox), L"kept");
  code.setValue("bad\xFF");
  standin::clearInvalidations();
  code.showValue();
  EXPECT_EQ(boxText(kBox), "kept");
  EXPECT_FALSE(controlsBandInvalidated());
  const auto lines = logLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("conversion exception"), std::string::npos);
  EXPECT_NE(lines[0].find("error code: 1113"), std::string::npos);
}

TEST_F(ControlServices, ParkTrafficOnlyDisablesAndEmptiesTheParkingOptions) {
  const std::uint16_t all[] = {parking_percentage.controlId, MAX_FIT_FL.controlId, INITIAL_LOAD_ONLY.controlId,
                               PARK_SOFT.controlId,          PARK_FAKE.controlId,  WEEK.controlId};
  RT_PARKTRAFFIC_ONLY.value = false;
  standin::clearInvalidations();
  gf_enableParkingOptions();
  for (std::uint16_t id : all) {
    EXPECT_TRUE(enabled(id)) << id;
  }
  EXPECT_EQ(boxText(parking_percentage.controlId), "30");
  EXPECT_EQ(boxText(MAX_FIT_FL.controlId), "24");
  EXPECT_TRUE(controlsBandInvalidated());

  RT_PARKTRAFFIC_ONLY.value = true;
  standin::clearInvalidations();
  gf_enableParkingOptions();
  for (std::uint16_t id : all) {
    EXPECT_FALSE(enabled(id)) << id;
  }
  EXPECT_EQ(boxText(parking_percentage.controlId), "");
  EXPECT_EQ(boxText(MAX_FIT_FL.controlId), "");
  EXPECT_TRUE(controlsBandInvalidated());
  EXPECT_TRUE(standin::diagnostics().empty());  // every id found its control
}

TEST_F(ControlServices, AWorkerEnablesTheParkingOptionsThroughTheGuiThread) {
  // The start-up worker and the static parking call this from their threads;
  // the controls change on the GUI thread while it runs its messages.
  std::atomic<bool> finished{false};
  std::thread worker([&] {
    gf_enableParkingOptions();
    finished = true;
  });
  EXPECT_TRUE(standin::pumpUntil([&] { return finished.load(); }));
  worker.join();
  EXPECT_TRUE(enabled(parking_percentage.controlId));
  EXPECT_EQ(boxText(MAX_FIT_FL.controlId), "24");
}

TEST_F(ControlServices, ClearingEmptiesAControl) {
  SetWindowTextW(GetDlgItem(window_, parking_percentage.controlId), L"45");
  gf_clearControlText(parking_percentage.controlId);
  EXPECT_EQ(boxText(parking_percentage.controlId), "");
}

TEST_F(ControlServices, WithoutTheWindowNothingIsShownAndNothingIsAsked) {
  g_wndProcHwnd = nullptr;
  g_mainWindow.hwnd = nullptr;
  standin::clearDiagnostics();
  parking_percentage.showValue();
  gf_clearControlText(MAX_FIT_FL.controlId);
  gf_enableParkingOptions();
  EXPECT_TRUE(standin::diagnostics().empty());
  EXPECT_EQ(boxText(parking_percentage.controlId), "");
}

TEST(Parameters, NumbersAreClampedIntoTheirRange) {
  EXPECT_EQ(parking_percentage.clamp(150), 100);
  EXPECT_EQ(parking_percentage.clamp(-3), 0);
  EXPECT_EQ(MAX_FIT_FL.clamp(0.2F), 0.5F);
  EXPECT_EQ(MAX_FIT_FL.clamp(24.3F), 24.0F);
  EXPECT_EQ(MAX_FIT_FL.clamp(10.5F), 10.5F);
  EXPECT_EQ(MAX_FIT_FL.clamp(std::numeric_limits<float>::quiet_NaN()), 24.0F);
  EXPECT_EQ(g_mainWindow.MAIN_WINDOW_X.clamp(99999), 30000);
  EXPECT_EQ(g_mainWindow.MAIN_WINDOW_Y.value, 20);
  EXPECT_TRUE(PARK_SOFT.value);
  EXPECT_FALSE(WEEK.value);
}

}  // namespace
