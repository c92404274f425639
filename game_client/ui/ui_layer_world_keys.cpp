// The world layer's keys: escape's chain of things to close, every other key
// through the key bindings, and the event texts the bindings name.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/core/ev_assert.h"
#include "base/core/ev_base.h"
#include "base/core/ev_log.h"
#include "gs_item/gs_item_clt.h"
#include "gs_item/gs_item_compose_ui.h"
#include "gs_item/item_operator_clt.h"
#include "local_user.h"
#include "gs_skill/gs_skill_clt.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_item/item_container.h"
#include "shared/gs_skill/skill_container.h"
#include "ui/evui_widget.h"
#include "ui/ui_common.h"
#include "ui/ui_events.h"
#include "ui/ui_key_setting.h"
#include "ui/ui_layer_world.h"
#include "ui/ui_main.h"

namespace {

// The text's comma-separated fields; empty fields are skipped.
std::vector<std::string> SplitFields(const std::string& text, size_t most) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at <= text.size() && out.size() < most) {
    size_t comma = text.find(',', at);
    if (comma == std::string::npos) comma = text.size();
    if (comma > at) out.push_back(text.substr(at, comma - at));
    at = comma + 1;
  }
  return out;
}

}  // namespace

int32_t UiLayerWorld::OnKeyDown(uint32_t nChar) {
  EV_ASSERT(nChar < 256);
  CGameUser* user = GetUser();
  if (!user) return 1;
  if (nChar != VK_ESCAPE_KEY) {
    g_uiKeySetting.OnKeyDown(nChar);
    return 1;
  }
  // 1.-2. Open boxes first.
  if (g_pUiMain && g_pUiMain->CloseMessageBoxes()) return 1;
  if (g_pUiMain && g_pUiMain->CloseInputBoxes()) return 1;
  // 3. What the player is doing: all three run.
  int32_t handled = 0;
  CSkillContainer* skills = user->GetSkills();
  if (skills && skills->GetSkillInUse() != 0) {
    if (CGsSkillClt* skillSystem = FindGsSkillClt()) skillSystem->GetOperator()->RequestStopSkill();
    handled = 1;
  }
  CGsItemClt* items = GetGsItemClt();
  CItemContainer* bags = user->GetBag();
  if (bags && bags->GetUsingItem()) {
    if (CItemOperator_Clt* op = items ? items->GetItemOperator() : nullptr) op->RequestStopUse();
    handled = 1;
  }
  CUiItemCompose* compose = items ? items->GetUiItemCompose() : nullptr;
  if (compose && compose->m_wComposingRecipe != 0) {
    if (CItemOperator_Clt* op = items->GetItemOperator()) op->RequestStopCompose();
    handled = 1;
  }
  // 4.-5. Any listener may claim the key.
  GetEventBroadcast()->BroadcastEvent1(&g_evESCKeyDown, EvArg('p', static_cast<const void*>(&handled)));
  if (handled) return 1;
  // 6. Every visible registered window hides in one press. The set is
  // copied: a hide handler may register or drop windows.
  const std::set<ui::EvUiWidget*> windows = m_escapeWindows;
  bool hid = false;
  for (ui::EvUiWidget* widget : windows) {
    EV_ASSERT(widget);
    if (!widget->getVisible()) continue;
    widget->Hide();
    hid = true;
  }
  if (hid) return 1;
  // 7. Then the target.
  if (g_pUiMain && g_pUiMain->GetTargetCreature()) {
    GetEventBroadcast()->BroadcastEvent1(&g_evClearTarget, EvArg('i', 1));
    return 1;
  }
  // 8. Escape's own binding.
  g_uiKeySetting.OnKeyDown(nChar);
  return 1;
}

int32_t UiLayerWorld::OnKeyUp(uint32_t nChar) {
  EV_ASSERT(nChar < 256);
  g_uiKeySetting.OnKeyUp(nChar);
  return 1;
}

int32_t UiLayerWorld::ExecuteEvent(int32_t triggerValue, const char* eventText) {
  if (!eventText) return 0;
  // A longer text would be cut and could name another event or argument.
  if (std::strlen(eventText) > EVENT_TEXT_MAX) return 0;
  const std::string text = eventText;
  const size_t open = text.find('(');
  const size_t close = text.find(')');
  // A name, or a name with one balanced argument list.
  if ((open == std::string::npos) != (close == std::string::npos)) return 0;
  if (open != std::string::npos &&
      (close < open || text.find('(', open + 1) != std::string::npos || text.find(')', close + 1) != std::string::npos))
    return 0;
  const std::string name = text.substr(0, open);
  if (name.empty()) return 0;
  EvEvent* ev = EvEvent::Find(name.c_str());
  if (!ev) return 0;
  const int argc = ev->GetArgCount();
  if (argc <= 0 || argc > EvArg::MAX_ARG) {
    if (ev_base::EvLog* log = GameUiLog())
      log->Error("LOG_PROCESS_ERROR(%s) at line %d in %s", "false", 1155, "UiLayerWorld::ExecuteEvent");
    return 0;
  }
  std::vector<std::string> fields;
  if (argc >= 2) {
    const std::string inside = open == std::string::npos ? std::string() : text.substr(open + 1, close - open - 1);
    if (inside.empty()) return 0;
    fields = SplitFields(inside, 7);
    if (static_cast<int>(fields.size()) < argc - 1) return 0;
  }
  const char* format = ev->GetFormat();
  EvArg args[EvArg::MAX_ARG];
  args[0] = EvArg('i', triggerValue);
  for (int k = 1; k < argc; ++k) {
    const std::string& field = fields[static_cast<size_t>(k - 1)];
    const char letter = format[k];
    switch (letter) {
      case 'b': args[k] = EvArg('b', std::atoi(field.c_str()) != 0); break;
      case 'c': args[k] = EvArg('c', static_cast<int32_t>(static_cast<int8_t>(std::atoi(field.c_str())))); break;
      case 'd':
      case 'i': args[k] = EvArg(letter, static_cast<int32_t>(std::atoi(field.c_str()))); break;
      case 'f': args[k] = EvArg('f', static_cast<float>(std::atof(field.c_str()))); break;
      case 'w': args[k] = EvArg('w', static_cast<int32_t>(static_cast<int16_t>(std::atoi(field.c_str())))); break;
      case 's': args[k] = EvArg('s', static_cast<const void*>(field.c_str())); break;
      default:
        if (g_pEvBase && g_pEvBase->GetBaseLog())
          g_pEvBase->GetBaseLog()->Error("EvEvent::Alloc : 事件 '%s' 的参数格式字符串 '%s' 错误。\n", name.c_str(), format);
        return 0;
    }
  }
  GetEventBroadcast()->BroadcastEventArgs(ev, argc, args);
  return 1;
}
