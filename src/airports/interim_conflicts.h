// The least form of a static-parking name the stand arrival uses, until its
// own code lands.
#pragma once

void gf_limitParkedLive(int arriving);
