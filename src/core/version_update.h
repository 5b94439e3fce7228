// Brings the user's files up to the form this program version expects; runs
// right after the settings are read.
#pragma once

void lf_versionUpdate();
