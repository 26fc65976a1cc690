// vlpack: makes a data container and its compiled function table from a JSON
// game description.
//   vlpack <description.json> <container> [<function table>]
#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "JsonDescription.h"

// Returns 2 for wrong usage, 1 when reading, packing or writing throws, and 0 on success.
int main(int argc, char** argv)
{
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: vlpack <description.json> <container> [<function table>]\n");
        return 2;
    }
    try {
        std::ifstream in(argv[1]);
        if (!in) throw std::runtime_error(std::string("cannot read ") + argv[1]);
        std::string text((std::istreambuf_iterator<char>(in)), {});
        std::string path = argv[1];
        // The description's directory goes to ReadDescription: "games/a.json" gives "games", a
        // bare "a.json" gives an empty string.
        size_t slash = path.find_last_of('/');
        vlpack::PackResult result =
            vlpack::Pack(vlpack::ReadDescription(text, slash == std::string::npos ? "" : path.substr(0, slash)));
        // Opened only after packing has succeeded, so a bad description leaves an existing
        // container untouched. Binary mode prevents newline translation.
        std::ofstream out(argv[2], std::ios::binary);
        out.write(reinterpret_cast<const char*>(result.container.data()), std::streamsize(result.container.size()));
        // A failed open also ends up here, since writing to a failed stream leaves it failed.
        if (!out) throw std::runtime_error(std::string("cannot write ") + argv[2]);
        // The container is already written by now, so an error here leaves it in place.
        if (argc == 4) {
            std::ofstream table(argv[3]);
            for (const std::string& name : result.functions) table << name << '\n';
            if (!table) throw std::runtime_error(std::string("cannot write ") + argv[3]);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vlpack: %s\n", e.what());
        return 1;
    }
    return 0;
}
