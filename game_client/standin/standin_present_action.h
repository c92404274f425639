// Stand-ins of the presentation actions and overhead displays until their
// own module replaces them: the weapons held by a present creature, its
// soul-flash companion, its HUD, the present action playing on it, the track
// missile of the soul absorb and the skill records a hit or a buff brings.
// Each call a present creature makes is written to the stand-in call log; a
// weapon loads its model through the actor engine, so a weapon whose model is
// missing fails its Init as the real one does. Objects carry an alive flag
// that the tests clear to see the owner drop them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "present/present_scene_standins.h"

class CPresent;
class CPresentScene;
class CPresentCreature;
class EV_ActorInstance;
struct SPose;
struct SPoseEvent;
namespace ev_base {
class EvCamera;
}
namespace ev_graph {
class EvgDevice;
}

// What every object riding along with a creature's model hears of its poses.
class CPresentPoseFollower {
 public:
  virtual ~CPresentPoseFollower() {}
  virtual void Shutdown(int32_t flag);
  virtual void Tick(uint32_t dt);
  virtual void Render(void* frame, ev_graph::EvgDevice* device, int32_t pass);
  virtual void OnPoseStart(const SPose* pose);
  virtual void OnPoseEnd(const SPose* pose);
  virtual void OnPoseChange(const SPose* oldPose, const SPose* newPose);
  virtual void OnPoseEvent(const SPose* pose, const SPoseEvent* event);
  bool IsAlive() const { return m_bAlive; }
  bool m_bAlive = true;
  std::string m_strTag = "?";
};

class CPresentWeapon : public CPresentPoseFollower {
 public:
  explicit CPresentWeapon(int32_t kind) : m_nKind(kind) {}
  ~CPresentWeapon() override;
  virtual bool Init(CPresent* present, CPresentScene* scene, CPresentCreature* owner, const char* model,
                    const char* link);
  void Shutdown(int32_t flag) override;
  void DrawOut();
  void DrawIn();
  void Show();
  void Hide();
  void OnPlayPose(const char* name, bool loop, float speed);
  void OnPlayPoseInTime(const char* name, uint32_t ms, bool loop);
  void OnStopPose(const char* name);
  CPresentWeapon* SetDrawInLink(const char* link);
  bool IsDrawnOut() const { return m_bDrawnOut; }
  bool IsShown() const { return m_bShown; }
  int32_t GetKind() const { return m_nKind; }
  const std::string& GetModel() const { return m_strModel; }

 protected:
  int32_t m_nKind;
  bool m_bDrawnOut = false;
  bool m_bShown = true;
  std::string m_strModel, m_strLink, m_strDrawInLink;
  EV_ActorInstance* m_pGraph = nullptr;
};

class CNormalWeapon : public CPresentWeapon {
 public:
  CNormalWeapon() : CPresentWeapon(6) {}
};

class CPathWeapon : public CPresentWeapon {
 public:
  CPathWeapon(int32_t pathCount, const std::vector<std::string>& links, const std::string& path)
      : CPresentWeapon(5), m_nPathCount(pathCount), m_links(links), m_strPath(path) {}
  int32_t m_nPathCount;
  std::vector<std::string> m_links;
  std::string m_strPath;
};

class CPresentSoulFlash : public CPresentPoseFollower {
 public:
  CPresentSoulFlash() { m_strTag = "soulflash"; }
  bool Init(CPresent* present, CPresentScene* scene, CPresentCreature* owner, const char* model);
  void Show();
  void Hide();
  void OnPlayPose(const char* name, bool loop, float speed);
  void OnPlayPoseInTime(const char* name, uint32_t ms, bool loop);
  void OnStopPose(const char* name);
};

class CHud {
 public:
  virtual ~CHud() {}
  bool Init(CPresentCreature* owner, int32_t flag);
  void Shutdown(int32_t flag);
  void Tick(uint32_t dt);
  void Show();
  void Hide();
  void Render3D(const ev_base::EvCamera* camera, ev_graph::EvgDevice* device, int32_t pass);
  // Reads the creature's life again; false when m_bFailRefreshBlood is set.
  bool RefreshBlood();
  bool m_bFailRefreshBlood = false;
  // Where the present system last placed it (the body's top).
  float m_afPos[3] = {0.0f, 0.0f, 0.0f};
  bool m_bVisible = true;
  // Told apart in the call log by this number.
  int32_t m_iOwnerId = 0;
};

class CPresentAction : public CPresentPoseFollower {
 public:
  enum { KIND_MOVE_TO = 7 };
  explicit CPresentAction(int32_t kind) : m_nKind(kind) { m_strTag = "action"; }
  int32_t GetType() const { return m_nKind; }
  void Stop(int32_t flag);
  void End();
  // Whether a hit may interrupt it with a hurt pose.
  bool CanInterrupt() const { return m_bInterruptible; }
  // A move action picks its walking pose again.
  void Restart();
  bool m_bInterruptible = true;

 private:
  int32_t m_nKind;
};

class CTrackMissile : public CSceneObject {
 public:
  bool Init(CPresentCreature* from, CPresentCreature* to, const char* effect, float x, float y, float z,
            float a, float b);
  void Shutdown(int32_t flag) override;
};

// The presentation record of a skill hit and the hit itself.
struct SGraphParam {
  std::string m_strHitEffect;
  std::string m_strHitEffectLink;
};
struct SHitInfo {
  uint32_t m_dwTargetId = 0;
  bool m_bHit = true;
  uint8_t m_nSerial = 0;  // the serial of the releasing action
};
// The hurt suppression of a release (0: the target shows its hurt pose).
struct SPresentReleaseParam {
  int32_t m_nNoHurt = 0;
};

// The buff classes are the skill system's (with their visuals and kind).
struct CBuffClass;
// The buffs a creature shows, in its container's order (the skill stand-in
// keeps no classes, so the presentation keeps this list per creature id).
std::vector<const CBuffClass*>& PresentBuffsOf(uint32_t creatureId);
