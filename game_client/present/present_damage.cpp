// The damage display: the floating texts, critical effect and HUD refresh of
// a skill's damage list, the damage held until its missile or weapon hits,
// and the deaths held until the killer's hit.
#include "present/present_damage.h"

#include <evplat/win32/kernel.h>

#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "audio/ev_sound.h"
#include "base/core/ev_base.h"
#include "local_user.h"
#include "present/present.h"
#include "present/present_creature.h"
#include "present/present_internal.h"
#include "present/present_scene.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_creature/game_user.h"
#include "shared/misc/gs_localize.h"
#include "shared/gs_item/create_string.h"
#include "shared/gs_item/gs_item.h"
#include "shared/gs_item/item_container.h"
#include "shared/gs_skill/gs_skill.h"
#include "shared/gs_skill/gs_skill_release.h"
#include "shared/gs_skill/skill_records.h"
#include "present/present_action.h"
#include "shared/gs_skill/release_param.h"
#include "present/present_number.h"
#include "base/math/evm_vertex.h"
#include "present/present_cache.h"
#include "present/present_event.h"

using namespace present_damage;

namespace {

PresentClockFn g_clock = nullptr;

void PlayCriticalSound(const EvVector3& position) {
  if (ev_audio::EvSound* sound = ev_audio::EvSound::GetInstance()) sound->PlaySound("ActBao.wav", false, 1.0f, position);
}

// An entry's 32-bit flags as they come on the wire: its 16 flag bits, the
// target's life percent, the serial of the releasing action.
uint32_t WireFlags(const SDamageInfo& info) {
  return static_cast<uint32_t>(info.flags) | static_cast<uint32_t>(info.hpPercent) << 16 |
         static_cast<uint32_t>(info.reserved) << 24;
}

// The localised miss, dodge or parry text, empty for a plain hit.
std::string AvoidText(uint32_t flags) {
  if (!IsHit(flags)) return LanFind("float_msg_miss");
  const uint32_t dodge = Dodge(flags), parry = Parry(flags);
  const uint32_t code = dodge ? dodge : parry;
  if (!code) return std::string();
  std::string text = code == DODGE_HALF ? LanFind("float_msg_half") : "";
  return text + LanFind(dodge ? "float_msg_dodge" : "float_msg_parry");
}

}  // namespace

PresentClockFn PresentSetClock(PresentClockFn clock) {
  const PresentClockFn previous = g_clock;
  g_clock = clock;
  return previous;
}

uint32_t PresentNow() { return g_clock ? g_clock() : timeGetTime(); }

namespace present_frame_clock {
int g_depth = 0;
uint32_t g_now = 0;
}  // namespace present_frame_clock

CPresentFrameClock::CPresentFrameClock() {
  if (present_frame_clock::g_depth++ == 0) present_frame_clock::g_now = PresentNow();
}

CPresentFrameClock::~CPresentFrameClock() { --present_frame_clock::g_depth; }

void CPresent::Event_SkillDamageList(int32_t, CGameCreature* launcher, void* damageList) {
  static const char* const kOp = "CPresent::Event_SkillDamageList";
  if (!launcher) return;
  if (!PRESENT_CHECK(damageList, "pvDamageList", kOp)) return;
  const uint32_t launcherId = static_cast<uint32_t>(launcher->GetObjectId());
  CPresentCreature* presentLauncher = FindPresentCreature(launcherId);
  if (!PRESENT_CHECK(presentLauncher, "pPresentLauncher", kOp)) return;
  const std::deque<SDamageInfo>& entries = *static_cast<const std::deque<SDamageInfo>*>(damageList);
  if (!PRESENT_CHECK(!entries.empty(), "!plistDamage->empty()", kOp)) return;
  const uint32_t now = PresentNow();
  const int32_t launcherAction = presentLauncher->GetPresentActionType();
  for (const SDamageInfo& entry : entries) {
    const SDelayedDamage damage = {launcherId, entry.objectId, WireFlags(entry), entry.amount, now};
    if (Kind(damage.dwFlags) != KIND_HIT) {
      _SkillDamageShow(damage);
      continue;
    }
    if (launcherAction != ACT_Lead) {
      m_mapDelayedDamage[damage.dwTargetId].push_back(damage);
      continue;
    }
    // A channelled skill has no missile: its hits land with the list.
    _SkillDamageShow(damage);
    CPresentCreature* current = FindPresentCreature(launcherId);
    CLeadAction* lead = current ? dynamic_cast<CLeadAction*>(current->m_pAction) : nullptr;
    if (!PRESENT_CHECK(lead, "pLead", kOp)) return;
    if (CPresentCreature* target = FindPresentCreature(damage.dwTargetId)) {
      SActionResult hit;
      hit.targetId = static_cast<int32_t>(damage.dwTargetId);
      hit.result = IsHit(damage.dwFlags) ? 1 : 0;
      hit.serial = lead->m_byActionSerial;
      target->OnAction(launcherId, lead->m_pReleaseParam, lead->m_pPresentParam, &hit);
    }
  }
}

int32_t CPresent::_SkillDamageShow(const SDelayedDamage& damage) {
  static const char* const kOp = "CPresent::_SkillDamageShow";
  CGameUser* user = GetUser();
  if (!PRESENT_CHECK(user, "pUser", kOp)) return 0;
  CPresentCreature* target = FindPresentCreature(damage.dwTargetId);
  CPresentCreature* launcher = FindPresentCreature(damage.dwLauncherId);
  if (!target || !launcher) return 0;
  const uint32_t userId = static_cast<uint32_t>(user->GetObjectId());
  const uint32_t petId = static_cast<uint32_t>(user->GetPetId());
  const bool userIsTarget = damage.dwTargetId == userId;
  const bool userIsLauncher = damage.dwLauncherId == userId;
  const bool petIsLauncher = petId != 0 && damage.dwLauncherId == petId;
  const bool petIsTarget = petId != 0 && damage.dwTargetId == petId;
  if (userIsTarget || userIsLauncher || petIsLauncher || petIsTarget) {
    CDynamicNumber* numbers = GetDynamicNumber();
    const uint32_t flags = damage.dwFlags;
    FloatMessage item;
    item.position = target->GetBodyPos(1.0f, false);
    // Miss, dodge or parry.
    item.text = AvoidText(flags);
    item.colour = IsHit(flags) ? COLOR_YELLOW : COLOR_BLUE;
    item.category = userIsTarget ? FIF_DODGE_PARRY_MISS : FIF_TARGET_DAMAGE;
    item.glyphWidth = 9.0f;
    item.glyphHeight = 12.0f;
    if (!item.text.empty()) numbers->AddMessage(item);
    item.Reset();
    // The amount.
    const int32_t value = damage.nValue;
    const uint32_t kind = Kind(flags);
    if (value != 0) {
      if (userIsTarget)
        item.category = FIF_USER;
      else if (petIsLauncher)
        item.category = FIF_TARGET_PET_DAMAGE;
      else
        item.category = kind == 2 ? FIF_TARGET_PERIOD_DAMAGE : FIF_TARGET_DAMAGE;
      if (userIsTarget) item.text = value > 0 ? "-" : "+";
      if (value > 0) {
        if (userIsTarget) {
          item.colour = COLOR_RED;
        } else if (kind == KIND_HIT) {
          item.colour = Highlight(flags) ? COLOR_YELLOW : petIsLauncher ? COLOR_ORANGE : COLOR_WHITE;
        } else if (kind == 2 || kind == 3) {
          item.colour = COLOR_YELLOW;
        } else {
          PresentLogError("false", __LINE__, kOp);
          return 0;
        }
      } else {
        item.colour = COLOR_GREEN;
      }
      // The healing amount as a positive number; the widest negative value
      // has no positive int32, so it is printed through 64 bits.
      const long long shown = value < 0 ? -static_cast<long long>(value) : static_cast<long long>(value);
      char number[32];
      const int written = std::snprintf(number, sizeof(number), "%lld", shown);
      if (written <= 0 || written >= static_cast<int>(sizeof(number))) return 0;
      item.text += number;
      if (IsCritical(flags)) {
        const EvVector3 at = target->m_vPos;
        if (m_pScene) m_pScene->AddEffect("eff_baoji", 0, at, EvVector3(0.0f, 1.0f, 0.0f), false);
        PlayCriticalSound(at);
        item.grow = true;
      }
      numbers->AddMessage(item);
      item.Reset();
    }
    // The hit count, for the player who struck.
    const uint32_t hits = HitCount(flags);
    if (hits && userIsLauncher) {
      char number[32];
      const int written = std::snprintf(number, sizeof(number), "%u", hits);
      if (written <= 0 || written >= static_cast<int>(sizeof(number))) return 0;
      item.text = std::string(number) + LanFind("float_msg_hits");
      item.category = FIF_HIT_POINT;
      item.colour = COLOR_YELLOW;
      item.position = launcher->GetBodyPos(1.0f, false);
      item.glyphWidth = 9.0f;
      item.glyphHeight = 12.0f;
      item.grow = false;
      numbers->AddMessage(item);
    }
  }
  present_detail::Broadcast1(&g_evPresentBloodRefresh, EvArg('d', damage.dwTargetId));
  return 1;
}

int32_t CPresent::OnAction(uint32_t launcherId, const SReleaseParam* releaseParam, const SSkillPresentParam* graphParam,
                           SActionResult* hitInfo) {
  static const char* const kOp = "CPresent::OnAction";
  if (!PRESENT_CHECK(launcherId, "dwLauncherId", kOp) || !PRESENT_CHECK(releaseParam, "pReleaseParam", kOp) ||
      !PRESENT_CHECK(graphParam, "pPresentParam", kOp) || !PRESENT_CHECK(hitInfo, "pHitInfo", kOp))
    return 0;
  const uint32_t targetId = static_cast<uint32_t>(hitInfo->targetId);
  CPresentCreature* target = FindPresentCreature(targetId);
  if (!target) return 0;
  if (!target->m_bActive) return 1;
  // The damage this very hit brought: same launcher, same action serial.
  std::vector<SDelayedDamage> landed;
  auto held = m_mapDelayedDamage.find(targetId);
  if (held != m_mapDelayedDamage.end()) {
    std::list<SDelayedDamage>& list = held->second;
    for (auto it = list.begin(); it != list.end();) {
      if (it->dwLauncherId == launcherId && Serial(it->dwFlags) == hitInfo->serial) {
        landed.push_back(*it);
        it = list.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (const SDelayedDamage& damage : landed) {
    hitInfo->result = IsHit(damage.dwFlags) ? 1 : 0;
    _SkillDamageShow(damage);
  }
  if (CPresentCreature* hitTarget = FindPresentCreature(targetId))
    hitTarget->OnAction(launcherId, releaseParam, graphParam, hitInfo);
  auto death = m_mapDelayedDie.find(targetId);
  if (death != m_mapDelayedDie.end()) {
    m_mapDelayedDie.erase(death);
    if (CPresentCreature* victim = FindPresentCreature(targetId)) victim->OnDie();
  }
  return 1;
}

int32_t CPresent::_TickDelayed() {
  const uint32_t now = PresentNow();
  std::vector<SDelayedDamage> due;
  for (auto it = m_mapDelayedDamage.begin(); it != m_mapDelayedDamage.end();) {
    if (!FindPresentCreature(it->first)) {
      it = m_mapDelayedDamage.erase(it);
      continue;
    }
    std::list<SDelayedDamage>& list = it->second;
    for (auto d = list.begin(); d != list.end();) {
      if (IsDue(d->dwTime, now, HOLD_DAMAGE_MS)) {
        due.push_back(*d);
        d = list.erase(d);
      } else {
        ++d;
      }
    }
    ++it;
  }
  for (const SDelayedDamage& damage : due) _SkillDamageShow(damage);
  std::vector<uint32_t> deaths;
  for (auto it = m_mapDelayedDie.begin(); it != m_mapDelayedDie.end();) {
    if (IsDue(it->second.dwTime, now, HOLD_DEATH_MS)) {
      deaths.push_back(it->first);
      it = m_mapDelayedDie.erase(it);
    } else {
      ++it;
    }
  }
  for (uint32_t victimId : deaths)
    if (CPresentCreature* victim = FindPresentCreature(victimId)) victim->OnDie();
  return 1;
}
