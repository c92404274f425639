#include <utility>

namespace {
enum { kLeft = 1 };
}  // namespace

// The pair's constructor is named after the unnamed enum it is made from.
std::pair<int, int> FixtureMakePair() { return std::pair<int, int>(kLeft, 2); }
