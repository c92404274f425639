// A player's figure drawn inside a model view widget of a window: the actor
// built from the player's appearance row, dressed in the worn items (body
// skins, helmet and shoulder effects, weapons, optionally the soul flash),
// its own camera, a turn angle and a list of attached effects by file name.
// The character page, the inspection window and the point shop's try-on
// each own one; the window names itself for the log lines.
//
// Failure rule: a part that cannot be built is left out of the figure (a
// missing skin, an unresolved descriptor, a weapon whose model does not
// load); failures of the effect list are written to the "Present" log as
// "LOG_PROCESS_ERROR(<expression>) at line <n> in <owner>::<method>", and a
// missing effect file at information level. Nothing is shown to the player.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "base/math/evm_vertex.h"
#include "present/actor_instance.h"
#include "ui/evui_types.h"

class EV_ActorInstance;
class CGameCreature;
class CItemInstance;
class CPresentUser;
class CPresentWeapon;
class CPresentSoulFlash;
struct SModel;
namespace ev_base {
class EvCamera;
}
namespace ev_graph {
class EvgDevice;
}

// An attached effect is the record the selection screen's roles keep too
// (SEffectData: id, instance, the caller's value, the loop byte, the tag).

class CRoleView {
 public:
  // owner: the window's class name for the log lines; eye: the camera's
  // distance in front of the figure; scale: the figure's own scale (0 keeps
  // the actor's); soulFlash: whether the figure carries the soul flash.
  CRoleView(const char* owner, float eye, float scale, bool soulFlash);
  ~CRoleView();
  CRoleView(const CRoleView&) = delete;
  CRoleView& operator=(const CRoleView&) = delete;

  // Shuts the weapons and the soul flash down and destroys the figure and
  // the models beside it; the effect list stays.
  void DropFigure();
  // The camera for a widget of that rectangle.
  void SetCamera(const ui::SUiRect& rect);
  // Builds the figure of the creature and, with dress, dresses it in its
  // equipment; false when a step fails (the figure may stay without skins).
  bool Build(CGameCreature* creature, bool dress = true);
  // Dresses the figure in the creature's worn items.
  bool Dress(CGameCreature* creature, const SModel* row);
  // The weapon objects of the item (none for no item), on the figure.
  void DressWeapon(CItemInstance* weapon, const SModel* row);
  // Points the presentation creature the weapons hang on at the figure.
  void PointPresentOwner(CGameCreature* creature, const SModel* row);
  CPresentUser* PresentOwner() const { return m_pPresentOwner; }
  // A new instance of the actor file made ready for drawing at the figure's
  // place with scale 1; null when it does not load.
  EV_ActorInstance* MakeModel(const char* file);
  // Makes a new instance ready for drawing at the figure's place with scale
  // 1 and its related act files loaded; false (the instance kept by the
  // caller) when a step fails.
  bool PrepareModel(EV_ActorInstance* instance);
  // Shuts down and deletes both weapon objects.
  void DropWeapons() {
    DropWeapon(0);
    DropWeapon(1);
  }
  // The figure from the row's actor, undressed; false when it does not load.
  bool CreateFigure(const SModel* row);
  // The appearance's hair and head and the row's default body, hand and
  // foot skins, with no helmet or shoulder effect.
  void DressDefault(CGameCreature* creature);
  // Effects: the id, 0 on failure.
  int32_t AddEffect(const char* name, int32_t loop, const char* link, int32_t param, bool replace, const char* tag);
  int32_t AddEquipEffect(CGameCreature* wearer, int32_t party, int32_t sex, const char* descriptor, const char* tag,
                         const SModel* row);
  SEffectData GetEffect(const char* name, int32_t id);
  int32_t RemoveEffect(const char* name, int32_t id);
  int32_t RemoveEffectByTag(const char* tag);
  void RemoveAllEffects();
  void RenderEffects(ev_graph::EvgDevice* device, int32_t pass);
  // Draws the figure into the rectangle (clipped to the screen) with its
  // camera; every device state it changes is put back.
  void Draw(ev_graph::EvgDevice* device, const ui::SUiRect& rect, const ui::SUiRect& screen);
  // Turns the figure while one of the buttons is held; nothing without one.
  void Turn(uint32_t elapsedMs, bool left, bool right);

  EV_ActorInstance* m_pRole = nullptr;
  // Models shown beside the figure (the point shop's creature and mount).
  EV_ActorInstance* m_pCreature = nullptr;
  EV_ActorInstance* m_pRide = nullptr;
  CPresentWeapon* m_apWeapon[2] = {nullptr, nullptr};
  CPresentSoulFlash* m_pSoulFlash = nullptr;
  ev_base::EvCamera* m_pCamera = nullptr;
  EvVector3 m_vPos;
  float m_fYaw = 0.0f;
  int32_t m_nEffectSeq = 0;
  std::multimap<std::string, SEffectData> m_mapEffect;

 private:
  std::string Op(const char* method) const { return m_owner + "::" + method; }
  // What GetEffect answers when nothing matches.
  static SEffectData Empty();
  void DropWeapon(int hand);
  void DropSoulFlash();
  std::string m_owner;
  float m_fEye;
  float m_fScale;
  bool m_bSoulFlash;
  // The presentation creature the weapons and soul flash hang on: the
  // figure's own, made on first use and deleted with the figure's view, so
  // that no scene object outlives the windows.
  CPresentUser* m_pPresentOwner = nullptr;
};
