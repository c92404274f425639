#include "shared/gs_ectype/ectype_test_support.h"

#include <filesystem>

#include "sdk/base/base_test_support.h"
#include "shared/misc/gs_localize.h"

namespace ectypetest {

EV_OBJECT_IMPLEMENT(EctypeTestSystem, CGsEctype, 0, nullptr)

const char kEctypeHeader[] =
    "ID,ectypeId,Name,Type,bOpen,OpenPeriod,ReqFaction,BornPos,ExitPos,ReqLev,enterCountPerDay,ReqTeam,"
    "ReqItem,reqOther,reqOther1,reqOther2,Limit,Event,ScriptFile\n";

std::string EctypeRow(int id, int ectypeId, int type, const std::string& bornPos, const std::string& rest) {
  return std::to_string(id) + "," + std::to_string(ectypeId) + ",e" + std::to_string(ectypeId) + "," +
         std::to_string(type) + ",1,,2,\"" + bornPos + "\",\"1,1,0\"," + (rest.empty() ? ",,,,,,,,," : rest) +
         "\n";
}

std::unique_ptr<CGsEctype> StartEctype(const std::string& rows) {
  const std::string dir = GetCommonDir() + "ectype";
  std::filesystem::create_directories(dir);
  evtest::WriteFileBytes((dir + "/ectype.csv").c_str(), std::string(kEctypeHeader) + rows);
  std::unique_ptr<CGsEctype> system(new EctypeTestSystem());
  if (!system->Init(nullptr)) return nullptr;
  return system;
}

}  // namespace ectypetest
