// The areas of one loaded scene, read from the scene's two area scripts (the
// "AreaFile" and "PkAreaFile" columns of the scene table):
//  - CPkAreaMgr: rectangles where the PK rules differ; it sets each
//    creature's PK attribute from the area it stands in.
//  - CSceneAreaMgr: named areas with music, zone, faction and revive points;
//    it finds the revive point nearest to a point and tracks the area each
//    user stands in.
// Both lay their rectangles over the scene with the area grid (CAreaMgr).
// The grid is keyed by the record's place in script order plus 1, so where
// areas overlap the one listed first in the script answers.
//
// The scene document is reached through a reader the program installs
// (SetAreaDocReader): its file name and its block extent, so this code needs
// no scene engine.
//
// Failure rule: a script that does not run, a document without a scene row
// and a null document each fail Load with a line (none for the missing row);
// a manager that is not loaded changes nothing and finds nothing. A repeated
// area id fails the named areas' Load with a line; the point lookups work
// and the later areas are missing from the id index. Main thread only.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>
#if defined(__SSE2__) && defined(__x86_64__)
#include <emmintrin.h>
#endif

#include "base/math/evm_vertex.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/misc/game_area.h"

class CGameUser;
class CGameWorld;
class EvLuaBase;
class TslScene;

// What the managers read of a scene document: false when it cannot be read.
typedef bool (*AreaDocReader)(const TslScene* doc, SAreaScene* scene, std::string* fileName);
void SetAreaDocReader(AreaDocReader reader);
AreaDocReader GetAreaDocReader();

// One PK area.
struct SPkArea {
  int16_t id = 0;
  int32_t pkAttr = 0;
  std::vector<CAreaMgr::STileRect> rects;
};

class CPkAreaMgr : public CAreaMgr {
 public:
  CPkAreaMgr();
  ~CPkAreaMgr() override;

  // Appends the script's "PkAreas" to the held records.
  bool LoadAreaScript(const char* path);
  bool Load(const TslScene* doc);
  // Load with the script path already known (what Load does after it has
  // found the scene's row).
  bool LoadFromScript(const TslScene* doc, const char* path);
  void Unload();
  // Runs for every creature on each refresh, hence inline, and kept to one
  // test: without a PK switch a holding note under no exemption is the
  // whole answer. That holds whether or not the manager is loaded, since one
  // that is not changes nothing either; the full way tests the load. The
  // note is held against m_noteStamp, which fails every note while a switch
  // is installed, so the switch costs no read here.
  void UpdatePkAttr(CGameCreature* creature, float x, float y) const {
    if (__builtin_expect(creature && Holds(creature, PointKey(x, y), m_noteStamp), 1)) return;
    UpdatePkAttrFully(creature, x, y);
  }
  // UpdatePkAttr of every creature of the world's list, in its order, where
  // it stands (the skill client's timer), with the grid read once for the
  // whole list. The walk takes the world's array of the list rather than its
  // links, so no creature waits for the one before to be read.
  void UpdatePkAttrs(const CGameWorld* world) const;
  const SPkArea* FindPkAreaById(int32_t id) const;
  const SPkArea* FindArea(float x, float y) const;

  bool IsLoaded() const { return m_bLoaded; }
  const std::vector<SPkArea*>& GetAreas() const { return m_areas; }

  // "PkEnable" of the battle rules, as the program supplies it (on when none).
  typedef bool (*PkEnableQuery)();
  static void SetPkEnableQuery(PkEnableQuery query);

 private:
  // Whether the creature's memo holds for the point: the game refreshes
  // every creature periodically while most stand still, and a creature whose
  // point, grid (by its stamp) and kind are all as at its last look-up keeps
  // that kind. Anything else that can change the answer (the flags, the
  // switch) is tested before the memo is read; a kind written by others
  // fails it.
  //
  // The kind and the stamp are compared as one word (kind in the low half,
  // stamp in the high), the memo's two fields read together.
  static bool Noted(const CGameCreature* creature, uint64_t where, uint64_t stampWord) {
    const SPkAreaMemo& memo = creature->m_pkMemo;
    const uint64_t noted = static_cast<uint32_t>(memo.kind) | static_cast<uint64_t>(memo.stamp) << 32;
    return memo.where == where && noted == (static_cast<uint32_t>(creature->m_pkAreaKind) | stampWord);
  }
  // The stamp a note must carry, as Holds takes it: in the top lane of four
  // where Holds reads the creature sixteen bytes at a time, else in the high
  // half of a word.
#if defined(__SSE2__) && defined(__x86_64__)
  typedef __m128i NoteStamp;
  static NoteStamp MakeNoteStamp(uint32_t stamp) { return _mm_setr_epi32(0, 0, 0, static_cast<int32_t>(stamp)); }
#else
  typedef uint64_t NoteStamp;
  static NoteStamp MakeNoteStamp(uint32_t stamp) { return static_cast<uint64_t>(stamp) << 32; }
#endif
  // !Exempt && Noted, told by one branch a creature.
  //
  // Each read of the creature's line waits for the line, and the refresh
  // reads nothing else of it: the fewer reads, the more creatures' lines are
  // awaited at once. With SSE2 it takes three: the point, the sixteen bytes
  // from the kind (kind, instance id i, forced-safe word f - the flag and
  // its three zeros - and the memo's first four bytes, in this order in the
  // creature) and the memo. Lane by lane, (x, y, kind, i) ^ memo | (i, f,
  // i, i) is (0, 0, 0, stamp) exactly when the point and the kind match,
  // nothing exempts the creature and the stamp matches: with i != 0 the
  // first lane fails, with i == 0 the others compare the fields alone.
  // Without SSE2 the same is gathered by or in 64-bit words (five reads).
  static bool Holds(const CGameCreature* creature, uint64_t where, NoteStamp stamp) {
#if defined(__SSE2__) && defined(__x86_64__)
    const __m128i fields =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(LineBytes(creature, &creature->m_pkAreaKind)));
    const __m128i memo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(LineBytes(creature, &creature->m_pkMemo)));
    // (x, y, kind, i): the point moved as one lane pair over (kind, i,
    // kind, i), so that neither source is written over.
    double point;
    memcpy(&point, &where, sizeof point);
    const __m128i noted = _mm_shuffle_epi32(fields, _MM_SHUFFLE(1, 0, 1, 0));
    const __m128i seen = _mm_castpd_si128(_mm_move_sd(_mm_castsi128_pd(noted), _mm_set_sd(point)));
    const __m128i exempt = _mm_shuffle_epi32(fields, _MM_SHUFFLE(1, 1, 2, 1));
    const __m128i differ = _mm_or_si128(_mm_xor_si128(seen, memo), exempt);
    return _mm_movemask_epi8(_mm_cmpeq_epi8(differ, stamp)) == 0xffff;
#else
    const SPkAreaMemo& memo = creature->m_pkMemo;
    const uint64_t noted = static_cast<uint32_t>(memo.kind) | static_cast<uint64_t>(memo.stamp) << 32;
    const uint64_t differ = (memo.where ^ where) |
                            ((static_cast<uint32_t>(creature->m_pkAreaKind) | stamp) ^ noted) |
                            ExemptWord(creature);
    return differ == 0;
#endif
  }
  // The creature's bytes from one of its fields on, as bytes of the
  // creature (the reads above span several fields).
  static const unsigned char* LineBytes(const CGameCreature* creature, const void* field) {
    return reinterpret_cast<const unsigned char*>(creature) +
           (reinterpret_cast<const unsigned char*>(field) - reinterpret_cast<const unsigned char*>(creature));
  }
  // The instance id, the forced-safe flag and the zeros after it as the one
  // word they lie in (the creature keeps them in that order): 0 exactly when
  // the creature is not Exempt. Read from the creature's bytes at once; the
  // compiler does not join the fields' own reads into one.
  static uint64_t ExemptWord(const CGameCreature* creature) {
    uint64_t word;
    memcpy(&word, LineBytes(creature, &creature->m_instanceId), sizeof word);
    return word;
  }
  // UpdatePkAttr past its first test: the load and the creature, the
  // exemptions, the switch, the note and the look-up in that order.
  void UpdatePkAttrFully(CGameCreature* creature, float x, float y) const;
  // UpdatePkAttrs of a creature whose note does not hold or that is exempt,
  // standing at `where` (its position's key).
  static void RefreshListed(CGameCreature* creature, uint64_t where, const SLookup& grid, const int32_t* attrs,
                            size_t attrCount);
  // Forced safe or in an instance (any id but 0): both in one test.
  static bool Exempt(const CGameCreature* creature) {
    return (static_cast<uint32_t>(creature->m_instanceId) | static_cast<uint32_t>(creature->m_bForcedSafe)) != 0;
  }
  // The kind of the PK area under (x, y) for a creature that is neither
  // forced safe nor in an instance, with the PK switch on, noted in its memo.
  void LookUpKind(CGameCreature* creature, float x, float y) const;
  static void SetAreaKind(CGameCreature* creature, uint64_t where, int32_t kind, uint32_t stamp) {
    creature->m_pkMemo.where = where;
    creature->m_pkMemo.stamp = stamp;
    creature->m_pkMemo.kind = kind;
    creature->m_pkAreaKind = kind;
  }
  // The memo's key of a point: its coordinates' bits as they lie in memory,
  // x then y, as in a creature's position (a point is the same point only
  // when they match, so -0 and NaN are merely looked up again).
  static uint64_t PointKey(float x, float y) {
    const float xy[2] = {x, y};
    uint64_t key;
    static_assert(sizeof key == sizeof xy, "two coordinates");
    memcpy(&key, xy, sizeof key);
    return key;
  }
  // Most creatures stay in their area from one refresh to the next: their
  // memory is left clean then.
  static void SetKind(CGameCreature* creature, int32_t kind) {
    if (creature->m_pkAreaKind != kind) creature->m_pkAreaKind = kind;
  }

  // The stamp the one-creature refresh holds notes against: the grid's
  // (Lookup().stamp) without a PK switch, one never handed out (so no note
  // holds) with one. Renewed on every new stamp and, for every manager
  // alive, when the switch is set.
  void OnRestamp() override { RenewNoteWord(); }
  void RenewNoteWord() { m_noteStamp = MakeNoteStamp(s_pPkEnable ? SLookup::UNISSUED_STAMP : Lookup().stamp); }

  static PkEnableQuery s_pPkEnable;
  // The managers alive, linked through their own fields (main thread only).
  static CPkAreaMgr* s_pFirstAlive;
  CPkAreaMgr* m_pPrevAlive = nullptr;
  CPkAreaMgr* m_pNextAlive = nullptr;

  NoteStamp m_noteStamp = MakeNoteStamp(0);
  bool m_bLoaded = false;
  std::vector<SPkArea*> m_areas;
  // The PK attribute by grid key as of the last load (key 0: none).
  std::vector<int32_t> m_attrByKey;
};

// One named area of a scene.
struct SSceneArea {
  SSceneArea() = default;
  ~SSceneArea();
  SSceneArea(const SSceneArea&) = delete;
  SSceneArea& operator=(const SSceneArea&) = delete;

  struct SPoint {
    int32_t x, y;
  };
  int16_t id = 0;
  std::string name;   // localised display name
  std::string music;
  int32_t zone = 0;
  std::vector<CAreaMgr::STileRect> rects;
  int32_t faction = 2;  // 2: every faction
  std::vector<SPoint> revivePoints;  // walk tiles
  int32_t further = 1;
  std::unordered_set<uint64_t> keys;
  SPoint positions[3] = {{770, -1519}, {770, -1519}, {0, 0}};
  EvLuaBase* script = nullptr;  // owned
};

class CSceneAreaMgr : public CAreaMgr {
 public:
  CSceneAreaMgr() = default;
  ~CSceneAreaMgr() override;

  bool LoadAreaScript(const char* path);
  bool Load(const TslScene* doc);
  bool LoadFromScript(const TslScene* doc, const char* path);
  void Unload();

  const SSceneArea* FindArea(float x, float y) const;
  const SSceneArea* FindAreaById(int32_t id) const;
  EvVector3 GetRevivePosNear(float x, float y) const;
  EvVector3 GetRevivePosById(int32_t id) const;
  static bool AreaHasKey(const SSceneArea* area, uint64_t key);
  // The area under the user; on a change of name the user takes it (and its
  // revive area when the faction fits) and "user_area_changed" is raised.
  void UpdateUserArea(CGameUser* user) const;
  // "cre move" of a user: every 31st move rechecks its area.
  void OnUserMoved(CGameCreature* creature) const;

  bool IsLoaded() const { return m_bLoaded; }
  const std::vector<SSceneArea*>& GetAreas() const { return m_areas; }

  // A user's area bookkeeping beside its current area name: the moves since
  // its area was last checked and the area it revives in. Kept per user
  // object id, process-wide; ForgetUser drops a user's entry.
  struct SUserAreaState {
    int32_t checkCount = 0;
    int32_t reviveAreaId = 0;
  };
  static SUserAreaState& UserState(const CGameUser* user);
  static void ForgetUser(const CGameUser* user);

  enum { AREA_CHECK_MOVES = 30, UNKNOWN_REVIVE_X = 770, UNKNOWN_REVIVE_Y = -1570 };

 private:
  bool m_bLoaded = false;
  std::vector<SSceneArea*> m_areas;
  std::unordered_map<int16_t, SSceneArea*> m_index;
};
