// The present system's three small tables, loaded once at its start: hair
// and head styles by party, sex and index ("creature/new_role_hair.csv",
// "creature/new_role_head.csv") and mount poses and speed by mount model
// ("creature/ride.csv"). The selection and creation screens read the hair
// and head skins; the creature poses read the ride rows.
//
// Failure rule: a file that does not load or has no title row makes its
// loader answer 0; a hair or head row whose party, sex or index is out of
// range fails the load with one ERRO line on "Present" naming the row (the
// table keeps the rows before it).
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "shared/gs_creature/cre_data.h"

// MAX_PARTY and MAX_SEX come with the creature records.
enum { MAX_FACTION = 2, MAX_HAIR = 5, MAX_HEAD = 5 };

struct SHairInfo {
  std::string strSkin;
  std::string strName;
  std::string strSkinCreate;
};
typedef SHairInfo SHeadInfo;

struct SRideInfo {
  std::string strModel;
  std::string strPoseWait;
  std::string strPoseWalk;
  std::string strPoseWaiting;
  float fSpeed = 0.0f;
};

class CPresentTables {
 public:
  int32_t _LoadResource();
  int32_t _LoadHairTable();
  int32_t _LoadHeadTable();
  int32_t _LoadRideTable();
  void _ClearRideTable() { m_mapRide.clear(); }
  // A row put in place of the file's (tests and tools).
  void SetRideRow(const SRideInfo& ride) { m_mapRide[ride.strModel] = ride; }
  // A hair style put in place of the file's; false outside the grid.
  bool SetHairRow(int32_t party, int32_t sex, int32_t hair, const SHairInfo& info);

  // Null outside the grid.
  const SHairInfo* GetHair(int32_t party, int32_t sex, int32_t hair) const;
  const SHeadInfo* GetHead(int32_t party, int32_t sex, int32_t head) const;
  const SRideInfo* GetRide(const std::string& model) const;
  size_t GetRideCount() const { return m_mapRide.size(); }
  const std::map<std::string, SRideInfo>& GetRideRows() const { return m_mapRide; }

 private:
  SHairInfo m_aHair[MAX_PARTY][MAX_SEX][MAX_HAIR];
  SHeadInfo m_aHead[MAX_PARTY][MAX_SEX][MAX_HEAD];
  std::map<std::string, SRideInfo> m_mapRide;
};

// The tables of the present system (its Init loads them).
CPresentTables& GetPresentTables();
