// Command-line front of the core services, standing in for the editor's
// window until the window system is in place.
#include <cstdio>

int main()
{
    std::printf("Vidmeld core services\n");
    return 0;
}
