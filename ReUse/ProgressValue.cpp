// The shared progress value (see ProgressValue.h).
#include "ReUse/ProgressValue.h"

std::atomic<int> g_nProgress{0};
