// A system library that the process opens at its first use instead of linking
// it. Every linked library is mapped and relocated by each process before main
// runs, and most processes (every test above all) never make a real window, a
// GL context or a glyph; the window, GL and font libraries with their
// dependencies were about a third of an empty test process's start-up.
//
// A library's functions sit in one table, each typed from its own header's
// declaration and named as the library exports it:
//
//   #define MY_LIB_FUNCTIONS(X) X(foo_open) X(foo_close)
//   struct MyLib { MY_LIB_FUNCTIONS(EVPLAT_LIB_MEMBER) EVPLAT_LIB_RESOLVER(MY_LIB_FUNCTIONS) };
//
// A call through a table is valid only after its loader's Load answered true.
#pragma once

#include <mutex>
#include <string>

namespace evplat {

class LibLoader {
 public:
  explicit LibLoader(const char* soname) : m_soname(soname) {}
  LibLoader(const LibLoader&) = delete;
  LibLoader& operator=(const LibLoader&) = delete;

  // Opens the library and fills the table at the first call; a later call
  // answers as the first did without opening anything again. False, with one
  // line of reason in *why, when the library or one of the table's functions
  // is missing; the table is then left as it was (empty unless an earlier
  // load filled it). Libraries are never unloaded: what they register (a
  // thread, an exit handler) may outlive any one user.
  template <class Table>
  bool Load(Table& table, std::string* why) {
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_state == kUntried) {
      ++m_loads;
      m_error.clear();
      Table found;
      void* handle = Open();
      const bool ok = handle && found.Resolve(*this, handle);
      if (ok) table = found;
      m_state = ok ? kLoaded : kFailed;
    }
    if (m_state == kLoaded) return true;
    if (why) *why = m_error;
    return false;
  }

  // Loads run so far: one at the first Load, and one more at the first Load
  // after each UseForTest.
  int LoadCount();
  // The soname the next load opens.
  std::string Soname();

  // Tests: the next load opens this soname (null: the default) and the last
  // outcome is forgotten. A table a load filled before stays filled, so
  // objects made through it can still be used and released.
  void UseForTest(const char* soname);

  // Looks one function up for a table's resolver; false, with the line,
  // when the library lacks it.
  template <class F>
  bool Find(void* handle, const char* name, F& out) {
    void* address = Symbol(handle, name);
    if (!address) return false;
    out = reinterpret_cast<F>(address);
    return true;
  }

 private:
  enum State { kUntried, kLoaded, kFailed };
  void* Open();
  void* Symbol(void* handle, const char* name);

  std::mutex m_lock;
  const char* m_soname;
  std::string m_sonameForTest;  // empty: m_soname
  State m_state = kUntried;
  std::string m_error;
  int m_loads = 0;
};

}  // namespace evplat

// One pointer member per function, typed from the library's declaration.
#define EVPLAT_LIB_MEMBER(name) decltype(&::name) name = nullptr;
#define EVPLAT_LIB_FIND(name) ok = ok && loader.Find(handle, #name, name);
// The table's Resolve: every function of the list, stopping at the first
// missing one.
#define EVPLAT_LIB_RESOLVER(LIST)                                   \
  bool Resolve(::evplat::LibLoader& loader, void* handle) {         \
    bool ok = true;                                                 \
    LIST(EVPLAT_LIB_FIND)                                           \
    return ok;                                                      \
  }
