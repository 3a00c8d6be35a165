// The processor's vector intrinsics for the kit's lanes, included without
// the warnings GCC gives for the 512-bit header's "undefined" vectors.
#pragma once

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop
