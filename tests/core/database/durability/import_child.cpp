// import_child LIBRARY SOURCE
//
// Replaces the library at LIBRARY with the one in SOURCE, as the settings dialog's import does,
// and prints "imported" once that has returned. Any failure ends the run with a message and exit
// status 1.

#include "core/database/library_transfer.h"

#include <QFile>

#include <cstdio>
#include <exception>

using namespace korvane;

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: import_child LIBRARY SOURCE\n");
        return 2;
    }
    try {
        library_transfer::import_library(QFile::decodeName(argv[1]), QFile::decodeName(argv[2]));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "import_child: %s\n", error.what());
        return 1;
    }
    std::printf("imported\n");
    return 0;
}
