// The scene minimap: its description file and the refused parts of bad
// ones, the tile pieces of a view clipped at the map's edges, tiles released
// after 10 s unused, the marks of creatures and notes, marks clamped to the
// edge, and the two-note limit.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "base/data/ev_ini.h"
#include "game_client/present/present_test_support.h"
#include "gs_loginsession/game_stage_game.h"
#include "present/hud.h"
#include "present/scene_minimap.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_ectype/ectype_test_support.h"
#include "shared/gs_team/team_data.h"
#include "shared/gs_team/team_test_support.h"
#include "support/call_log.h"
#include "support/graph/call_log_graph_device.h"

namespace presenttest {
namespace {

// Keeps every drawn quad with the vertex format it was drawn in.
class QuadDevice : public CCallLogGraphDevice {
 public:
  struct SQuad {
    uint32_t format;
    uint32_t texture;
    std::vector<float> floats;  // the vertices as floats, colour words included
  };
  bool DrawPrimitive(ev_graph::EvgPrimitiveType type, const void* vertices, int32_t count, int32_t prims) override {
    CCallLogGraphDevice::DrawPrimitive(type, vertices, count, prims);
    const int32_t stride = m_dwVertexFormat & ev_graph::EVGVF_TEX2 ? 9 : 7;
    SQuad quad{m_dwVertexFormat, m_pCurrentRenderParam ? m_pCurrentRenderParam->stages[0].texture : 0, {}};
    const float* f = static_cast<const float*>(vertices);
    quad.floats.assign(f, f + stride * count);
    quads.push_back(quad);
    return true;
  }
  std::vector<SQuad> quads;
};

// w x h blocks, the origin in block (cx, cy), 2 scene tiles of 64 per block
// side (a minimap tile is 64 units), and the blocks given.
std::string Description(int w, int h, int cx, int cy, int cnt, const std::string& blocks) {
  return "<minimap w=\"" + std::to_string(w) + "\" h=\"" + std::to_string(h) + "\" centerx=\"" + std::to_string(cx) +
         "\" centery=\"" + std::to_string(cy) + "\" bltile=\"2\" blrate=\"1\" blwidth=\"64\" cnt=\"" +
         std::to_string(cnt) + "\" set=\"sample\">" + blocks + "</minimap>";
}

std::string Block(int x, int y, const std::string& file) {
  return "<block x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\" file=\"" + file + "\"/>";
}

class MinimapTest : public PresentTest {
 protected:
  bool LoadText(const std::string& text) {
    clienttest::Put("mm.xml", text);
    return minimap.Load("mm.xml");
  }
  // The texture ids the stand-in device gave each file name, in order.
  std::vector<std::string> CreatedTextures() const {
    std::vector<std::string> names;
    for (const std::string& call : CallLog())
      if (call.rfind("Device::CreateTexture ", 0) == 0) names.push_back(call.substr(22, call.find(' ', 22) - 22));
    return names;
  }
  // The marks' pictures are made once for the process: they go back to
  // this test's device before it goes.
  void TearDown() override {
    CSceneMinimap::ReleaseData();
    PresentTest::TearDown();
  }
  // The map gives its tiles back to the device it drew with when it goes:
  // the device outlives it.
  QuadDevice device;
  CSceneMinimap minimap;
};

TEST_F(MinimapTest, TheDescriptionSizesTheMapAndNamesFourTilesABlock) {
  ASSERT_TRUE(LoadText(Description(3, 2, 1, 1, 2, Block(0, 0, "a") + "<note/>" + Block(2, 1, "b")))) << All();
  EXPECT_EQ(minimap.GetTileCols(), 6);
  EXPECT_EQ(minimap.GetTileRows(), 4);
  EXPECT_FLOAT_EQ(minimap.GetTileSize(), 64.0f);
  EXPECT_FLOAT_EQ(minimap.GetOriginX(), 128.0f);
  EXPECT_FLOAT_EQ(minimap.GetOriginY(), 128.0f);
  EXPECT_FLOAT_EQ(minimap.GetMapWidth(), 384.0f);
  EXPECT_FLOAT_EQ(minimap.GetMapHeight(), 256.0f);
  EXPECT_EQ(minimap.GetFolder(), "minimap/sample/");
  struct {
    int col, row;
    const char* file;
  } const kCells[] = {{0, 0, "a_0.bmp"}, {1, 0, "a_1.bmp"}, {0, 1, "a_2.bmp"}, {1, 1, "a_3.bmp"},
                      {4, 2, "b_0.bmp"}, {5, 3, "b_3.bmp"}, {2, 0, ""},        {3, 3, ""}};
  for (const auto& c : kCells) EXPECT_STREQ(minimap.GetTile(c.col, c.row)->file, c.file) << c.col << "," << c.row;
  EXPECT_EQ(minimap.GetTile(6, 0), nullptr);
}

struct BadCase {
  const char* what;
  std::string text;
  bool loads;
  const char* logged;
  int namedCells;
};

const BadCase kBad[] = {
    {"not XML", "<minimap w=\"1\"", false, "WARN 载入小地图信息错误", 0},
    {"no grid", "<minimap/>", false, "WARN 载入小地图信息错误", 0},
    {"a block outside the grid", Description(1, 1, 0, 0, 3, Block(1, 0, "a") + Block(0, -1, "b") + Block(0, 0, "c")),
     true, "WARN mm.xml: block (1,0) lies outside the grid", 4},
    {"more blocks than cnt", Description(2, 1, 0, 0, 1, Block(0, 0, "a") + Block(1, 0, "b")), true,
     "WARN mm.xml: more blocks than cnt=1, the rest are skipped", 4},
    {"a tile name over 29 bytes", Description(2, 1, 0, 0, 2, Block(0, 0, std::string(24, 'n')) + Block(1, 0, "ok")),
     true, "WARN mm.xml: tile name 'nnnnnnnnnnnnnnnnnnnnnnnn' is too long", 4},
    {"a name of exactly 29 bytes fits", Description(1, 1, 0, 0, 1, Block(0, 0, std::string(23, 'n'))), true, nullptr,
     4},
};

TEST_F(MinimapTest, BadDescriptionsAreRefusedOrTrimmedWithALine) {
  for (const BadCase& c : kBad) {
    SCOPED_TRACE(c.what);
    // A map loaded before stays when a file is refused.
    ASSERT_TRUE(LoadText(Description(1, 1, 0, 0, 1, Block(0, 0, "keep"))));
    lines.clear();
    EXPECT_EQ(LoadText(c.text), c.loads);
    if (c.logged) {
      EXPECT_GT(Count(c.logged), 0) << All();
    } else {
      EXPECT_EQ(Count("WARN"), 0) << All();
    }
    int named = 0;
    for (int row = 0; row < minimap.GetTileRows(); ++row)
      for (int col = 0; col < minimap.GetTileCols(); ++col) named += minimap.GetTile(col, row)->file[0] != 0;
    if (c.loads) EXPECT_EQ(named, c.namedCells);
    else EXPECT_STREQ(minimap.GetTile(0, 0)->file, "keep_0.bmp");
  }
}

// The pieces of one draw: screen left, top, right, bottom and tile u, v of
// the top-left corner, per tile texture.
struct Piece {
  float l, t, r, b, u, v;
};

std::vector<Piece> Pieces(const QuadDevice& device) {
  std::vector<Piece> out;
  for (const QuadDevice::SQuad& q : device.quads) {
    if (!(q.format & ev_graph::EVGVF_TEX2)) continue;
    const float* f = q.floats.data();
    out.push_back({f[0], f[1], f[9 * 2 + 0], f[9 * 2 + 1], f[5], f[6]});
  }
  return out;
}

TEST_F(MinimapTest, AViewPastTheLeftAndBottomEdgesStartsInsideTheWidgetAndPastTheOthersEnds) {
  // 2 x 2 blocks: 4 x 4 tiles of 64, every tile named.
  std::string blocks;
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) blocks += Block(x, y, "t" + std::to_string(x) + std::to_string(y));
  ASSERT_TRUE(LoadText(Description(2, 2, 0, 0, 4, blocks)));
  const int32_t rect[4] = {100, 50, 228, 178};  // 128 x 128 pixels
  // A view 256 wide centred on the map's lower left corner (0, 0): half of
  // it lies outside on both sides, so the picture starts 64 pixels in and
  // 64 pixels up.
  CallLog().clear();
  minimap.Render(&device, rect, 256.0f, 0.0f, 0.0f);
  std::vector<Piece> pieces = Pieces(device);
  ASSERT_EQ(pieces.size(), 4u) << "two rows of two tiles";
  EXPECT_FLOAT_EQ(pieces[0].l, 164.0f);
  EXPECT_FLOAT_EQ(pieces[0].b, 178.0f - 64.0f);
  EXPECT_FLOAT_EQ(pieces[0].r, 196.0f);
  EXPECT_FLOAT_EQ(pieces[0].t, 178.0f - 96.0f);
  EXPECT_FLOAT_EQ(pieces[1].l, 196.0f);
  EXPECT_FLOAT_EQ(pieces[1].r, 228.0f);
  EXPECT_FLOAT_EQ(pieces[2].b, 178.0f - 96.0f) << "the second row lies on the first";
  // Tile u, v of a whole tile's top-left corner, inside the 0.002 margin.
  EXPECT_FLOAT_EQ(pieces[0].u, 0.002f);
  EXPECT_FLOAT_EQ(pieces[0].v, 0.002f);
  // The tiles were made by name under the set's folder, each once.
  const std::vector<std::string> made = CreatedTextures();
  EXPECT_EQ(std::count(made.begin(), made.end(), "minimap/sample/t00_0.bmp"), 1);
  EXPECT_EQ(std::count(made.begin(), made.end(), "minimap/minimapmask.tga"), 0) << "no mask was named";
  // The view at the upper right corner (256, 256): the picture ends
  // half-way across and half-way up.
  device.quads.clear();
  minimap.Render(&device, rect, 256.0f, 256.0f, 256.0f);
  pieces = Pieces(device);
  ASSERT_EQ(pieces.size(), 4u);
  EXPECT_FLOAT_EQ(pieces[0].l, 100.0f);
  EXPECT_FLOAT_EQ(pieces[0].b, 178.0f);
  EXPECT_FLOAT_EQ(pieces[3].r, 164.0f);
  EXPECT_FLOAT_EQ(pieces[3].t, 114.0f);
}

TEST_F(MinimapTest, ACellWithoutANameLeavesAHoleAndIdleTilesGoAfterTenSeconds) {
  ASSERT_TRUE(LoadText(Description(1, 1, 0, 0, 1, Block(0, 0, "only"))));
  minimap.SetMask("minimap/minimapmask.tga", 0, 0, 1, 1);
  const int32_t rect[4] = {0, 0, 64, 64};
  minimap.Render(&device, rect, 128.0f, 64.0f, 64.0f);
  EXPECT_EQ(Pieces(device).size(), 4u);
  EXPECT_NE(minimap.GetMaskTexture(), 0u);
  // Tile (0,0) is stamped now; move it 10.001 s into the past and draw the
  // view away from it until the 20th draw releases it.
  SMinimapTile* tile = minimap.GetTile(0, 0);
  ASSERT_NE(tile->texture, 0u);
  const uint32_t id = tile->texture;
  while (minimap.GetFrameCounter() % 20 != 19) minimap.Render(&device, rect, 128.0f, 64.0f, 64.0f);
  tile->lastUse -= 10001;
  CallLog().clear();
  minimap.Render(&device, rect, 10.0f, 127.0f, 127.0f);
  EXPECT_EQ(tile->texture, 0u);
  EXPECT_NE(std::find(CallLog().begin(), CallLog().end(), "Device::ReleaseTexture " + std::to_string(id)),
            CallLog().end());
  // Without a map nothing is drawn.
  minimap.Unload();
  device.quads.clear();
  minimap.Render(&device, rect, 128.0f, 64.0f, 64.0f);
  EXPECT_TRUE(device.quads.empty());
}

TEST_F(MinimapTest, NotesKeepTheLastTwoOnceEach) {
  minimap.AddMapNote(1, 2, "a");
  minimap.AddMapNote(1, 2, "a");
  minimap.AddMapNote(3, 4, "b");
  EXPECT_EQ(minimap.GetMapNotes().size(), 2u);
  minimap.AddMapNote(5, 6, nullptr);
  const std::vector<SMapNote> expected = {{3, 4, "b"}, {5, 6, ""}};
  EXPECT_EQ(minimap.GetMapNotes(), expected);
  minimap.ClearMapNotes();
  EXPECT_TRUE(minimap.GetMapNotes().empty());
}

TEST_F(MinimapTest, CreatureMarksFollowTheirRelationAndThePlayersArrowItsFacing) {
  CGameUser* user = NewUser(0, 0);
  user->m_direction = EvVector3(1.0f, 0.0f, 0.0f);
  CPresentTestNpc* friendly = static_cast<CPresentTestNpc*>(NewCreature(50, 0));
  CGameCreature* pet = NewCreature(0, 50);
  user->SetPetId(pet->GetObjectId());
  minimap.Tick();
  const auto& marks = minimap.GetMarks();
  ASSERT_GE(marks.size(), 3u);
  int arrows = 0, tops = 0;
  for (const auto& mark : marks) {
    if (mark->texture == SMinimapMark::TEX_ARROW) {
      ++arrows;
      EXPECT_EQ(mark->colour, MinimapColours()[2]);
      EXPECT_FLOAT_EQ(mark->rotC, 0.0f);
      EXPECT_FLOAT_EQ(mark->rotS, 1.0f);
      EXPECT_FLOAT_EQ(mark->width, 16.0f);
    }
    tops += mark->texture == SMinimapMark::TEX_ARROW_TOP;
    if (mark->name == pet->GetData().m_name && mark->x == 0.0f && mark->y == 50.0f) {
      EXPECT_EQ(mark->colour, MinimapColours()[4]);
      EXPECT_FLOAT_EQ(mark->width, 12.0f);
    }
  }
  EXPECT_EQ(arrows, 1);
  EXPECT_EQ(tops, 1);
  // The NPC's colour is its relation's; a dead NPC has no mark.
  auto mark = SMinimapMark::FromCreature(friendly, user, false);
  const int32_t relation = friendly->GetRelation(user->GetObjectId());
  ASSERT_TRUE(relation >= 1 && relation <= 3);
  EXPECT_EQ(mark->colour, MinimapColours()[6 + relation]);
  EXPECT_FALSE(mark->clampToEdge);
  friendly->m_bDead = 1;
  EXPECT_FALSE(SMinimapMark::FromCreature(friendly, user, false)->visible);
  friendly->m_bDead = 0;
  // Marks sharing a texture lie together in the list.
  bool seenOther = false;
  for (size_t i = 1; i < marks.size(); ++i) {
    if (CSceneMinimap::GetMarkTexture(marks[i]->texture) < CSceneMinimap::GetMarkTexture(marks[i - 1]->texture))
      seenOther = true;
  }
  EXPECT_FALSE(seenOther);
}

struct TaskMarkCase {
  const char* what;
  int32_t flags;
  std::vector<int32_t> acceptable, finishable;
  int colour;  // index into the colour table; -1: the relation's
  float size;
};

TEST_F(MinimapTest, MarksDrawnOnAnotherDeviceGetPicturesOfThatDevice) {
  const int32_t rect[4] = {0, 0, 128, 128};
  minimap.DrawMarks(&device, rect, 128.0f, 128.0f, 64.0f, 64.0f);
  ASSERT_NE(CSceneMinimap::GetMarkTexture(SMinimapMark::TEX_ARROW), 0u);
  {
    // The first device goes without being told; the next one must not be
    // handed its ids.
    QuadDevice other;
    CallLog().clear();
    minimap.DrawMarks(&other, rect, 128.0f, 128.0f, 64.0f, 64.0f);
    const std::vector<std::string> made = CreatedTextures();
    for (const char* name : {"minimap_arrow.tga", "minimap_point.tga", "minimap_team_dir.tga", "minimap_arrow_top.tga"})
      EXPECT_NE(std::find(made.begin(), made.end(), name), made.end()) << name;
    CSceneMinimap::ReleaseData();
  }
}

TEST_F(MinimapTest, ATaskGiversMarkShowsATaskToTakeOrAStrongerLargerOneToHandIn) {
  CGameUser* user = NewUser(0, 0);
  CPresentTestNpc* giver = static_cast<CPresentTestNpc*>(NewCreature(50, 0));
  giver->m_npcRow.ID = 77;
  giver->m_npcRow.AcceptTask = {11, 12};
  giver->m_npcRow.FinishTask = {13};
  SHudNpcQueries kept = HudNpcQueries();
  const TaskMarkCase cases[] = {
      {"no task flag", 1, {11}, {13}, -1, 9.0f},
      {"nothing to do", 0x41, {}, {}, -1, 9.0f},
      {"one to take", 0x41, {12}, {}, 11, 9.0f},
      {"one to hand in", 0x41, {}, {13}, 10, 12.0f},
      {"to hand in outranks to take", 0x41, {11, 12}, {13}, 10, 12.0f},
      {"hand-in found first stops the walk", 0x41, {13}, {11}, 10, 12.0f},
  };
  for (const TaskMarkCase& c : cases) {
    SCOPED_TRACE(c.what);
    giver->m_interactFlags = c.flags;
    std::vector<int32_t> npcIds;
    HudNpcQueries().canAcceptTask = [&](int32_t task, CGameUser* who) {
      EXPECT_EQ(who, user);
      return std::find(c.acceptable.begin(), c.acceptable.end(), task) != c.acceptable.end();
    };
    HudNpcQueries().canFinishTask = [&](int32_t task, CGameUser*, int32_t npcId) {
      npcIds.push_back(npcId);
      return std::find(c.finishable.begin(), c.finishable.end(), task) != c.finishable.end();
    };
    ASSERT_EQ(giver->GetInteractFlags(user->GetObjectId()), c.flags);
    auto mark = SMinimapMark::FromCreature(giver, user, false);
    ASSERT_TRUE(mark->visible);
    const uint32_t relationColour = MinimapColours()[6 + giver->GetRelation(user->GetObjectId())];
    EXPECT_EQ(mark->colour, c.colour < 0 ? relationColour : MinimapColours()[c.colour]);
    EXPECT_EQ(mark->displayColour, mark->colour);
    EXPECT_FLOAT_EQ(mark->width, c.size);
    EXPECT_FLOAT_EQ(mark->height, c.size);
    for (int32_t id : npcIds) EXPECT_EQ(id, 77);
    if (c.colour == 10 && c.finishable == std::vector<int32_t>{11}) {
      EXPECT_EQ(npcIds.size(), 1u) << "the walk ends at the first hand-in";
    }
  }
  // Through the frame's tick: the giver's mark in the list is the task's.
  giver->m_interactFlags = 0x41;
  HudNpcQueries().canAcceptTask = [](int32_t task, CGameUser*) { return task == 12; };
  HudNpcQueries().canFinishTask = [](int32_t, CGameUser*, int32_t) { return false; };
  minimap.Tick();
  int found = 0;
  for (const auto& mark : minimap.GetMarks())
    if (mark->x == 50.0f && mark->y == 0.0f && mark->name == giver->GetData().m_name) {
      ++found;
      EXPECT_EQ(mark->colour, MinimapColours()[11]);
    }
  EXPECT_EQ(found, 1);
  HudNpcQueries() = kept;
}

TEST_F(MinimapTest, TeamMembersAreMarkedOnceAtTheirReportedPlaceUnlessOfflineOrInAnotherInstance) {
  CGameUser* user = NewUser(0, 0);
  CGameUser* mate = NewUser(40, 40);
  SetUser(user);
  user->GetData().m_name = "me";
  mate->GetData().m_name = "mate";
  // Members are told apart by their role ids.
  for (CGameUser* u : {user, mate}) {
    world->RemoveUser(u);
    u->m_dbid = u == user ? 2001 : 2002;
    world->AddUser(u);
  }
  teamtest::ScopedTeamSystem teams;
  ASSERT_TRUE(teams.ok);
  CTeam team(CTeamMbr::CTeamMbr_FromCreature(user));
  ASSERT_EQ(team.AddMember(CTeamMbr::CTeamMbr_FromCreature(mate)), 0u);
  struct Extra {
    const char* name;
    int32_t x, y;
    bool online;
    int32_t instance;
    bool marked;
  } const extras[] = {
      {"far", 900, -300, true, 0, true},
      {"offline", 10, 10, false, 0, false},
      {"elsewhere", 20, 20, true, 7, false},
  };
  for (const Extra& e : extras) {
    CTeamMbr member;
    member.SetName(e.name);
    member.m_roleId = 3000 + uint64_t(e.x);
    member.m_objectId = 90000u + uint32_t(e.x);
    member.m_x = e.x;
    member.m_y = e.y;
    member.m_bOnline = e.online;
    member.m_instanceId = e.instance;
    ASSERT_EQ(team.AddMember(member), 0u);
  }
  // The member in view reports a place other than where its creature stands.
  std::vector<CTeamMbr*> members;
  CollectTeamMembers(&team, members);
  for (CTeamMbr* m : members)
    if (m->GetName() == mate->GetData().m_name) {
      m->m_x = 44;
      m->m_y = 48;
    }
  minimap.Tick();
  std::vector<std::string> teamMarks;
  for (const auto& mark : minimap.GetMarks()) {
    if (mark->name == mate->GetData().m_name) {
      // Once, in the team colour at the reported place, not as a player mark.
      EXPECT_EQ(mark->colour, MinimapColours()[1]);
      EXPECT_FLOAT_EQ(mark->x, 44.0f);
      EXPECT_FLOAT_EQ(mark->y, 48.0f);
      EXPECT_FLOAT_EQ(mark->width, 12.0f);
      EXPECT_TRUE(mark->clampToEdge);
    }
    if (mark->colour == MinimapColours()[1]) teamMarks.push_back(mark->name);
  }
  std::vector<std::string> want = {mate->GetData().m_name};
  for (const Extra& e : extras)
    if (e.marked) want.push_back(e.name);
  std::sort(teamMarks.begin(), teamMarks.end());
  std::sort(want.begin(), want.end());
  EXPECT_EQ(teamMarks, want);
  // Without the team the other player is a plain player mark again.
  EXPECT_EQ(SMinimapMark::FromCreature(mate, user, false)->colour, MinimapColours()[6]);
  EXPECT_FALSE(SMinimapMark::FromCreature(mate, user, false, &members)->visible);
}

TEST_F(MinimapTest, AFarPointMarkIsClampedAt90PercentOfTheHalfViewAsADirectionArrow) {
  ASSERT_TRUE(LoadText(Description(4, 4, 1, 1, 1, Block(0, 0, "a"))));
  const int32_t rect[4] = {0, 0, 200, 200};
  // The player at (100, 100): the map point in the middle of the widget.
  const float mapX = 100.0f + minimap.GetOriginX(), mapY = 100.0f + minimap.GetOriginY();
  struct {
    const char* what;
    float x, y;
    bool clamp;
    bool drawn;
    float cx, cy, size;
    int32_t texture;
  } const kCases[] = {
      // radius = int(200 x 0.5 x 0.9) = 90; screen = 200 x (offset / 200 + 0.5).
      {"near, as it is", 120.0f, 100.0f, true, true, 120.0f, 100.0f, 12.0f, SMinimapMark::TEX_POINT},
      {"far east, at the edge", 1100.0f, 100.0f, true, true, 190.0f, 100.0f, 16.0f, SMinimapMark::TEX_TEAM_DIR},
      {"far north, at the top edge", 100.0f, 1100.0f, true, true, 100.0f, 10.0f, 16.0f, SMinimapMark::TEX_TEAM_DIR},
      {"far without clamping: not drawn", 1100.0f, 100.0f, false, false, 0, 0, 0, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    SMinimapMark mark(c.x, c.y, "m", 0xFF00CFFF, 12.0f);
    mark.clampToEdge = c.clamp;
    device.quads.clear();
    int32_t current = -1;
    minimap.DrawMark(&device, mark, rect, 200.0f, 200.0f, mapX, mapY, current);
    ASSERT_EQ(device.quads.size(), c.drawn ? 1u : 0u);
    if (!c.drawn) continue;
    EXPECT_EQ(current, c.texture);
    const float* f = device.quads[0].floats.data();
    float sx = 0, sy = 0;
    for (int k = 0; k < 4; ++k) sx += f[7 * k] / 4, sy += f[7 * k + 1] / 4;
    EXPECT_NEAR(sx, c.cx, 1e-3f);
    EXPECT_NEAR(sy, c.cy, 1e-3f);
    // Opposite corners lie a diagonal apart whatever the turn.
    EXPECT_NEAR(std::hypot(f[0] - f[14], f[1] - f[15]), c.size * std::sqrt(2.0f), 1e-3f);
    EXPECT_EQ(reinterpret_cast<const uint32_t*>(f)[4], 0xFF00CFFFu);
    // The hint's hit rectangle is the drawn square.
    EXPECT_TRUE(mark.HitTest(static_cast<int32_t>(c.cx), static_cast<int32_t>(c.cy)));
    EXPECT_EQ(mark.hitHalfW, static_cast<int32_t>(c.size / 2));
  }
}

TEST_F(MinimapTest, MembersInOtherInstancesStandAtTheInstancePointsOfThePlayersFaction) {
  // Instance 7: entry (3, 4) for faction 0 and (5, 6) for faction 1, exit
  // (1, 1) for both, in cells of 20 units.
  std::unique_ptr<CGsEctype> ectype = ectypetest::StartEctype(ectypetest::EctypeRow(1, 7, 1, "3,4,0;5,6,0"));
  ASSERT_NE(ectype, nullptr) << All();
  CGameUser* user = NewUser(0, 0);
  SetUser(user);
  user->GetData().m_name = "me";
  world->RemoveUser(user);
  user->m_dbid = 2001;
  world->AddUser(user);
  teamtest::ScopedTeamSystem teams;
  ASSERT_TRUE(teams.ok);
  CTeam team(CTeamMbr::CTeamMbr_FromCreature(user));
  struct Member {
    const char* name;
    int32_t instance;
    uint16_t kind;
  } const kMembers[] = {{"inside7", 5, 7}, {"inside9", 6, 9}, {"outside", 0, 0}};
  for (const Member& m : kMembers) {
    CTeamMbr member;
    member.SetName(m.name);
    member.m_roleId = 3000 + uint64_t(m.instance);
    member.m_objectId = 90000u + uint32_t(m.instance);
    member.m_x = 500;
    member.m_y = 600;
    member.m_bOnline = true;
    member.m_instanceId = m.instance;
    member.m_instanceKind = m.kind;
    ASSERT_EQ(team.AddMember(member), 0u);
  }
  std::vector<CTeamMbr*> members;
  CollectTeamMembers(&team, members);
  CTeamMbr* own = nullptr;
  for (CTeamMbr* m : members)
    if (m->GetName() == "me") own = m;
  ASSERT_NE(own, nullptr);
  minimap.AddMapNote(2, 3, "note");
  struct Case {
    const char* what;
    int32_t ownInstance;
    uint16_t ownKind;
    uint8_t faction;
    // Where each member's mark stands ("-" none), and the note's.
    std::vector<std::string> want;
  } const kCases[] = {
      {"outside: a member inside leaves through its exit", 0, 0, 0,
       {"inside7 20,20", "outside 500,600"}},
      {"inside, faction 0: others beyond the entry point", 5, 7, 0,
       {"inside7 500,600", "inside9 60,80", "outside 60,80", "note 60,80"}},
      {"inside, faction 1", 5, 7, 1, {"inside7 500,600", "inside9 100,120", "outside 100,120", "note 100,120"}},
      {"inside an instance without a definition: no marks elsewhere", 6, 9, 0, {"inside9 500,600"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    own->m_instanceId = c.ownInstance;
    own->m_instanceKind = c.ownKind;
    user->SetInstance(c.ownInstance);
    user->m_instanceKind = c.ownKind;
    user->GetData().m_faction = c.faction;
    minimap.Tick();
    std::vector<std::string> got;
    for (const auto& mark : minimap.GetMarks()) {
      if (mark->colour != MinimapColours()[1] && mark->colour != MinimapColours()[12]) continue;
      got.push_back(mark->name + " " + std::to_string(static_cast<int>(mark->x)) + "," +
                    std::to_string(static_cast<int>(mark->y)));
    }
    std::vector<std::string> want = c.want;
    std::sort(got.begin(), got.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want);
  }
  ectype->Exit();
}

}  // namespace
}  // namespace presenttest
