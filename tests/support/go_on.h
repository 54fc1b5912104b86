// The progress of a clearing, copy or move that nobody cancels.
#pragma once

#include "maintenance/folder_clearing.h"

inline const kovrel::maintenance::Progress kGoOn = [] { return true; };
