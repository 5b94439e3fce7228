// Replies of the RealTraffic service, from the stand-in's reply builders:
// tidy ones and the untidy forms of the live service.
#include "seeds.h"
#include "standin/service_replies.h"

namespace hcy::fuzz::seeds {

namespace {

using hcy::standin::json;
using hcy::standin::LiveAircraft;
using hcy::standin::ParkedAircraft;
namespace st = hcy::standin;

// Sets the three fields in which the seeds' aircraft usually differ and leaves the rest at the
// defaults of the struct; callers change further fields, such as the provider or the heading, on
// the returned copy.
LiveAircraft lf_aircraft(const std::string& hexId, const std::string& callsign, double latitude) {
  LiveAircraft a;
  a.hexId = hexId;
  a.callsign = callsign;
  a.latitude = latitude;
  return a;
}

// Starts from a tidy data block and alters its records in place through references. The first
// record gets values in text form and the second another length, so each form of untidiness can be
// met without the other.
json lf_untidyData() {
  json data = st::gf_liveData({lf_aircraft("484506", "KLM1001", 52.31), lf_aircraft("3c6675", "DLH4", 52.2)});
  // The key has to be the hex id given to the aircraft above, as the data block is indexed by it.
  json& first = data["484506"];
  st::gf_numberAsText(first, st::live::latitude);
  st::gf_nullAsText(first, st::live::registration);
  json& second = data["3c6675"];
  st::gf_shorten(second, 14);
  return data;
}

}  // namespace

void feedSeeds() {
  // Used again in the buffered replies below, where 484506 then appears in tidy and untidy form
  // within one reply.
  const json tidy = st::gf_liveData({lf_aircraft("484506", "KLM1001", 52.31), lf_aircraft("4840d6", "KLM605", 52.30),
                                     lf_aircraft("400a11", "BAW12", 52.25)});
  seed("rt_location", "tidy", st::gf_trafficReply(tidy).dump());
  seed("rt_location", "untidy", st::gf_trafficReply(lf_untidyData()).dump());
  // A traffic reply that holds no aircraft, unlike the refused one, which is a bare status reply.
  seed("rt_location", "empty", st::gf_trafficReply(json::object()).dump());
  seed("rt_location", "refused", st::gf_statusReply(406, "Too many requests").dump());
  LiveAircraft towed = lf_aircraft("484507", "TOW KLM1", 52.31);
  towed.provider = "F";
  seed("rt_location", "tow", st::gf_trafficReply(st::gf_liveData({towed})).dump());
  // ADS-B reports without a true heading (JSON null) beside one heading north.
  LiveAircraft noHeading = lf_aircraft("484508", "KLM1002", 52.31);
  // An unset heading and 0.0 must stay apart: a reader that tests the number for being nonzero
  // would take the aircraft heading north for one without a heading.
  noHeading.heading = std::nullopt;
  LiveAircraft north = lf_aircraft("484509", "KLM1003", 52.31);
  north.heading = 0.0;
  seed("rt_location", "headings", st::gf_trafficReply(st::gf_liveData({noHeading, north})).dump());

  // The untidy and the empty block each stand between tidy ones, so a reader has to carry on after
  // them.
  seed("rt_buffered", "five",
       st::gf_bufferedTrafficReply({tidy, lf_untidyData(), tidy, json::object(), tidy}).dump());
  seed("rt_buffered", "one", st::gf_bufferedTrafficReply({tidy}).dump());
  seed("rt_buffered", "refused", st::gf_statusReply(406, "no").dump());

  // Needs a hex id of its own, since the parked data are indexed by it and the default aircraft
  // beside it has one already.
  ParkedAircraft second;
  second.hexId = "484aa1";
  second.stand = "E22";
  second.callsign = "";
  seed("rt_parked", "two", st::gf_parkedTrafficReply(st::gf_parkedData({ParkedAircraft{}, second})).dump());
  // 4840d6 is the hex id of a default ParkedAircraft; if that default changes, the two keys below
  // must follow. Both changes go to the same record.
  json untidy = st::gf_parkedData({ParkedAircraft{}});
  st::gf_numberAsText(untidy["4840d6"], st::parked::latitude);
  st::gf_shorten(untidy["4840d6"], 5);
  seed("rt_parked", "untidy", st::gf_parkedTrafficReply(untidy).dump());

  seed("rt_login", "standard", st::gf_authReply().dump());
  st::AuthReplyFields professional;
  professional.type = 2;
  professional.expiry = 1700000000;
  seed("rt_login", "professional", st::gf_authReply(professional).dump());
  seed("rt_login", "refused", st::gf_statusReply(402, "expired").dump());
  seed("rt_login", "logout", st::gf_deauthReply().dump());

  // The same field in three JSON types: 1021 is dumped as an integer, 1009.6 as a fraction and 998
  // in quotes as a string.
  seed("rt_weather", "integer", st::gf_weatherReply(1021).dump());
  seed("rt_weather", "float", st::gf_weatherReply(1009.6).dump());
  seed("rt_weather", "text", st::gf_weatherReply("998").dump());
  seed("rt_weather", "refused", st::gf_statusReply(500, "no weather").dump());

  seed("rt_nearest_metar", "one", st::gf_nearestMetarReply("EHAM").dump());
  seed("rt_nearest_metar", "none", st::gf_nearestMetarReply("").dump());
  seed("rt_nearest_metar", "refused", st::gf_statusReply(406, "no").dump());
}

}  // namespace hcy::fuzz::seeds
