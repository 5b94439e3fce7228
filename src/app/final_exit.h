// The one place where a run ends or restarts.
#pragma once

// Body of the exit thread started by requestExit, with the exit reason
// already in g_exitReason.
void FinalExit(int delaySeconds);
