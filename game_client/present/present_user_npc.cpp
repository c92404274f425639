#include "present/present_user_npc.h"

EV_OBJECT_IMPLEMENT(CPresentUser, CPresentCreature, 0, nullptr)
EV_OBJECT_IMPLEMENT(CPresentNpc, CPresentCreature, 0, nullptr)

CPresentUser::CPresentUser() { m_nPresentType = 1; }

CPresentNpc::CPresentNpc() { m_nPresentType = 2; }
