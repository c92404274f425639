#include "ui/ui_hint_line.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "shared/misc/gs_localize.h"
#include "ui/evui_desktop.h"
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

std::string HintFormatFloat(const char* format, double value) {
  std::string out;
  if (!format) return out;
  bool filled = false;
  for (const char* p = format; *p && out.size() < HINT_TEXT_LIMIT; ++p) {
    if (p[0] == '%' && p[1] == '%') {
      out += '%';
      ++p;
      continue;
    }
    if (p[0] != '%' || filled) {
      out += *p;
      continue;
    }
    // "%" [ "." digit ] ( "f" | "g" | "e" ): anything longer stays as written.
    const char* q = p + 1;
    int precision = -1;
    if (q[0] == '.' && q[1] >= '0' && q[1] <= '9') {
      precision = q[1] - '0';
      q += 2;
    }
    if (*q != 'f' && *q != 'g' && *q != 'e') {
      out += *p;
      continue;
    }
    char conversion[8];
    if (precision >= 0)
      std::snprintf(conversion, sizeof conversion, "%%.%d%c", precision, *q);
    else
      std::snprintf(conversion, sizeof conversion, "%%%c", *q);
    char number[64];
    std::snprintf(number, sizeof number, conversion, value);
    out += number;
    filled = true;
    p = q;
  }
  if (out.size() > HINT_TEXT_LIMIT) out.resize(HINT_TEXT_LIMIT);
  return out;
}

std::string HintMsTimeText(uint32_t ms, const char* const keys[7]) {
  const int64_t s = ms / 1000, h = s / 3600, min = (s % 3600) / 60, sec = s % 60;
  if (keys[0] && h >= 48) return HintFormat(LanFind(keys[0]), {h / 24});
  if (h >= 1) return sec > 0 ? HintFormat(LanFind(keys[1]), {h, min, sec}) : HintFormat(LanFind(keys[2]), {h, min});
  if (min > 0) return sec > 0 ? HintFormat(LanFind(keys[3]), {min, sec}) : HintFormat(LanFind(keys[4]), {min});
  if (ms % 1000 == 0 || !keys[6]) return HintFormat(LanFind(keys[5]), {s});
  return HintFormatFloat(LanFind(keys[6]), ms / 1000.0);
}

ui::SUiRichTextItem HintText(const std::string& text, uint32_t colour, int32_t size, const char* font) {
  ui::SUiRichTextItem item;
  HintLine_Reset(item);
  item.text = text;
  item.color = colour;
  item.fontSize = size;
  if (font) item.font = font;
  return item;
}

ui::SUiRichTextItem HintImage(const char* name, const ui::SUiRect* source) {
  ui::SUiRichTextItem item;
  HintLine_Reset(item);
  item.kind = ui::SUiRichTextItem::IMAGE;
  ui::IUiImageFactory* images =
      ui::EvUiGetDesktop().GetState() == ui::EvUiDesktop::dsRun ? ui::EvUiGetDesktop().GetImageFactory() : nullptr;
  ui::IUiImage* image = images && name ? images->CreateImage(name) : nullptr;
  if (image) {
    if (source) image->SetSourceRect(*source);
    HintLine_SetImage(item, image);
    image->Release();
  }
  return item;
}

void HintAddLine(ui::EvUiRichText& out, std::initializer_list<ui::SUiRichTextItem> items) {
  ui::SUiRichTextLine line;
  for (const ui::SUiRichTextItem& item : items) line.items.push_back(item);
  out.AddLine(line);
}

void HintSpacer(ui::EvUiRichText& out, int32_t size) { HintAddLine(out, {HintText("", 0xffffffffu, size)}); }

int32_t HintS18() { return atoi(LanFind("font_s_18")); }
int32_t HintS12() { return atoi(LanFind("font_s_12")); }
