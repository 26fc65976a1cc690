// vldump: prints what a data container holds.
//   vldump <container>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>

#include "Dump.h"

// Returns 2 for a wrong number of arguments, 1 when the file cannot be opened or Dump meets a
// failed check, and 0 once the whole container is printed.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: vldump <container>\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "vldump: cannot read %s\n", argv[1]);
        return 1;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    return vldump::Dump(std::move(bytes), std::cout) ? 0 : 1;
}
