#pragma once
// The layer rules of the source tree: a library uses only libraries of lower
// layers, and a file includes only headers of its own library and of those its
// library uses, directly or through them.
#include <string>
#include <vector>

namespace pmk::layers {

// layersText: lines "layer N folder[,folder...]" and "lib NAME FOLDER [USES,...]",
// as the build writes them. Returns one line per broken rule; empty when the
// tree under root keeps them all.
std::vector<std::string> CheckTree(const std::string& root, const std::string& layersText);

}  // namespace pmk::layers
