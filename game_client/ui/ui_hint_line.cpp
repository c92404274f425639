#include "ui/ui_hint_line.h"

#include <cstring>

#include "shared/misc/gs_localize.h"
#include "ui/evui_interfaces.h"
#include "ui/evui_richtext.h"

void HintLine_Reset(ui::SUiRichTextItem& item) {
  item.Reset();
  item.kind = ui::SUiRichTextItem::TEXT;
  item.param1 = item.param2 = 0;
  item.shadowColor = 0;
}

void HintLine_SetImage(ui::SUiRichTextItem& item, ui::IUiImage* image) {
  item.SetImage(image);
  if (image) image->m_iTile = 1;
}

std::string HintFormat(const char* format, const std::vector<int64_t>& numbers, const std::vector<std::string>& texts) {
  std::string out;
  if (!format) return out;
  size_t number = 0, text = 0;
  for (const char* p = format; *p && out.size() < HINT_TEXT_LIMIT; ++p) {
    if (p[0] == '%' && p[1] == 'd') {
      if (number < numbers.size()) out += std::to_string(numbers[number]);
      ++number;
      ++p;
    } else if (p[0] == '%' && p[1] == 's') {
      if (text < texts.size()) out += texts[text];
      ++text;
      ++p;
    } else if (p[0] == '%' && p[1] == '%') {
      out += '%';
      ++p;
    } else {
      out += *p;
    }
  }
  if (out.size() > HINT_TEXT_LIMIT) out.resize(HINT_TEXT_LIMIT);
  return out;
}

std::string HintTimeText(uint32_t seconds, const char* const keys[6]) {
  const int64_t h = seconds / 3600, min = (seconds % 3600) / 60, sec = seconds % 60;
  if (h >= 48) return HintFormat(LanFind(keys[0]), {h / 24});
  if (h >= 1) return sec > 0 ? HintFormat(LanFind(keys[1]), {h, min, sec}) : HintFormat(LanFind(keys[2]), {h, min});
  if (min > 0) return sec > 0 ? HintFormat(LanFind(keys[3]), {min, sec}) : HintFormat(LanFind(keys[4]), {min});
  return HintFormat(LanFind(keys[5]), {sec});
}
