// The stand under the user aircraft, worked out on the main-loop thread,
// which owns the park airport's stands and the park-airport list (the
// SimConnect thread only stores the user block and raises a request).
#pragma once

// Main-loop thread, each time it takes its copy of the user block; and the
// exit, once the main loop and the SimConnect thread have ended. Shows the
// stand under the user aircraft in the window and, when the SimConnect
// thread asked for it (g_userAtStandRequested), records the user's reserved
// stand (gf_userAtStand).
void gf_serveUserStandRequests();

// When the user aircraft is known and stands still (at most 2 kt) on a stand
// of the park airport, and the first park-airport entry is the park
// airport: that entry's reserved stand becomes this stand and the list is
// written back.
void gf_userAtStand();
