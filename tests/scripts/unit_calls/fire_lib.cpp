// A library's overload, and a file that opens the library's namespace for
// the rest of itself - and so, in a unit, for the files after it.
namespace fixture_lib {
int Fire(int shots) { return shots * 2; }
}  // namespace fixture_lib

using namespace fixture_lib;

int Volley() { return Fire(3); }
