// Makes the hostile folder by hand, to scan it with dupscan under a memory
// or time measurement:  makehostilefolder FOLDER

#include "tests/hostile/HostileFolder.h"

#include <cstdio>
#include <filesystem>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: makehostilefolder FOLDER\n");
        return 2;
    }
    std::filesystem::create_directories(argv[1]);
    return hostile::makeHostileFolder(argv[1]) ? 0 : 1;
}
