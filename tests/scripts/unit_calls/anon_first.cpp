// Unnamed types before another file's in a unit move the numbers the
// compiler gives that file's unnamed types, past ten here, so that the
// length in the mangled names moves too.
namespace {
enum { kFirst0 = 0 };
enum { kFirst1 = 1 };
enum { kFirst2 = 2 };
enum { kFirst3 = 3 };
enum { kFirst4 = 4 };
enum { kFirst5 = 5 };
enum { kFirst6 = 6 };
enum { kFirst7 = 7 };
enum { kFirst8 = 8 };
enum { kFirst9 = 9 };
enum { kFirst10 = 10 };
enum { kFirst11 = 11 };
}  // namespace

int FixtureFirst() { return kFirst0 + kFirst11; }
