#include "shared/gs_team/team_build.h"

EV_OBJECT_IMPLEMENT(CGameSystemTeamBuild, CGameSystemImp, 0, nullptr)
