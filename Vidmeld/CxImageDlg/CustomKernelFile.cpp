/*
 * Turns a custom filter kernel into the bytes of its file and back. Loading reads a bounded head
 * of the file and hands it to the parser, which checks the signature before it touches the kernel;
 * saving builds all the bytes in memory and then replaces the file. Reader and writer must keep
 * the same field order.
 */
#include "Vidmeld/CxImageDlg/CustomKernelFile.h"

#include "ReUse/FileManager.h"
#include "ReUse/kvtTimeline/ProjectFileIO.h"

#include <cstring>

namespace {

constexpr char kSignature[] = "CxImageCustomKernel";
// Leaves out the terminating zero: 19 bytes, and with 28 fields of 4 bytes that makes
// kCustomKernelFileSize.
constexpr size_t kSignatureLength = sizeof kSignature - 1;

void PutInt(std::vector<uint8_t>& out, int32_t value)
{
    const auto bits = static_cast<uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<uint8_t>(bits >> shift));
}

} // namespace

bool ReadCustomKernel(const uint8_t* data, size_t size, CustomKernel& kernel)
{
    if (size < kSignatureLength || std::memcmp(data, kSignature, kSignatureLength) != 0)
        return false;
    int32_t* fields[28] = {&kernel.size, &kernel.bias, &kernel.divisor};
    for (int i = 0; i < 25; ++i)
        fields[3 + i] = &kernel.weights[i];
    size_t at = kSignatureLength;
    for (int32_t* field : fields) {
        // The offset never passes size, so the subtraction cannot wrap. With 25 bytes, size is
        // read from 19 to 22, and the 2 bytes left end the loop before bias.
        if (size - at < 4)
            break;
        *field = static_cast<int32_t>(uint32_t(data[at]) | uint32_t(data[at + 1]) << 8 |
                                      uint32_t(data[at + 2]) << 16 | uint32_t(data[at + 3]) << 24);
        at += 4;
    }
    return true;
}

std::vector<uint8_t> WriteCustomKernel(const CustomKernel& kernel)
{
    std::vector<uint8_t> out(kSignature, kSignature + kSignatureLength);
    PutInt(out, kernel.size);
    PutInt(out, kernel.bias);
    PutInt(out, kernel.divisor);
    for (int32_t weight : kernel.weights)
        PutInt(out, weight);
    return out;
}

KernelFileResult LoadCustomKernelFile(const CString& path, CustomKernel& kernel)
{
    // A failed read of a file that exists gives Unknown, not Unreadable.
    FileImage file;
    // No more than a kernel file holds is read; an empty file is no kernel
    // file either.
    if (!ReadProjectFileHead(path, kCustomKernelFileSize, file))
        return FileExists(path) ? KernelFileResult::Unknown : KernelFileResult::Unreadable;
    return ReadCustomKernel(file.data(), file.size(), kernel) ? KernelFileResult::Read : KernelFileResult::Unknown;
}

bool SaveCustomKernelFile(const CString& path, const CustomKernel& kernel)
{
    return ReplaceProjectFile(path, WriteCustomKernel(kernel));
}
