// New GUID texts for identifiers and temporary names.
#pragma once

#include "Platform/Kernel/WinTypes.h"

// Makes a new GUID and writes its text
// "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X" (36 upper-case
// characters, no braces) into a 64-byte buffer of this module, which every
// call overwrites; returns that buffer. Each thread has a buffer of its own,
// so two threads never see each other's text. When no GUID can be made the
// buffer keeps its text (empty before the first success).
char* NewGuidString();
