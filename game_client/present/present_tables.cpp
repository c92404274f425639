#include "present/present_tables.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/core/ev_base.h"
#include "base/core/ev_log.h"
#include "base/data/ev_table.h"
#include "shared/misc/gs_localize.h"

namespace {

ev_base::EvLog* PresentLog() {
  ev_base::EvLog* root = g_pEvBase ? g_pEvBase->GetRootLog() : nullptr;
  return root ? root->GetChild("Present").Get() : nullptr;
}

// The table of a language-or-common file with its title row found by the key
// column's title; false when either is missing.
struct SLoadedTable {
  ev_base::EvTable table{','};
  int titleRow = -1;
  std::vector<std::string> titles;

  bool Load(const char* name, const char* keyTitle) {
    const std::string path = GetLocalizeCommonFile(name);
    if (!table.LoadFile(path.c_str(), &LanFind, "table")) return false;
    const int width = table.GetMaxRow();
    for (int line = 0; line < table.GetLineCount() && titleRow < 0; ++line) {
      for (int pos = 0; pos < width; ++pos) {
        const char* cell = table.GetCell(line, pos);
        if (cell && std::strcmp(cell, keyTitle) == 0) {
          titleRow = line;
          break;
        }
      }
    }
    if (titleRow < 0) return false;
    for (int pos = 0; pos < width; ++pos) {
      const char* cell = table.GetCell(titleRow, pos);
      titles.push_back(cell ? cell : "");
    }
    return true;
  }
  const char* Cell(int line, const char* title) const {
    for (size_t pos = 0; pos < titles.size(); ++pos) {
      if (titles[pos] == title) {
        const char* cell = table.GetCell(line, static_cast<int>(pos));
        return cell ? cell : "";
      }
    }
    return "";
  }
  int8_t Byte(int line, const char* title) const { return static_cast<int8_t>(std::atoi(Cell(line, title))); }
};

template <int N>
int32_t LoadStyles(const char* file, const char* indexTitle, const char* skinTitle, const char* nameTitle,
                   const char* createTitle, SHairInfo (&grid)[MAX_PARTY][MAX_SEX][N], const char* assertText) {
  SLoadedTable t;
  if (!t.Load(file, "party")) return 0;
  for (int line = t.titleRow + 1; line < t.table.GetLineCount(); ++line) {
    const int8_t party = t.Byte(line, "party"), sex = t.Byte(line, "sex"), index = t.Byte(line, indexTitle);
    if (party < 0 || party >= MAX_PARTY || sex < 0 || sex >= MAX_SEX || index < 0 || index >= N) {
      // A bad row is bad data: the load fails with the row named, not the program.
      if (ev_base::EvLog* log = PresentLog()) log->Error("%s: %s, line %d\n", file, assertText, line + 1);
      return 0;
    }
    SHairInfo& info = grid[party][sex][index];
    info.strSkin = t.Cell(line, skinTitle);
    info.strName = t.Cell(line, nameTitle);
    info.strSkinCreate = t.Cell(line, createTitle);
  }
  return 1;
}

}  // namespace

int32_t CPresentTables::_LoadResource() {
  if (!_LoadHairTable() || !_LoadHeadTable()) return 0;
  if (!_LoadRideTable()) {
    if (ev_base::EvLog* log = PresentLog())
      log->Error("LOG_PROCESS_ERROR(%s) at line %d in %s\n", "nRetCode", __LINE__, "CPresent::_LoadResource");
    return 0;
  }
  return 1;
}

int32_t CPresentTables::_LoadHairTable() {
  return LoadStyles("creature/new_role_hair.csv", "hair", "hairSkin", "hairName", "hairSkinCreate", m_aHair,
                    "(cParty < MAX_PARTY) && (cSex < MAX_SEX) && (cHair < MAX_HAIR)");
}

int32_t CPresentTables::_LoadHeadTable() {
  return LoadStyles("creature/new_role_head.csv", "head", "headSkin", "headName", "headSkinCreate", m_aHead,
                    "(cParty < MAX_PARTY) && (cSex < MAX_SEX) && (cHead < MAX_HEAD)");
}

int32_t CPresentTables::_LoadRideTable() {
  SLoadedTable t;
  if (!t.Load("creature/ride.csv", "model")) return 0;
  for (int line = t.titleRow + 1; line < t.table.GetLineCount(); ++line) {
    SRideInfo ride;
    ride.strModel = t.Cell(line, "model");
    ride.strPoseWait = t.Cell(line, "ride_pose_wait");
    ride.strPoseWalk = t.Cell(line, "ride_pose_walk");
    ride.strPoseWaiting = t.Cell(line, "ride_pose_waiting");
    ride.fSpeed = static_cast<float>(std::atof(t.Cell(line, "speed")));
    m_mapRide.emplace(ride.strModel, ride);  // the first row of a model stays
  }
  return 1;
}

const SHairInfo* CPresentTables::GetHair(int32_t party, int32_t sex, int32_t hair) const {
  if (party < 0 || party >= MAX_PARTY || sex < 0 || sex >= MAX_SEX || hair < 0 || hair >= MAX_HAIR) return nullptr;
  return &m_aHair[party][sex][hair];
}

bool CPresentTables::SetHairRow(int32_t party, int32_t sex, int32_t hair, const SHairInfo& info) {
  if (party < 0 || party >= MAX_PARTY || sex < 0 || sex >= MAX_SEX || hair < 0 || hair >= MAX_HAIR) return false;
  m_aHair[party][sex][hair] = info;
  return true;
}

const SHeadInfo* CPresentTables::GetHead(int32_t party, int32_t sex, int32_t head) const {
  if (party < 0 || party >= MAX_PARTY || sex < 0 || sex >= MAX_SEX || head < 0 || head >= MAX_HEAD) return nullptr;
  return &m_aHead[party][sex][head];
}

const SRideInfo* CPresentTables::GetRide(const std::string& model) const {
  auto it = m_mapRide.find(model);
  return it == m_mapRide.end() ? nullptr : &it->second;
}

CPresentTables& GetPresentTables() {
  static CPresentTables tables;
  return tables;
}
