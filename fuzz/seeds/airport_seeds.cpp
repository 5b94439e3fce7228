// Airport files (the tests' airport-file builders), BGL files (the tests'
// BGL builder), the airport data base and the park-airport list.
#include <cstdint>

#include "airports/parkapt_fixture.h"
#include "seeds.h"
#include "support/bgl_builder.h"

namespace hcy::fuzz::seeds {

// seed() turns the target into a folder and the name into a file in it, so two seeds of one target
// need different names. Texts and records are shared between seeds: the option goes into two
// airport files, and the airport record is written both inside whole BGL files and alone.
void airportSeeds() {
  using hcy::test::apfText;
  using hcy::test::parkposText;
  const std::string option = "<opt reg=\"PH-BXA\" airl=\"KLM\" type=\"B738\" day=\"2\" hh=\"22,23\" />";
  const std::string stock = apfText({{"publisher", "stock"}, {"altitude", "-11"}, {"Qf_real", "60"},
                                     {"Qf_soft", "40"}, {"RT_traffic_week", "20"}, {"airport_name", "Schiphol"}},
                                    parkposText("B12", 52.3, 4.76, 20.0, option) + parkposText("C4", 52.301, 4.761) +
                                        parkposText("D7", 52.3086, 4.7639, 35.0));
  // The first byte picks the file's place (even: the server, odd: local).
  seed("apf_file", "stock", "\x00" + stock);
  // The id H1 is also the beginning of the id H1a, and the two stands lie only 0.0001 degrees of
  // latitude apart, about 11 metres.
  seed("apf_file", "local",
       "\x01" + apfText({{"publisher", "simaddon"}, {"altitude", "12"}, {"creator", "HLCR"}, {"BGLpath", "C:\\x.bgl"}},
                        parkposText("H1", 52.31, 4.77) + parkposText("H1a", 52.3101, 4.7701, 10.0)));
  seed("apf_file", "nometa", "\x01" + apfText({{"altitude", "0"}}, "-", false));

  // B12 is an id of the stock text above too, X1 is not, so the two texts overlap in one stand.
  seed("apf_learned", "merge",
       apfText({{"MAX_LIVE", "12"}, {"parking_percentage", "45"}},
               "<parkpos id=\"B12\" radius_change=\"true\" radius=\"50\"><opt reg=\"\" airl=\"KLM\" type=\"B738\" "
               "soft=\"true\" day=\"2\" hh=\"20\" /></parkpos>\n" +
                   parkposText("X1", 52.302, 4.762, 30.0, "", " manual=\"true\"")));
  seed("apf_learned", "handmade",
       apfText({{"handmade", "true"}, {"altitude", "-11"}}, parkposText("H1", 52.31, 4.77, 25.0, option)));

  // The explicit length of 1 keeps the zero byte, at which a string made from the bare literal
  // would end.
  seed("apf_link", "thirdparty", std::string("\x00", 1) + "archive/thirdparty/Fuzz%20Soft/EHAM.xml\n");
  // The literal is split because a hex escape takes in the hex digits after it: unsplit, the first
  // letter of the path would join the byte and give 0x1A.
  seed("apf_link", "simaddon", "\x01" "archive/simaddon/EHAM.xml\r\n");
  seed("apf_link", "stock", std::string("\x00", 1) + "archive/stock/EHAM.xml junk after l\n");

  using namespace hcy::test;
  // stands[0] keeps its defaults, so the list holds a plain stand beside two changed ones.
  std::vector<BglParking> stands(3);
  stands[1].number = 2;
  stands[1].radius = 30.0F;
  stands[2].nameCode = 12;
  stands[2].extraItems = 2;
  const std::string airport =
      bglAirport("EHAM", 3048, {bglHelipad(52.31, 4.77, 20.0F), bglParkingList(stands)});
  seed("bgl_file", "eham", bglFile({airport}));
  seed("bgl_file", "two-sections", bglFile({airport, bglAirport("EHKD", 0, {bglParkingList({BglParking{}})})},
                                           {BglSection{}, BglSection{3, 0, 1}}));
  // 0x10000 is the first value that needs more than 16 bits; cut to 16 bits it would read as 0.
  seed("bgl_file", "skipped", bglFile({airport}, {BglSection{3, 0x10000, 0}}));
  seed("bgl_airport", "eham", airport);
  seed("bgl_airport", "helipads",
       bglAirport("EHAM", 0, {bglHelipad(52.31, 4.77, 20.0F), bglHelipad(52.31, 4.77, 30.0F)}) +
           bglRecord(0x113, std::string(8, '\0')));
  seed("bgl_airport", "unknown-code", bglAirportRaw(0xFFFFFFFF, 0, {bglParkingList(stands)}));

  seed("airports_msfs", "three",
       "<?xml version=\"1.0\"?>\n<airports>\n<airport code=\"EHAM\" iata=\"AMS\" lat=\"52.308601\" lon=\"4.76389\" "
       "alt=\"-11\" />\n<airport code=\"EGLL\" iata=\"LHR\" lat=\"51.4775\" lon=\"-0.461389\" alt=\"83\" />\n"
       "<airport code=\"EHKD\" lat=\"52.92\" lon=\"4.78\" alt=\"3\" />\n</airports>\n");
  // EHAM comes twice with different names, which covers a duplicate key.
  seed("airport_names", "two",
       "<?xml version=\"1.0\"?>\n<AirportNames>\n<airport ICAO=\"EHAM\" name=\"Amsterdam Schiphol\" />\n"
       "<airport ICAO=\"EHAM\" name=\"second\" />\n<airport ICAO=\"EGLL\" name=\"London Heathrow\" />\n"
       "</AirportNames>\n");
  // Split after the byte-order mark because E is a hex digit too. The lines bring a blank line, a
  // third field and spaces around the comma.
  seed("park_airports_txt", "list", "\xEF\xBB\xBF" "EHAM,D7\nEGLL\n\nXXXX\nLFPG,A1,extra\n  KJFK , B22 \n");
}

}  // namespace hcy::fuzz::seeds
