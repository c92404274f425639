// The player's frame and the target frame over the sample layout and the
// sample creature tables, drawn by the client's UI engine on the Direct3D 8
// device's gl back end and read back as a player sees them: each bar's fill
// is its own picture in a colour its white numbers stand out on, each
// portrait is the face its model row names, and the level stands whole
// inside its label.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "base/core/ev_event.h"
#include "client_events.h"
#include "client_test_support.h"
#include "dx8_test_support.h"
#include "game_client/gl/world_gl_support.h"
#include "graph/evg_graph.h"
#include "gs_loginsession/game_stage_game.h"
#include "shared/gs_creature/cre_events.h"
#include "shared/gs_creature/cre_tables.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "shared/misc/gs_localize.h"
#include "ui/evui_desktop.h"
#include "ui/evui_interfaces.h"
#include "ui/evui_widget.h"
#include "ui/evui_widgetfactory.h"
#include "ui/ui_character.h"
#include "ui/ui_layer_world.h"
#include "ui/ui_main.h"
#include "ui/widgets/evui_progressbar.h"

// A monster of the sample world for the target frame: hostile, with its row.
class CFramesGlNpc : public CGameCreature {
  EV_OBJECT_DECLARE(CFramesGlNpc)

 public:
  enum { CLASS_ID = 1982 };
  bool IsNpc() const override { return true; }
  SNpc* GetNpcRes() override { return &m_row; }
  int32_t GetRelation(int32_t) override { return 1; }
  bool IsAttackable() override { return true; }
  bool IsUserPet() const override { return m_pet; }
  SNpc m_row;
  bool m_pet = false;
};
EV_OBJECT_IMPLEMENT(CFramesGlNpc, CGameCreature, CFramesGlNpc::CLASS_ID, nullptr)

namespace ui_character_frames_gl_test {

namespace {

using worldgl::EngineIni;
using worldgl::Near;
using worldgl::SamplePicturePixel;

const DWORD kClear = 0xFF104070u;

// One column of a sample table by the row's first cell.
std::string SampleCell(const std::string& table, const std::string& id, const std::string& column) {
  std::ifstream in(std::string(EV_CLIENT_DIR) + "/" + table);
  auto split = [](const std::string& line) {
    std::vector<std::string> cells;
    std::stringstream s(line);
    for (std::string cell; std::getline(s, cell, ',');) cells.push_back(cell);
    return cells;
  };
  std::string line;
  if (!std::getline(in, line)) return "";
  const std::vector<std::string> head = split(line);
  size_t at = head.size();
  for (size_t i = 0; i < head.size(); ++i)
    if (head[i] == column) at = i;
  while (std::getline(in, line)) {
    const std::vector<std::string> cells = split(line);
    if (!cells.empty() && cells[0] == id) return at < cells.size() ? cells[at] : "";
  }
  return "";
}

int Channel(DWORD c, int shift) { return int((c >> shift) & 0xFF); }
// Perceived brightness, 0..255.
int Luma(DWORD c) { return (Channel(c, 16) * 299 + Channel(c, 8) * 587 + Channel(c, 0) * 114) / 1000; }

class GlFramesClient : public worldgl::WorldLayerClient {
 protected:
  void Prepare() override {
    clienttest::Put("local/local_and_language.ini", "[path]\npath = \"chs\"\n");
    clienttest::PutSampleCreatureTables();
  }
  bool BeforeLayer() override {
    // Without the client no language is chosen: the tables are looked for
    // where the localisation's defaults lead.
    for (const auto& entry : std::filesystem::directory_iterator("local/common/creature")) {
      const std::string name = "creature/" + entry.path().filename().string();
      clienttest::Put(GetLocalizeCommonFile(name.c_str()), clienttest::Read(entry.path().string()));
    }
    for (const char* name : {"creature/exp.csv", "ip_special.csv"})
      clienttest::Put(GetLanguageDir() + name, clienttest::Read(std::string("local/chs/") + name));
    return CreTables_Load();
  }
  bool Started() override {
    if (!GetGameWorld()) SetGameWorld(new CGameWorld());
    return true;
  }
  void Ending() override {
    SetUser(nullptr);
    if (CGameWorld* world = GetGameWorld()) {
      for (CGameCreature* c = world->GetFirstCreature(); c; c = world->GetFirstCreature())
        world->DestroyObject(c, true);
      world->CompletePendingDestructions();
    }
    CreTables_Unload();
  }
};

class FramesGlTest : public worldgl::DesktopGlTest<GlFramesClient> {
 protected:
  FramesGlTest() : DesktopGlTest(kClear) {}
  void SetUp() override {
    DesktopGlTest::SetUp();
    if (HasFatalFailure()) return;
    m_frames = &GetUiLayerWorld()->GetCharacterFrames();
    // The sample's role: the first actor row of party 0.
    m_user = GetGameWorld()->CreateUser();
    ASSERT_NE(m_user, nullptr);
    SCreData& d = m_user->GetData();
    d.m_name = "Hero";
    d.m_party = 0;
    d.m_level = 10;
    d.m_maxHp = {10000, 0, 100};
    d.m_hp = 6000;
    d.m_energy = 60;
    ASSERT_TRUE(m_user->SetModel(std::atoi(SampleCell("local/common/creature/actors.csv", "1", "ModelID").c_str())));
    SetUser(m_user);
    GetEventBroadcast()->BroadcastEvent2(&g_evCreEnterScene, EvArg('p', m_user), EvArg('p', nullptr));
  }
  // The Grey Wolf of the sample world, selected and confirmed by the server.
  CFramesGlNpc* SelectWolf() {
    auto* wolf = static_cast<CFramesGlNpc*>(GetGameWorld()->CreateObject(CFramesGlNpc::CLASS_ID, 0, 0, 0));
    EXPECT_NE(wolf, nullptr);
    if (!wolf) return nullptr;
    wolf->GetData().m_name = "Wolf";
    wolf->GetData().m_level = 12;
    wolf->GetData().m_party = 6;
    wolf->GetData().m_maxHp = {600, 0, 100};
    wolf->GetData().m_hp = 420;
    wolf->GetData().m_mp = 35;
    wolf->GetData().m_maxMp = {100, 0, 100};
    EXPECT_TRUE(wolf->SetModel(std::atoi(SampleCell("local/common/npc/npc.csv", "201", "ModelID").c_str())));
    m_user->m_shownTargetId = static_cast<int32_t>(wolf->GetObjectId());
    m_user->NotifyRareShowAttribChanged(RARE_TITLE);
    return wolf;
  }
  // The desktop, then what the caller draws over it.
  std::vector<DWORD> Draw(const std::function<void()>& more = nullptr) {
    EXPECT_TRUE(m_device->Clear(false, true, true, kClear, 1.0f, 0));
    EXPECT_TRUE(m_device->BeginScene());
    ui::EvUiGetDesktop().Draw();
    if (more) {
      ui::IUiRenderDevice* ui = ui::EvUiGetDesktop().GetRenderDevice();
      ui->BeginRender();
      more();
      if (ui::IUiFontManager* fonts = ui::EvUiGetDesktop().GetFontManager()) fonts->FlushAll();
      ui->EndRender();
    }
    m_device->EndScene();
    UINT width = 0, height = 0;
    std::vector<DWORD> frame = BackBuffer(&width, &height);
    EXPECT_EQ(width, 1024u);
    return frame;
  }
  static DWORD At(const std::vector<DWORD>& frame, int x, int y) { return frame[size_t(y) * 1024 + size_t(x)]; }
  // How many pixels of the rectangle lie within a few steps of the colour.
  static int Count(const std::vector<DWORD>& frame, const ui::SUiRect& r, DWORD colour, int tolerance = 40) {
    int n = 0;
    for (int y = r.top; y <= r.bottom; ++y)
      for (int x = r.left; x <= r.right; ++x)
        if (Near(At(frame, x, y), colour, tolerance)) ++n;
    return n;
  }
  // A frame's text label drawn in place and, with the same text, font and
  // alignment, in a label of its own with room to spare on the frame's
  // ground in an empty corner: the pixels of its colour in each, equal when
  // nothing cuts the text.
  struct SInFrameAndAlone {
    int inFrame = 0, alone = 0;
  };
  SInFrameAndAlone CountInFrameAndAlone(ui::EvUiWidgetFactory* factory, const CUiCharacter::SCharFrame& f,
                                        ui::EvUiWidget* label, int left) {
    SInFrameAndAlone counts;
    const ui::SUiRect r = label->GetRect();
    const DWORD text = label->GetTextColor() | 0xFF000000u;
    ui::EvUiWidget* whole = factory->CreateWidget(ui::UITYPE_LABEL, "");
    EXPECT_NE(whole, nullptr);
    if (!whole) return counts;
    EXPECT_TRUE(whole->CopyFrom(label));
    whole->SetBackgroundColorValue(f.frame->GetBackgroundColor());
    const ui::SUiRect room(left, 560, left + (r.right - r.left), 560 + (r.bottom - r.top) + 40);
    whole->SetRect(room, true, false, false);
    whole->Show();
    const std::vector<DWORD> frame = Draw([&] { whole->Draw(1.0f, nullptr, false); });
    whole->Release();
    counts.inFrame = Count(frame, r, text, 60);
    counts.alone = Count(frame, room, text, 60);
    return counts;
  }
  // A bar as the player reads it: its filled part in the fill picture's
  // colour (checked left of the centred text), its numbers drawn on the fill
  // in a colour far from it.
  void ExpectReadableBar(const std::vector<DWORD>& frame, ui::EvUiProgressBar* bar, bool numbers) {
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(bar->getVisible());
    ui::IUiImage* fill = bar->GetProgressImage();
    ASSERT_NE(fill, nullptr);
    const DWORD want = SamplePicturePixel(fill->m_strFileName, 0.5, 0.5);
    const ui::SUiRect r = bar->GetRect();
    const int mid = (r.top + r.bottom) / 2;
    EXPECT_TRUE(Near(At(frame, r.left + 3, mid), want, 8)) << fill->m_strFileName;
    const DWORD text = bar->GetTextColor() | 0xFF000000u;
    EXPECT_GE(std::abs(Luma(want) - Luma(text)), 96) << "the numbers are lost on the fill";
    if (!numbers) return;
    const int filled = r.left + int((r.right - r.left + 1) * bar->GetValue()) - 1;
    const ui::SUiRect onFill(r.left, r.top, filled, r.bottom);
    EXPECT_GT(Count(frame, onFill, text), 6) << "no numbers on the fill";
  }

  CUiCharacter* m_frames = nullptr;
  CGameUser* m_user = nullptr;
};

TEST_F(FramesGlTest, ThePlayersBarsAreFilledInColoursTheirNumbersStandOutOn) {
  const CUiCharacter::SCharFrame& f = m_frames->GetFrame(CUiCharacter::KIND_USER);
  ASSERT_TRUE(f.frame && f.frame->getVisible()) << m_client.Log();
  EXPECT_EQ(f.hpBar->getText(), "6000/10000");
  const std::vector<DWORD> frame = Draw();
  {
    SCOPED_TRACE("life");
    ExpectReadableBar(frame, f.hpBar, true);
  }
  {
    SCOPED_TRACE("class gauge");
    ExpectReadableBar(frame, f.gaugeBar, true);
  }
}

TEST_F(FramesGlTest, TheTargetsBarsShowTheirFillsInTheirOwnColours) {
  ASSERT_NE(SelectWolf(), nullptr);
  const CUiCharacter::SCharFrame& t = m_frames->GetFrame(CUiCharacter::KIND_TARGET);
  ASSERT_TRUE(t.frame && t.frame->getVisible()) << m_client.Log();
  const std::vector<DWORD> frame = Draw();
  {
    SCOPED_TRACE("life");
    ExpectReadableBar(frame, t.hpBar, false);
  }
  {
    SCOPED_TRACE("mana");
    ExpectReadableBar(frame, t.mpBar, false);
  }
  // Life and mana are told apart by their colours.
  const DWORD hp = SamplePicturePixel(t.hpBar->GetProgressImage()->m_strFileName, 0.5, 0.5);
  const DWORD mp = SamplePicturePixel(t.mpBar->GetProgressImage()->m_strFileName, 0.5, 0.5);
  EXPECT_FALSE(Near(hp, mp, 60));
}

TEST_F(FramesGlTest, EachPortraitIsTheFaceItsModelRowNames) {
  ASSERT_NE(SelectWolf(), nullptr);
  const std::vector<DWORD> frame = Draw();
  for (int kind : {int(CUiCharacter::KIND_USER), int(CUiCharacter::KIND_TARGET)}) {
    SCOPED_TRACE(kind);
    const CUiCharacter::SCharFrame& f = m_frames->GetFrame(kind);
    ASSERT_NE(f.head, nullptr);
    const CGameCreature* shown = kind == CUiCharacter::KIND_USER ? static_cast<CGameCreature*>(m_user)
                                                                 : m_frames->GetTargetCreature();
    ASSERT_NE(shown, nullptr);
    ASSERT_NE(shown->GetModel(), nullptr);
    const std::string face = shown->GetModel()->headIcon;
    ASSERT_FALSE(face.empty()) << "model " << shown->GetModel()->id << " names no face";
    ASSERT_NE(f.head->GetBackgroundImage(), nullptr) << face;
    const ui::SUiRect r = f.head->GetRect();
    // The picture's middle and a point a quarter down fill the button.
    for (double fy : {0.5, 0.3}) {
      const DWORD want = SamplePicturePixel(f.head->GetBackgroundImage()->m_strFileName, 0.5, fy);
      const int y = r.top + int((r.bottom - r.top) * fy + 0.5);
      EXPECT_TRUE(Near(At(frame, (r.left + r.right) / 2, y), want, 12)) << face << " at " << fy;
    }
    // Not the button's own dark ground.
    EXPECT_FALSE(Near(At(frame, (r.left + r.right) / 2, (r.top + r.bottom) / 2), f.head->GetBackgroundColor(), 12));
  }
}

TEST_F(FramesGlTest, TheLevelStandsWholeInsideItsLabel) {
  ASSERT_NE(SelectWolf(), nullptr);
  ui::EvUiWidgetFactory* factory = ui::EvUiGetDesktop().GetWidgetFactory();
  ASSERT_NE(factory, nullptr);
  for (int kind : {int(CUiCharacter::KIND_USER), int(CUiCharacter::KIND_TARGET)}) {
    SCOPED_TRACE(kind);
    const CUiCharacter::SCharFrame& f = m_frames->GetFrame(kind);
    ASSERT_NE(f.level, nullptr);
    ASSERT_FALSE(f.level->getText().empty());
    const SInFrameAndAlone counts = CountInFrameAndAlone(factory, f, f.level, 600);
    ASSERT_GT(counts.alone, 10) << "no digits drawn";
    EXPECT_EQ(counts.inFrame, counts.alone) << "the frame cuts the level \"" << f.level->getText() << "\"";
  }
}

// Each frame's name, the target of target's too, in the font its label
// names at the font's own size: the label holds the font's whole line, so
// the name is drawn as the same label with room to spare draws it, no
// stroke cut off.
TEST_F(FramesGlTest, EveryNameStandsWholeInsideItsLabel) {
  // "环回剑客" and "灰狼" in GBK: the sample role's and the wolf's names.
  m_user->GetData().m_name = "\xBB\xB7\xBB\xD8\xBD\xA3\xBF\xCD";
  GetEventBroadcast()->BroadcastEvent2(&g_evCreEnterScene, EvArg('p', m_user), EvArg('p', nullptr));
  CFramesGlNpc* wolf = SelectWolf();
  ASSERT_NE(wolf, nullptr);
  wolf->GetData().m_name = "\xBB\xD2\xC0\xC7";
  // The wolf has the player as its own target.
  wolf->m_shownTargetId = static_cast<int32_t>(m_user->GetObjectId());
  m_user->NotifyRareShowAttribChanged(RARE_TITLE);
  ui::EvUiWidgetFactory* factory = ui::EvUiGetDesktop().GetWidgetFactory();
  ASSERT_NE(factory, nullptr);
  for (int kind : {int(CUiCharacter::KIND_USER), int(CUiCharacter::KIND_TARGET), int(CUiCharacter::KIND_TSTARGET)}) {
    SCOPED_TRACE(kind);
    const CUiCharacter::SCharFrame& f = m_frames->GetFrame(kind);
    ASSERT_TRUE(f.frame && f.frame->getVisible()) << m_client.Log();
    ASSERT_NE(f.name, nullptr);
    ASSERT_GE(f.name->getText().size(), 4u);
    EXPECT_GE(static_cast<uint8_t>(f.name->getText()[0]), 0x81) << "a name in Chinese";
    const SInFrameAndAlone counts = CountInFrameAndAlone(factory, f, f.name, 500);
    ASSERT_GT(counts.alone, 30) << "no name drawn";
    EXPECT_EQ(counts.inFrame, counts.alone) << "the frame's label cuts the name";
  }
}

// The experience figure over the action bar, in the font its label names:
// the label holds the font's whole line, so every row of the figure's
// digits is drawn, none cut off at the label's foot.
TEST_F(FramesGlTest, TheExperienceFigureStandsWholeInsideItsLabel) {
  const CUiCharacter::SCharFrame& f = m_frames->GetFrame(CUiCharacter::KIND_USER);
  ASSERT_NE(f.expText, nullptr);
  ASSERT_TRUE(f.expText->getVisible());
  ASSERT_NE(f.expText->getText().find('%'), std::string::npos) << f.expText->getText();
  ui::EvUiWidgetFactory* factory = ui::EvUiGetDesktop().GetWidgetFactory();
  ASSERT_NE(factory, nullptr);
  const SInFrameAndAlone counts = CountInFrameAndAlone(factory, f, f.expText, 600);
  ASSERT_GT(counts.alone, 20) << "no figure drawn";
  EXPECT_EQ(counts.inFrame, counts.alone) << "the label cuts \"" << f.expText->getText() << "\"";
}

// The pet frame's name, in Chinese, stands whole inside its label as the
// other frames' names do, and the label stays clear of the pet's bars.
TEST_F(FramesGlTest, ThePetsNameStandsWholeInsideItsLabel) {
  auto* pet = static_cast<CFramesGlNpc*>(GetGameWorld()->CreateObject(CFramesGlNpc::CLASS_ID, 0, 0, 0));
  ASSERT_NE(pet, nullptr);
  // "小灰" in GBK.
  pet->GetData().m_name = "\xD0\xA1\xBB\xD2";
  pet->GetData().m_level = 8;
  pet->GetData().m_maxHp = {300, 0, 100};
  pet->GetData().m_hp = 200;
  pet->m_pet = true;
  m_user->SetPetId(static_cast<int32_t>(pet->GetObjectId()));
  GetEventBroadcast()->BroadcastEvent1(&g_evCombatPetReleased, EvArg('p', static_cast<const void*>(pet)));
  const CUiCharacter::SCharFrame& f = m_frames->GetFrame(CUiCharacter::KIND_PET);
  ASSERT_TRUE(f.frame && f.frame->getVisible()) << m_client.Log();
  ASSERT_NE(f.name, nullptr);
  ASSERT_EQ(f.name->getText(), "\xD0\xA1\xBB\xD2");
  ui::EvUiWidgetFactory* factory = ui::EvUiGetDesktop().GetWidgetFactory();
  ASSERT_NE(factory, nullptr);
  const SInFrameAndAlone counts = CountInFrameAndAlone(factory, f, f.name, 500);
  ASSERT_GT(counts.alone, 30) << "no name drawn";
  EXPECT_EQ(counts.inFrame, counts.alone) << "the pet frame's label cuts the name";
  const ui::SUiRect name = f.name->GetRect();
  for (ui::EvUiWidget* bar : {static_cast<ui::EvUiWidget*>(f.hpBar), static_cast<ui::EvUiWidget*>(f.mpBar)}) {
    ASSERT_NE(bar, nullptr);
    EXPECT_LT(name.bottom, bar->GetRect().top) << "the name's label lies over a bar";
  }
}

// The frames stand on a ground of their own, so what the world draws
// behind them (the creatures' names and bars) does not show between their
// bars and labels.
TEST_F(FramesGlTest, TheFramesGroundHidesWhatLiesBehindThem) {
  ASSERT_NE(SelectWolf(), nullptr);
  const std::vector<DWORD> frame = Draw();
  for (int kind : {int(CUiCharacter::KIND_USER), int(CUiCharacter::KIND_TARGET)}) {
    SCOPED_TRACE(kind);
    const CUiCharacter::SCharFrame& f = m_frames->GetFrame(kind);
    const DWORD ground = f.frame->GetBackgroundColor();
    const int alpha = Channel(ground, 24);
    EXPECT_GE(alpha, 0xE0) << "a ground the world shows through";
    DWORD want = 0xFF000000u;
    for (int shift : {0, 8, 16})
      want |= DWORD((Channel(ground, shift) * alpha + Channel(kClear, shift) * (255 - alpha) + 127) / 255) << shift;
    // Between the name and the life bar, and in the frame's last corner.
    const ui::SUiRect& r = f.frame->GetRect();
    const ui::SUiRect& hp = f.hpBar->GetRect();
    EXPECT_TRUE(Near(At(frame, hp.right - 4, hp.top - 2), want, 6));
    EXPECT_TRUE(Near(At(frame, r.right - 1, r.bottom - 1), want, 6));
  }
}

}  // namespace

}  // namespace ui_character_frames_gl_test
