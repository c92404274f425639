// The texts the client's own layouts show: every "$L:key$" of every layout
// under client/ has a text in the UI language table, and once the desktop
// has read them all (and the world layer has bound its panels) no widget
// shows a bare key or the stock caption of a form's title bar.
#include <filesystem>
#include <map>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "game_client/client_test_support.h"
#include "ui/evui_desktop.h"
#include "ui/evui_language.h"
#include "ui/evui_layer.h"
#include "ui/evui_widget.h"
#include "ui/evui_widgetcontainer.h"
#include "ui/ui_layer_select_character.h"
#include "ui/ui_layer_world.h"
#include "ui/ui_main.h"
#include "ui/widgets/evui_button.h"
#include "ui/widgets/evui_form.h"

namespace ui_layout_texts_test {
namespace {

struct KeyUse {
  std::string file;
  int line;
  std::string key;
};

// Every "$L:key$" of the layouts and the theme, read from the sources.
std::vector<KeyUse> LayoutKeys() {
  std::vector<KeyUse> uses;
  const std::regex marker("\\$L:([A-Za-z0-9_]+)\\$");
  for (const auto& entry : std::filesystem::recursive_directory_iterator(EV_CLIENT_DIR "/packed/ui")) {
    const std::string path = entry.path().string();
    if (!entry.is_regular_file() || path.size() < 7 || path.compare(path.size() - 7, 7, ".xml.u8") != 0) continue;
    std::ifstream in(path);
    std::string line;
    for (int n = 1; std::getline(in, line); ++n)
      for (std::sregex_iterator it(line.begin(), line.end(), marker), end; it != end; ++it)
        uses.push_back({path, n, (*it)[1]});
  }
  return uses;
}

void Walk(ui::EvUiWidget* widget, std::vector<ui::EvUiWidget*>& out) {
  if (!widget) return;
  out.push_back(widget);
  if (ui::EvUiWidgetContainer* kids = widget->GetChildren())
    for (int i = 0; i < kids->GetCount(); ++i) Walk(kids->GetAt(i), out);
}

class UiLayoutTextsTest : public clienttest::ClientTest {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    ASSERT_TRUE(StartBase()) << All();
    started = true;
    // The other screens need the client; the world layer binds its panels.
    for (int i = 1; i < UiMain::LAYER_WORLD; ++i) UiMain::SetLayerMaker(i, nullptr);
  }
  bool StartRoot() {
    if (!StartSampleDesktop()) return false;
    delete g_pUiMain;
    g_pUiMain = new UiMain();
    return g_pUiMain->Init() && GetUiLayerWorld();
  }
  static std::vector<ui::EvUiWidget*> AllWidgets() {
    std::vector<ui::EvUiWidget*> all;
    ui::EvUiDesktop& desktop = ui::EvUiGetDesktop();
    for (int i = 0; i < desktop.GetLayerCount(); ++i) Walk(desktop.GetLayerAt(i), all);
    if (ui::EvUiWidgetContainer* top = desktop.GetWidgets())
      for (int i = 0; i < top->GetCount(); ++i) Walk(top->GetAt(i), all);
    return all;
  }
};

TEST_F(UiLayoutTextsTest, EveryKeyOfTheLayoutsHasATextInTheLanguageTable) {
  ASSERT_TRUE(StartSampleDesktop()) << All();
  const ui::EvUiLanguageTable* table = ui::EvUiGetDesktop().GetLanguageTable();
  ASSERT_NE(table, nullptr);
  const std::vector<KeyUse> uses = LayoutKeys();
  ASSERT_GT(uses.size(), 100u);
  for (const KeyUse& use : uses) {
    EXPECT_TRUE(table->HasText(use.key, "")) << use.file << ":" << use.line << " " << use.key;
    // A text that is only its key again reads as a placeholder too.
    EXPECT_STRNE(table->GetText(use.key.c_str()), use.key.c_str()) << use.file << ":" << use.line;
  }
}

TEST_F(UiLayoutTextsTest, NoWidgetShowsABareKeyOrTheStockTitleBarCaption) {
  ASSERT_TRUE(StartRoot()) << All();
  std::set<std::string> keys;
  for (const KeyUse& use : LayoutKeys()) keys.insert(use.key);
  const std::regex keyLike("[A-Za-z]+_[A-Za-z0-9_]+");
  const std::vector<ui::EvUiWidget*> all = AllWidgets();
  ASSERT_GT(all.size(), 1000u);
  int forms = 0;
  for (ui::EvUiWidget* w : all) {
    const std::string text = w->getText();
    EXPECT_EQ(keys.count(text), 0u) << w->GetFullName() << " shows the key " << text;
    EXPECT_FALSE(std::regex_match(text, keyLike)) << w->GetFullName() << " shows " << text;
    if (w->GetType() != ui::UITYPE_FORM) continue;
    ++forms;
    ui::EvUiButton* bar = static_cast<ui::EvUiForm*>(w)->GetTitleBar();
    if (!bar || !bar->TestFlag(ui::UIFLAG_SHOW, false)) continue;
    EXPECT_NE(bar->getText(), "TitleBar") << w->GetFullName();
  }
  EXPECT_GT(forms, 100);
}

// The server list's status column names the state its row's colour shows:
// green for a server with room, yellow when busy, red when full and grey
// under maintenance (the sample's message table in GBK, as the client reads it).
TEST_F(UiLayoutTextsTest, EachServerStatusReadsAsTheStateItsColourShows) {
  std::map<std::string, std::string> messages;
  std::ifstream in(EV_CLIENT_DIR "/local/chs/language/message.csv");
  for (std::string line; std::getline(in, line);) {
    const size_t comma = line.find(',');
    if (comma != std::string::npos) messages[line.substr(0, comma)] = line.substr(comma + 1);
  }
  const struct {
    uint8_t status;
    uint32_t colour;
    const char* text;
  } cases[] = {
      {0, 0xFF00FF00u, "流畅"}, {1, 0xFFFF0000u, "爆满"}, {2, 0xFFFFFF00u, "繁忙"},
      {3, 0xFF00FF00u, "良好"}, {9, 0xFF8F8F8Fu, "维护"}, {7, 0xFF00FF00u, "良好"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(UiLayerSelectCharacter::StatusColor(c.status), c.colour) << int(c.status);
    const char* key = UiLayerSelectCharacter::StatusKey(c.status);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(messages[key], c.text) << int(c.status) << " " << key;
  }
}

}  // namespace
}  // namespace ui_layout_texts_test
