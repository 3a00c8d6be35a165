// The custom filter kernel file: the signature and the fields a file of any
// length holds.
#include "fuzz/FuzzSupport.h"

#include "Vidmeld/CxImageDlg/CustomKernelFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CustomKernel kernel;
    if (ReadCustomKernel(data, size, kernel))
        WriteCustomKernel(kernel);
    return 0;
}
