// The custom filter kernel file: the signature "CxImageCustomKernel", then
// the size (5, or 3 for any other value), the bias, the divisor and the
// whole 5 x 5 grid of weights row by row, each a little-endian int32
// (131 bytes).
#pragma once

#include "Platform/Kernel/AfxString.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct CustomKernel {
    int32_t size = 5;
    int32_t bias = 0;
    int32_t divisor = 1;
    int32_t weights[25] = {};
};

constexpr size_t kCustomKernelFileSize = 131;

// False when the bytes do not begin with the signature (nothing changes).
// Otherwise the fields the bytes hold are read over `kernel` in file order;
// those past a short end keep their values.
bool ReadCustomKernel(const uint8_t* data, size_t size, CustomKernel& kernel);
std::vector<uint8_t> WriteCustomKernel(const CustomKernel& kernel);
// The file forms; the save keeps the old file when it cannot be written
// whole.
enum class KernelFileResult { Read, Unknown, Unreadable };
KernelFileResult LoadCustomKernelFile(const CString& path, CustomKernel& kernel);
bool SaveCustomKernelFile(const CString& path, const CustomKernel& kernel);
