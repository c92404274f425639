// Server bulletins: single lines that scroll across the screen from right to
// left, one at a time, each repeated a given number of times, in arrival
// order. The UI root owns the one manager, updates it every frame and draws
// it after the desktop on every screen.
//
// Failure rule: nothing fails here. A repeat count above 5 is taken as 5; a
// count of 0 or below repeats the bulletin until Clear, and those behind it
// wait.
#pragma once

#include <cstdint>
#include <list>
#include <string>

#include "shared/misc/game_object.h"

class CBulletinManager : public CGameObject {
  EV_OBJECT_DECLARE(CBulletinManager)

 public:
  enum { MAX_PASSES = 5, SCROLL_PIXELS_PER_SECOND = 60, FONT_SIZE = 20, PAUSE_MS = 3000 };
  static constexpr float kLineY = 170.0f;
  static constexpr uint32_t kDefaultColour = 0xFFEEF329u;

  struct SBulletin {
    std::string text;
    uint32_t colour = 0;
    int32_t passes = 0;
    int32_t maxPasses = 0;
    float x = 0.0f, y = 0.0f;
    int32_t remainingMs = -1;  // -1 while waiting behind the front
  };

  using CGameObject::Init;
  virtual bool Init() { return true; }
  void AddBulletin(const char* text, int16_t repeatCount, uint32_t colour);
  void Update(uint32_t elapsedMs);
  void Render();
  void Clear() { m_queue.clear(); }

  const std::list<SBulletin>& GetQueue() const { return m_queue; }
  // One pass of a text: (screen width + 2 x text width) x 1000 / 60 + 3000 ms.
  static int32_t PassLengthMs(int32_t screenWidth, int32_t textWidth);

 private:
  void StartPass(SBulletin& bulletin);

  std::list<SBulletin> m_queue;
};

// The UI root's bulletin manager, or null without a root.
CBulletinManager* GetBulletinManager();
