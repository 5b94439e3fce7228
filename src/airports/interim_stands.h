// The least form of names whose own code has not landed yet.
#pragma once

// Soft learning is allowed at the park airport (set by the park airport's
// load from its file's quality).
extern bool g_learningAllowed;
