#include "ui/ui_bulletin.h"

#include <algorithm>
#include <cstdint>

#include "shared/misc/gs_localize.h"
#include "ui/evui_desktop.h"
#include "ui/evui_interfaces.h"
#include "ui/ui_main.h"

EV_OBJECT_IMPLEMENT(CBulletinManager, CGameObject, 0, nullptr)

namespace {

ui::SUiRect Screen() {
  ui::SUiRect screen{0, 0, -1, -1};
  if (ui::EvUiGetDesktop().GetRenderDevice()) ui::EvUiGetDesktop().GetScreenRect(screen);
  return screen;
}

}  // namespace

CBulletinManager* GetBulletinManager() { return g_pUiMain ? g_pUiMain->GetBulletins() : nullptr; }

int32_t CBulletinManager::PassLengthMs(int32_t screenWidth, int32_t textWidth) {
  // A long text times 1000 passes 32 bits: reckoned in 64, held at the int range.
  const int64_t ms = (static_cast<int64_t>(screenWidth) + 2 * static_cast<int64_t>(textWidth)) * 1000 /
                         SCROLL_PIXELS_PER_SECOND +
                     PAUSE_MS;
  return static_cast<int32_t>(std::max<int64_t>(INT32_MIN, std::min<int64_t>(ms, INT32_MAX)));
}

// A pass is measured when it starts, not every frame.
void CBulletinManager::StartPass(SBulletin& bulletin) {
  const ui::SUiRect screen = Screen();
  int32_t textWidth = 0;
  if (ui::IUiFontManager* fonts = ui::EvUiGetDesktop().GetFontManager())
    textWidth = fonts->GetTextWidth(bulletin.text.c_str(), -1, FONT_SIZE, LanFind("font_title"));
  bulletin.remainingMs = PassLengthMs(screen.right - screen.left + 1, textWidth);
  bulletin.x = static_cast<float>(screen.right);
  bulletin.y = kLineY;
}

void CBulletinManager::AddBulletin(const char* text, int16_t repeatCount, uint32_t colour) {
  SBulletin bulletin;
  bulletin.text = text ? text : "";
  bulletin.maxPasses = repeatCount > MAX_PASSES ? static_cast<int32_t>(MAX_PASSES) : repeatCount;
  bulletin.colour = colour ? colour : kDefaultColour;
  bulletin.passes = 0;
  const bool first = m_queue.empty();
  m_queue.push_back(bulletin);
  if (first) StartPass(m_queue.back());
}

void CBulletinManager::Update(uint32_t elapsedMs) {
  if (m_queue.empty()) return;
  SBulletin& front = m_queue.front();
  if (front.remainingMs >= 0) {
    front.remainingMs -= static_cast<int32_t>(elapsedMs);
    front.x -= static_cast<float>(elapsedMs) * SCROLL_PIXELS_PER_SECOND / 1000.0f;
    return;
  }
  if (front.passes + 1 != front.maxPasses) {
    ++front.passes;
    StartPass(front);
    return;
  }
  m_queue.pop_front();
  if (m_queue.empty()) return;
  m_queue.front().passes = 0;
  StartPass(m_queue.front());
}

void CBulletinManager::Render() {
  if (m_queue.empty() || m_queue.front().remainingMs < 0) return;
  ui::IUiFontManager* fonts = ui::EvUiGetDesktop().GetFontManager();
  if (!fonts) return;
  const SBulletin& front = m_queue.front();
  const int32_t x = static_cast<int32_t>(front.x), y = static_cast<int32_t>(front.y);
  const ui::SUiRect rect{x, y, x + 4000, y + 25};
  fonts->DrawText(front.text.c_str(), rect, &front.colour, false, 0x10000, false, nullptr, FONT_SIZE,
                  LanFind("font_title"));
  fonts->FlushAll();
}
