// Command-line front of the core services, standing in for the editor's
// window until the window system is in place.
#include "Platform/WinFile.h"

#include <cstdio>
#include <cstring>

int main()
{
    std::printf("Vidmeld core services\n");
    char program[MAX_PATH] = {};
    if (GetModuleFileNameA(nullptr, program, MAX_PATH) == 0)
        return 1;
    std::printf("Program: %s\n", program);
    char folder[MAX_PATH];
    std::strcpy(folder, program);
    if (char* cut = std::strrchr(folder, '/'))
        cut[1] = '\0';
    ULARGE_INTEGER available;
    if (GetDiskFreeSpaceExA(folder, &available, nullptr, nullptr))
        std::printf("Free space in the program folder: %llu MB\n",
                    static_cast<unsigned long long>(available.QuadPart / (1024 * 1024)));
    return 0;
}
