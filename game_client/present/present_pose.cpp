// A present creature's poses (with mounts, flyers, idle variants and the
// remembered pose), the pose notifications it passes on, its weapons, stance,
// dismounting and unequipping.
#include <evplat/win32/kernel.h>

#include <cstring>
#include <ctime>

#include "actor/actor_sys.h"
#include "base/core/ev_random.h"
#include "present/actor_instance.h"
#include "present/present_creature.h"
#include "present/present_internal.h"
#include "shared/gs_creature/cre_tables.h"
#include "shared/gs_creature/game_creature.h"
#include "present/present_tables.h"
#include "present/path_weapon.h"
#include "present/present_action.h"
#include "present/present_soulflash.h"
#include "present/present_weapon.h"
#include "shared/gs_task/traffic_manager.h"

namespace present_detail {

uint32_t PoseLengthMs(const SPose& pose) {
  const double ms = (static_cast<double>(pose.m_last) - pose.m_first) / 30.0 * 1000.0;
  return ms <= 0.0 ? 0 : ms < 4294967296.0 ? static_cast<uint32_t>(ms) : UINT32_MAX;
}

}  // namespace present_detail

namespace {

bool StartsWith(const std::string& text, const std::string& prefix) { return text.compare(0, prefix.size(), prefix) == 0; }

bool CurrentStartsWith(const EV_ActorInstance* instance, const std::string& prefix) {
  const SPose* pose = instance ? instance->GetCurrentPose() : nullptr;
  return pose && StartsWith(pose->m_name, prefix);
}

bool InRideTable(const std::string& pose) {
  for (const auto& entry : GetPresentTables().GetRideRows()) {
    const SRideInfo& row = entry.second;
    if (pose == row.strPoseWait || pose == row.strPoseWaiting || pose == row.strPoseWalk) return true;
  }
  return false;
}

}  // namespace

int32_t CPresentCreature::PlayPose(const char* name, uint8_t loop, float speed, bool remember) {
  static const char* const kOp = "CPresentCreature::PlayPose";
  if (!PRESENT_CHECK(name, "pcszName", kOp) || !PRESENT_CHECK(m_pGraph, "m_pGraph", kOp) ||
      !PRESENT_CHECK(m_pModel, "m_pModel", kOp))
    return 0;
  if (!m_pGameCre) return 1;
  if (m_pGameCre->m_lockedPose != 0) {
    // The forced pose in its looping form, through this model's names.
    const std::string locked = GetCreaturePoseName(this, m_pGameCre->m_lockedPose, true);
    const SPose* current = m_pGraph->GetCurrentPose();
    if (!locked.empty() && (!current || current->m_name != locked))
      m_pGraph->PlayPose(locked.c_str(), true, 1.0f, false, false, false);
    return 1;
  }
  std::string e = name;
  if (e.empty()) return 1;
  if (e == "wait" && m_pGameCre->IsDead()) return 1;
  const bool riding = IsRiding(), inAir = IsInAir();
  CTrafficManager* traffic = inAir ? GetTrafficManager() : nullptr;
  const SAirRider* rider = traffic ? traffic->GetAirRider(m_pGameCre->m_airValue) : nullptr;
  std::string r;
  if (e == "wait") {
    const uint32_t now = static_cast<uint32_t>(std::time(nullptr));
    if (now - m_dwWaitPickTime > 8) {
      m_dwWaitPickTime = now;
      const int k = EvRandRange(m_pModel->waitingPoseCount + 1, 0);
      if (k == 1) e = "waiting";
      if (k == 2) e = "waiting01";
      if (!m_pGraph->FindPose(e.c_str())) e = "wait";
    }
    if (riding) r = e == "wait" ? "ride_wait" : "ride_waiting";
    if (inAir && rider) r = rider->FlyPose;
  } else if (e == "walk") {
    if (riding) r = "ride_walk";
    if (inAir && rider) r = rider->FlyPose;
  } else if (e == "gilde") {
    if (inAir && rider) r = rider->GlidePose;
  } else if (e == "dead" && !m_pGameCre->IsDead()) {
    m_nDeadState = 0;
    return 1;
  }
  if (!r.empty()) {
    const SPose* current = m_pRideGraph->GetCurrentPose();
    if (!current || current->m_name != r) m_pRideGraph->PlayPose(r.c_str(), loop != 0, speed, true, inAir, false);
  } else {
    // Blending follows the name asked for: an idle variant picked for
    // "wait" blends in like "wait" itself.
    const bool blend = strcmp(name, "wait") == 0 || strcmp(name, "walk") == 0;
    GetRealPoseName(e);
    if (e.empty()) return 1;
    if (riding && !InRideTable(e)) return 1;
    if (!m_pGraph->FindPose(e.c_str())) return 0;
    if (CurrentStartsWith(m_pGraph, "die")) return 1;
    const SPose* current = m_pGraph->GetCurrentPose();
    if (!current || current->m_name != e) m_pGraph->PlayPose(e.c_str(), loop != 0, speed, false, blend, false);
  }
  for (CPresentWeapon* weapon : m_apWeapon)
    if (weapon) weapon->OnPlayPose(e.c_str(), loop != 0, speed);
  if (m_pSoulFlash) m_pSoulFlash->OnPlayPose(e.c_str(), loop != 0, speed);
  if (remember) {
    m_strLoopPose = e;
    m_dwLoopPoseTime = 0;
    m_fLoopPoseSpeed = speed;
    m_bLoopPoseLoop = loop;
  }
  return 1;
}

int32_t CPresentCreature::PlayPoseInTime(const char* name, uint32_t time, uint8_t loop, bool remember) {
  static const char* const kOp = "CPresentCreature::PlayPoseInTime";
  if (!PRESENT_CHECK(name, "pcszName", kOp) || !PRESENT_CHECK(m_pGraph, "m_pGraph", kOp) ||
      !PRESENT_CHECK(m_pModel, "m_pModel", kOp))
    return 0;
  if (!m_pGameCre || IsRiding()) return 1;
  std::string e = name;
  if (e.empty()) return 1;
  GetRealPoseName(e);
  if (e.empty()) return 1;
  const SPose* pose = m_pGraph->FindPose(e.c_str());
  if (!pose) {
    PresentLogInfo("The model %u has no pose %s.", static_cast<uint32_t>(m_pModel->id), e.c_str());
    return 0;
  }
  const uint32_t natural = present_detail::PoseLengthMs(*pose);
  const uint32_t used = natural < time ? natural : time;
  const SPose* current = m_pGraph->GetCurrentPose();
  if (!current || current->m_name != e) m_pGraph->PlayPoseInTime(e.c_str(), static_cast<int>(used), loop != 0, false);
  for (CPresentWeapon* weapon : m_apWeapon)
    if (weapon) weapon->OnPlayPoseInTime(e.c_str(), used, loop != 0);
  if (m_pSoulFlash) m_pSoulFlash->OnPlayPoseInTime(e.c_str(), used, loop != 0);
  if (remember) {
    m_strLoopPose = e;
    m_dwLoopPoseTime = used;
    m_bLoopPoseLoop = loop;
  }
  return 1;
}

bool CPresentCreature::IsCurPose(const char* name) {
  if (!PRESENT_CHECK(m_pGraph, "m_pGraph", "CPresentCreature::IsCurPose")) return false;
  const std::string plain = name ? name : "";
  if (IsRiding()) {
    // Only the three mapped names have a ride name; any other name is tested
    // by the plain comparison alone rather than matching every mount pose.
    std::string ride;
    if (plain == "wait") ride = "ride_wait";
    if (plain == "waiting") ride = "ride_waiting";
    if (plain == "walk") ride = "ride_walk";
    if (!m_pRideGraph->GetCurrentPose()) return false;
    if (!ride.empty() && CurrentStartsWith(m_pRideGraph, ride)) return true;
    return CurrentStartsWith(m_pRideGraph, plain);
  }
  if (IsInAir()) return CurrentStartsWith(m_pRideGraph, plain);
  return CurrentStartsWith(m_pGraph, plain);
}

int32_t CPresentCreature::StopPose(const char* name) {
  static const char* const kOp = "CPresentCreature::StopPose";
  if (!PRESENT_CHECK(name, "pcszName", kOp) || !PRESENT_CHECK(m_pGraph, "m_pGraph", kOp)) return 0;
  if (!m_pGameCre || !IsCurPose(name)) return 1;
  if (m_pRideGraph)
    m_pRideGraph->StopPose(true);
  else
    m_pGraph->StopPose(false);
  ClearLoopPose(name);
  for (CPresentWeapon* weapon : m_apWeapon)
    if (weapon) weapon->OnStopPose(name);
  if (m_pSoulFlash) m_pSoulFlash->OnStopPose(name);
  return 1;
}

int32_t CPresentCreature::ClearLoopPose(const char* name) {
  const std::string given = name ? name : "";
  if (!m_strLoopPose.empty() && (given.empty() || StartsWith(m_strLoopPose, given))) m_strLoopPose.clear();
  return 1;
}

// ---- pose notifications -------------------------------------------------------

void CPresentCreature::OnPoseStart(const SPose* pose) {
  for (CPresentWeapon* weapon : m_apWeapon)
    if (weapon) weapon->OnOwnerPoseStart(pose);
  if (m_pSoulFlash) m_pSoulFlash->OnOwnerPoseStart(pose);
  if (m_pAction) m_pAction->OnPoseStart(pose);
}

void CPresentCreature::OnPoseEnd(const SPose* pose) {
  if (pose && StartsWith(pose->m_name, "die")) {
    if (m_pModel && m_pModel->vanishType == 4 && m_nDeadState < 3) {
      m_nDeadState = 2;
    } else {
      m_nDeadState = 3;
      PlayPose("dead", 1, 1.0f, false);
    }
  }
  for (CPresentWeapon* weapon : m_apWeapon)
    if (weapon) weapon->OnOwnerPoseEnd(pose);
  if (m_pSoulFlash) m_pSoulFlash->OnOwnerPoseEnd(pose);
  if (m_pAction) m_pAction->OnPoseEnd(pose);
}

void CPresentCreature::OnPoseChange(const SPose* oldPose, const SPose* newPose) {
  for (CPresentWeapon* weapon : m_apWeapon)
    if (weapon) weapon->OnOwnerPoseChange(oldPose, newPose);
  if (m_pSoulFlash) m_pSoulFlash->OnOwnerPoseChange(oldPose, newPose);
  if (m_pAction) m_pAction->OnPoseChange(oldPose, newPose);
  RemoveEffectsByFlag(EFFECT_POSE);
  m_dwPoseChangeTime = timeGetTime();
  // 0 means "nothing pending": a change at the clock's zero still counts.
  if (!m_dwPoseChangeTime) m_dwPoseChangeTime = 1;
}

// ---- weapons ------------------------------------------------------------------

int32_t CPresentCreature::_DrawOutWeapon(int32_t part, int32_t weaponKind) {
  if (part < weapon_equip_main_hand || part > weapon_equip_part_total) {
    PresentLogError("(eWeaponPart >= weapon_equip_main_hand) && (eWeaponPart <= weapon_equip_part_total)", __LINE__,
                    "CPresentCreature::_DrawOutWeapon");
    return 0;
  }
  for (int hand = 0; hand < 2; ++hand)
    if ((part == weapon_equip_part_total || part == hand) && m_apWeapon[hand]) m_apWeapon[hand]->DrawOut();
  if (m_pGameCre && m_pGameCre->GetData().m_party == 2 && weaponKind == 6 && m_apWeapon[weapon_equip_second_hand])
    m_apWeapon[weapon_equip_second_hand]->Show();
  return 1;
}

int32_t CPresentCreature::_DrawInWeapon(int32_t part) {
  if (part < weapon_equip_main_hand || part > weapon_equip_part_total) {
    PresentLogError("(eWeaponPart >= weapon_equip_main_hand) && (eWeaponPart <= weapon_equip_part_total)", __LINE__,
                    "CPresentCreature::_DrawInWeapon");
    return 0;
  }
  for (int hand = 0; hand < 2; ++hand)
    if ((part == weapon_equip_part_total || part == hand) && m_apWeapon[hand]) m_apWeapon[hand]->DrawIn();
  return 1;
}

int32_t CPresentCreature::ShowWeapons() {
  for (CPresentWeapon* weapon : m_apWeapon)
    if (weapon) weapon->Show();
  return 1;
}

int32_t CPresentCreature::HideWeapons() {
  for (CPresentWeapon* weapon : m_apWeapon)
    if (weapon) weapon->Hide();
  return 1;
}

int32_t CPresentCreature::SetStance(int32_t first, int32_t second, bool playWait) {
  m_bFightStance = first;
  m_bPeaceStance = second;
  if (playWait) PlayPose("wait", 0, 1.0f, false);
  return 1;
}

void CPresentCreature::Dismount() {
  if (!m_pGameCre || !m_pRideGraph) return;
  if (m_pGraph) m_pGraph->Unlink();
  DestroyActorInstance(m_pRideGraph);
  m_strRideModel.clear();
  if (CPresentWeapon* path = GetPathWeapon()) path->Show();
  if (m_pSoulFlash) m_pSoulFlash->Show();
  m_bFightStance = m_bPeaceStance = 0;
  PlayPose("wait", 0, 1.0f, false);
  ShowWeapons();
  if (CMoveToAction* walk = dynamic_cast<CMoveToAction*>(m_pAction))
    walk->_PlayWalkPose();
  else
    PlayPose("wait", 1, 1.0f, true);
  if (m_pGameCre->IsDead() && m_pGraph) {
    std::string pose = "wait";
    GetRealPoseName(pose);
    m_pGraph->PlayPose(pose.c_str(), false, 1.0f, false, false, false);
  }
}

int32_t CPresentCreature::Unequip(int32_t part) {
  static const char* const kOp = "CPresentCreature::Unequip";
  if (!PRESENT_CHECK(m_pGameCre, "m_pGameCre", kOp) || !PRESENT_CHECK(m_pModel, "m_pModel", kOp)) return 0;
  if (!m_pModel->dynamic) return 1;
  if (!(part < equip_Count && part > equip_None)) {
    PresentLogError("(eEquipPart < equip_Count) && (eEquipPart > equip_None)", __LINE__, kOp);
    return 0;
  }
  if (part == 0) {
    DestroyWeapons();
  } else if (part >= 3 && part <= 5) {
    const int slot = part == 3 ? SKIN_BODY : (part == 4 ? SKIN_HAND : SKIN_FOOT);
    const std::string& fallback = part == 3 ? m_pModel->bodySkin : (part == 4 ? m_pModel->handSkin : m_pModel->footSkin);
    if (!m_astrPartSkin[slot].empty()) {
      if (m_pGraph) m_pGraph->RemoveSkin(m_astrPartSkin[slot].c_str());
      m_astrPartSkin[slot].clear();
    }
    if (!fallback.empty() && m_pGraph && m_pGraph->AddSkin(fallback.c_str())) m_astrPartSkin[slot] = fallback;
  }
  return 1;
}
