// The school system's shared half: the settings of "config/school.lua", the
// records that carry a school, the teacher-request board and the school talk
// page, and the hooks the game expressions ask for a user's teacher and
// student counts. The class is abstract: the registry knows it by name but
// refuses to make it; the client lists its own subclass. Its lines go to the
// log category "gs_school".
//
// Failure rule: a school.lua that cannot be run makes Init answer false,
// which stops the start-up. A school or board page that fails to read keeps
// the lines read so far and answers false; a talk page that fails is left
// empty. Main thread only.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <string>

#include "script/ev_script_var.h"
#include "shared/misc/game_system.h"

namespace ev_base {
class EvMemPacket;
class EvLog;
}  // namespace ev_base
class EvLuaBase;
class CGameCreature;

enum {
  SCHOOL_PAGE_LINES = 256,
  SCHOOL_NAME_SIZE = 32,
};

struct SSchoolLine {
  bool Serialize(ev_base::EvMemPacket* packet);
  uint64_t roleId = 0;
  char name[SCHOOL_NAME_SIZE] = {};
  int32_t values[7] = {};
};

struct SSchoolPage {
  bool Serialize(ev_base::EvMemPacket* packet);
  // The number of student lines (the fifth value).
  int32_t GetLineCount() const { return values[4]; }
  uint64_t teacherId = 0;
  char teacherName[SCHOOL_NAME_SIZE] = {};
  int32_t values[5] = {};
  SSchoolLine lines[SCHOOL_PAGE_LINES];
};

struct SReqTeacherPageLine {
  bool Serialize(ev_base::EvMemPacket* packet);
  uint64_t roleId = 0;
  char name[SCHOOL_NAME_SIZE] = {};
  int32_t values[4] = {};
};

struct SReqTeacherPage {
  bool Serialize(ev_base::EvMemPacket* packet);
  int32_t count = 0;
  SReqTeacherPageLine lines[SCHOOL_PAGE_LINES];
};

struct SSchoolTalkPageItem {
  bool Serialize(ev_base::EvMemPacket* packet);
  std::string first;   // the writer's name
  std::string second;  // the message
};

struct SSchoolTalkPage {
  void Clear();
  bool Serialize(ev_base::EvMemPacket* packet);
  int32_t count = 0;
  std::list<SSchoolTalkPageItem> items;
};

class CGSSchool : public CGameSystemImp {
  EV_OBJECT_DECLARE(CGSSchool)

 public:
  CGSSchool();
  ~CGSSchool() override;

  using CGameSystemImp::Init;
  bool Init(ev_base::EvIni* ini) override;
  void Update(int32_t elapsed) override { (void)elapsed; }
  void Exit() override;
  int32_t Query(int32_t a, int32_t b) override { return (void)a, (void)b, -1; }
  // How many teachers and students the user has; the client answers from
  // its copies of the schools.
  virtual int32_t GetUserTeacherCount(CGameCreature* user) { return (void)user, 0; }
  virtual int32_t GetUserStudentCount(CGameCreature* user) { return (void)user, 0; }

  bool _LoadCfg();

  int32_t m_nOpenFlag;
  int32_t m_nMinStudentReqLev;
  int32_t m_nMaxStudentReqLev;
  int32_t m_nMinTeacherLev;
  int32_t m_nMaxUngraduateStudentCnt;
  float m_fTeacherAwardExpRate;
  float m_fTeacherAwardNimbusRate;
  float m_fStudentAwardExpRate;
  float m_fStudentAwardNimbusRate;
  int32_t m_nGraduateLev;
  int32_t m_nAlertReportTimeInterval;
  float m_fSchoolExpPunishRate;
  int32_t m_nUserForbidTimeDuration;
  int32_t m_nMaxSchoolTalkPageItemSize;
  int32_t m_nMaxSchoolTalkPageItemCount;
  int32_t m_nOutLineAwardItemId;
  float m_fOutLineAwardRate;

 protected:
  EvLuaBase* m_pScript;  // owned until Exit
  EvScriptTable m_scriptTable;
};

// The system named "school" of the current manager, or null.
CGSSchool* GetGsSchool();

// The log category "gs_school", made with its banner on first use; null
// without an engine.
ev_base::EvLog* GetSchoolLog();
// "LOG_PROCESS_ERROR(expression) at line N in place." on "gs_school".
void SchoolLogProcessError(const char* expression, int line, const char* place);
