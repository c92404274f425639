// Shared by the tests that need instance definitions: the shared system made
// concrete, and a helper that writes "ectype/ectype.csv" under the scratch
// "local/" folder and starts the system on it.
#pragma once

#include <memory>
#include <string>

#include "shared/gs_ectype/gs_ectype.h"

namespace ectypetest {

// The shared class is abstract: the tests make a concrete one by name.
class EctypeTestSystem : public CGsEctype {
  EV_OBJECT_DECLARE(EctypeTestSystem)

 public:
  int32_t Query(int32_t, int32_t) override { return 0; }
  void Update(int32_t) override {}
};

// The title row of the instance table.
extern const char kEctypeHeader[];

// One row: the columns the rules read most, the rest empty.
std::string EctypeRow(int id, int ectypeId, int type, const std::string& bornPos = "1,1,0",
                      const std::string& rest = "");

// Writes the header and rows as "ectype/ectype.csv" of the common folder and starts a
// system on it; null when Init fails.
std::unique_ptr<CGsEctype> StartEctype(const std::string& rows);

}  // namespace ectypetest
