// The user aircraft's title and model, as the simulator reports them once
// per traffic run: the title is shown and kept, and the model gives the ICAO
// type whose half span keeps our traffic clear of the user aircraft.
#pragma once

#include <atomic>
#include <string>
#include <string_view>

// A half span that the restart empties while keeping its number: the rules
// around the user aircraft go on with the last value until a new one comes.
class UserHalfSpan {
 public:
  void set(double nm) {
    nm_ = nm;
    known_ = true;
  }
  void reset() { known_ = false; }
  bool has_value() const { return known_; }
  // The last value held; 0 before the first.
  double value() const { return nm_; }

 private:
  std::atomic<double> nm_{0.0};
  std::atomic<bool> known_{false};
};

// The title, at most 48 bytes, cut at a whole UTF-8 character; SimConnect
// thread only (and the restart).
extern std::string g_userTitle;
// Nautical miles; written on the SimConnect thread, read by the main loop.
extern UserHalfSpan g_userHalfSpanNm;

// The replies' texts, read within their fields. SimConnect thread.
void gf_onUserTitle(std::string_view title);
// Raises hcy::UserErrorException 73 when the model cannot be worked out.
void gf_onUserModel(std::string_view model);
