// layer_check ROOT LAYERS_FILE: prints every broken layer rule; exits 1 if any.
#include <cstdio>
#include <fstream>
#include <sstream>

#include "tests/layers/LayerRules.h"

// Exit status 2 means the check could not run, through a wrong argument count or an unreadable
// layers file, which keeps it apart from 1 for broken rules. Problems go to stderr; stdout gets
// only the success line.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: layer_check ROOT LAYERS_FILE\n");
        return 2;
    }
    std::ifstream in(argv[2]);
    if (!in) {
        std::fprintf(stderr, "layer_check: cannot read %s\n", argv[2]);
        return 2;
    }
    std::stringstream text;
    text << in.rdbuf();
    const auto problems = pmk::layers::CheckTree(argv[1], text.str());
    for (const auto& p : problems) std::fprintf(stderr, "%s\n", p.c_str());
    if (!problems.empty()) return 1;
    std::printf("layers: every include and every library use keeps to the layer order\n");
    return 0;
}
