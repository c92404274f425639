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

#include "base/core/ev_object.h"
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

// The overhead display of a present creature: CHudNpc for NPCs, CHudPet for
// a player's pet, CHudUser for players. Each logs its calls under its class
// name ("CHudNpc::Init 0"); the speech bubbles it was given are kept.
class CHud : public ev_base::EvObject {
  EV_OBJECT_DECLARE(CHud)

 public:
  CHud() = default;
  ~CHud() override {}
  virtual bool Init(CPresentCreature* owner, int32_t flag);
  void Shutdown(int32_t flag);
  void Tick(uint32_t dt);
  void Show();
  void Hide();
  void Render3D(const ev_base::EvCamera* camera, ev_graph::EvgDevice* device, int32_t pass);
  // Reads the creature's life again; false when m_bFailRefreshBlood is set.
  bool RefreshBlood();
  // A speech bubble from plain text or from a parsed rich-text line; false
  // when refused (no text, or m_bRefuseSpeak set).
  bool SetSpeakContent(const char* text);
  bool SetSpeakContentLine(const void* line);
  // The timer events of the class table; the start and the end do nothing.
  void OnProcTimerStart(int32_t id, int32_t user);
  void OnProcTimerTick(int32_t id, int32_t user, int32_t elapsed);
  void OnProcTimerEnd(int32_t id, int32_t user);
  virtual const char* Tag() const { return "CHud"; }

  bool m_bFailRefreshBlood = false;
  bool m_bFailInit = false;
  bool m_bRefuseSpeak = false;
  CPresentCreature* m_pOwner = nullptr;
  std::vector<std::string> m_vecSpeak;
  // Where the present system last placed it (the body's top).
  float m_afPos[3] = {0.0f, 0.0f, 0.0f};
  bool m_bVisible = true;
  // Told apart in the call log by this number.
  int32_t m_iOwnerId = 0;
  // A switch for tests: every new HUD fails its Init while it is set.
  static bool s_bFailInit;
};

class CHudNpc : public CHud {
  EV_OBJECT_DECLARE(CHudNpc)

 public:
  const char* Tag() const override { return "CHudNpc"; }
};

class CHudPet : public CHud {
  EV_OBJECT_DECLARE(CHudPet)

 public:
  const char* Tag() const override { return "CHudPet"; }
};

class CHudUser : public CHud {
  EV_OBJECT_DECLARE(CHudUser)

 public:
  const char* Tag() const override { return "CHudUser"; }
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

class CAction;

// The present action family: what a creature's running game action looks
// like on its model. Init ties the action to the present creature and the
// game action (a test's s_bFailInit makes it fail); the present creature then
// ticks it and deletes it once its alive flag clears. Every call is written
// to the stand-in call log under the class name ("CMeleeAction::Stop 0").
class CPresentAction : public CPresentPoseFollower {
 public:
  enum { KIND_LEAD = 5, KIND_MOVE_TO = 7 };
  explicit CPresentAction(int32_t kind);
  ~CPresentAction() override;
  // Non-zero when the action may play on the creature.
  virtual int32_t Init(CPresent* present, CPresentScene* scene, CPresentCreature* creature, CAction* action);
  int32_t GetType() const { return m_nKind; }
  void Tick(uint32_t dt) override;
  // Drops the action where it stands.
  virtual void Stop(int32_t flag);
  // Lets the action finish what it still has to show.
  virtual void End();
  // Whether a hit may interrupt it with a hurt pose.
  bool CanInterrupt() const { return m_bInterruptible; }
  // A move action picks its walking pose again.
  void Restart();
  void OnPoseEnd(const SPose* pose) override;
  // Another pose taking over the one-shot pose ends the action as well.
  void OnPoseChange(const SPose* oldPose, const SPose* newPose) override;
  bool IsEnding() const { return m_bEnding; }
  const std::string& GetPose() const { return m_strPose; }

  bool m_bInterruptible = true;
  static bool s_bFailInit;

 protected:
  // The pose shown from Init on and whether it loops; empty for none.
  virtual std::string StartPose(bool& loop);
  // True while the game action the action shows still runs.
  bool GameActionRuns() const;
  void PlayStartPose();

  CPresent* m_pPresent = nullptr;
  CPresentScene* m_pScene = nullptr;
  CPresentCreature* m_pCreature = nullptr;
  CAction* m_pAction = nullptr;
  uint8_t m_nActionKind = 0;
  uint8_t m_nActionSerial = 0;
  std::string m_strPose;
  bool m_bLoop = false;
  // A one-shot pose that the model could play: the action lasts until it ends.
  bool m_bPosePlaying = false;
  bool m_bEnding = false;

 private:
  int32_t m_nKind;
};

// Walks while its move-to runs.
class CMoveToAction : public CPresentAction {
 public:
  CMoveToAction();

 protected:
  std::string StartPose(bool& loop) override;
};

// The pose the play-pose action names, looping, while the action runs.
class CPlayPoseAction : public CPresentAction {
 public:
  CPlayPoseAction();
  // The looping name of the pose-table row's pose for the creature's body;
  // the standing pose "wait" when the row or its pose is missing.
  static std::string BuildPoseName(CPresentCreature* creature, uint16_t poseId);

 protected:
  std::string StartPose(bool& loop) override;
};

// The attack of a release: one "attack" pose, then the action is over.
class CReleasePresentAction : public CPresentAction {
 public:
  explicit CReleasePresentAction(int32_t kind) : CPresentAction(kind) {}

 protected:
  std::string StartPose(bool& loop) override;
};

class CMeleeAction : public CReleasePresentAction {
 public:
  CMeleeAction();
};

class CRangeAction : public CReleasePresentAction {
 public:
  CRangeAction();
};

// The channelled release; keeps what its hits show on the targets.
class CLeadAction : public CReleasePresentAction {
 public:
  CLeadAction();
  int32_t Init(CPresent* present, CPresentScene* scene, CPresentCreature* creature, CAction* action) override;
  const SPresentReleaseParam* GetReleaseParam() const { return &m_releaseParam; }
  const SGraphParam* GetGraphParam() const { return &m_graphParam; }
  uint8_t GetSerial() const { return m_nSerial; }

  SPresentReleaseParam m_releaseParam;
  SGraphParam m_graphParam;
  uint8_t m_nSerial = 0;
};

// Sits while its sit action runs.
class CSitAction : public CPresentAction {
 public:
  CSitAction();

 protected:
  std::string StartPose(bool& loop) override;
};

// Shows nothing of its own yet; lasts while its game action runs.
class CPrePoseAction : public CPresentAction {
 public:
  CPrePoseAction();
};

class CSoulFlashPracticeAction : public CPresentAction {
 public:
  CSoulFlashPracticeAction();
};

class CSoulFlashBirthAction : public CPresentAction {
 public:
  CSoulFlashBirthAction();
};

class CTrackMissile : public CSceneObject {
 public:
  bool Init(CPresentCreature* from, CPresentCreature* to, const char* effect, float x, float y, float z,
            float a, float b);
  void Shutdown(int32_t flag) override;
};

// The buff classes are the skill system's (with their visuals and kind).
class CBuffClass;
// The buffs a creature shows, in its container's order (the skill stand-in
// keeps no classes, so the presentation keeps this list per creature id).
std::vector<const CBuffClass*>& PresentBuffsOf(uint32_t creatureId);
