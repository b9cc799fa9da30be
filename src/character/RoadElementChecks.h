// Template faults of gold, slow floors and push boxes that the runner's handlers would trip over or pass
// by without a word: one line per finding, naming the object.
#pragma once
#include <string>
#include <vector>

namespace mp {
class SceneObject;
}

// Every finding in the tree of `root` (a road piece or an element template).
std::vector<std::string> CheckRoadElements(const mp::SceneObject& root);
