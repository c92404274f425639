// The loopback server's simulated world ("world=1"): the sample scene with its
// walk grid, its NPCs made from the client's own NPC table by the shared NPC
// creature, the shared AI manager driving them, skill uses released through
// the shared skill system with effects on (its expressions deal the damage),
// deaths, corpse loot rolled from the NPC's drop bags, experience and levels
// from the creature tables, and the player's task record of the shared task
// system counting kills and paying the reward. The players are told their
// fights line by line (their blows, the blows they take, kills, deaths and
// the experience won) on a fight channel of their own, what they take
// from a corpse, money or item, on the system channel, and whom each
// monster and pet has for its target. The server's own rules here are only
// what no shared half holds: where the monsters stand (a fighter closing in
// stops beside its foe, at its reach), when a corpse's NPC comes back, what
// a drop bag gives and which requests are refused.
//
// The world takes the process's game-system manager, world registry and
// expression host for itself: it runs in the server program (or a test
// process) with no client beside it. Start needs the engine base with its
// script engine and the scene engine, and the client directory as the
// working directory (the tables, scripts and "game.evp" are read from it).
//
// Failure rule: a request that breaks a rule is refused with one INFO line
// "loopback: world: ... refused: <why>" (and, where the client has one, the
// refusal message); nothing changes. Start failures are logged and answer
// false.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/data/ev_dict.h"
#include "support/loopback/loopback_events.h"

class CGameCreature;
class CGameNpc;
class CGameUser;
class CReleaseAction;
class CItemInstance;
class CUserTask;
struct LoopbackRole;

// How the world's news reaches the players; `to` 0 is every player.
class LoopbackWorldOut {
 public:
  virtual ~LoopbackWorldOut() = default;
  // A network event (1113), or through the named game system (1114).
  virtual void WorldEvent(uint32_t to, const std::string& event, const std::vector<LoopbackArg>& args,
                          const char* system) = 0;
  // A game-system command (message 1) with its body's bytes, then its bits
  // ('0' and '1' in order) for a body whose writer packs bits.
  virtual void WorldCommand(uint32_t to, const char* system, int command, const std::string& body,
                            const std::string& bits = std::string()) = 0;
  // A stage message with its body's bytes (the data change, 110).
  virtual void WorldMessage(uint32_t to, int message, const std::string& body,
                            const std::string& bits = std::string()) = 0;
};

// Where an NPC stands: the three monsters south of the walled yard's gate,
// Elder Chen and the yard's people. A person of the yard keeps the object
// id a share answers talk to (0: the next free id).
struct LoopbackSpawn {
  int32_t npcId = 0;
  float x = 0, y = 0;
  uint32_t objectId = 0;
};

// Why a player leaves the world (the reason its creature leaves with).
enum : int32_t {
  LOOPBACK_LEAVE_SESSION_GONE = 1,  // its game session ended
  LOOPBACK_LEAVE_REPLACED = 2,      // its account logged in or entered again
  LOOPBACK_LEAVE_SELECTION = 3,     // it went back to the character selection
};
enum : int32_t { LOOPBACK_WOLF_NPC_ID = 201, LOOPBACK_ELDER_NPC_ID = 101, LOOPBACK_WOLF_TASK = 1 };
// The chat channel (its net flag) on which the world tells the players of
// their fights; the sample chat shows it in the system pane alone.
enum : int32_t { LOOPBACK_FIGHT_CHANNEL = 8 };
// The player's pet: a tamed wolf cub of its own NPC row.
enum : int32_t { LOOPBACK_PET_NPC_ID = 202 };
// The yard's people by their NPC rows: the merchant of the sample shop, the
// warehouse keeper and the mailbox.
enum : int32_t { LOOPBACK_MERCHANT_NPC_ID = 102, LOOPBACK_KEEPER_NPC_ID = 103, LOOPBACK_MAILBOX_ROW_ID = 104 };
// Farther than this from the player no move is taken (map units).
constexpr float kLoopbackMoveReach = 2000.0f;
// A player and a creature this near see each other.
constexpr float kLoopbackViewReach = 640.0f;
// Where the yard's people stand, round the point where a player enters
// (2550,2450): the merchant, the warehouse keeper and the mailbox.
constexpr float kLoopbackMerchantX = 2480.0f, kLoopbackMerchantY = 2520.0f;
constexpr float kLoopbackKeeperX = 2640.0f, kLoopbackKeeperY = 2380.0f;
constexpr float kLoopbackMailboxX = 2560.0f, kLoopbackMailboxY = 2600.0f;
// Where a player who died comes back: the yard, beside Elder Chen.
constexpr float kLoopbackReviveX = 2550.0f;
constexpr float kLoopbackReviveY = 2450.0f;
// The slack of a skill's range check (map units), and how near a corpse
// must be to be looted.
enum : int32_t { kLoopbackRangeSlack = 100 };
constexpr float kLoopbackMoveSlack = 100.0f;
constexpr float kLoopbackLootReach = 300.0f;
// The ground between a fighter and the foe it stands beside (map units).
constexpr float kLoopbackStandGap = 8.0f;
// A monster comes back this long after its corpse went.
enum : uint32_t { kLoopbackRespawnSeconds = 5 };
// A player's fight ends after this long without a foe that still fights
// (milliseconds): a blow's first moment, before the struck monster's AI
// takes the fight up, does not end it.
enum : uint32_t { kLoopbackBattleQuietMs = 2000 };
// A player's life by level: enough to take the three wolves of the task
// together (a wolf's pack answers its call).
enum : int32_t { kLoopbackLifePerLevel = 1000 };

class LoopbackGameWorld {
 public:
  explicit LoopbackGameWorld(LoopbackWorldOut* out);
  ~LoopbackGameWorld();
  LoopbackGameWorld(const LoopbackGameWorld&) = delete;
  LoopbackGameWorld& operator=(const LoopbackGameWorld&) = delete;

  // The systems, the world, the scene (its client row's file) and its NPCs.
  bool Start(const std::string& sceneFile, int32_t sceneId, uint32_t seed = 1);
  // The players' greatest life (0: kLoopbackLifePerLevel a level), for those
  // who enter next.
  void SetPlayerLife(int32_t life) { m_playerLife = life; }
  // The life those who enter next come in with, when below their greatest
  // (0: a full life).
  void SetPlayerEntryLife(int32_t life) { m_playerEntryLife = life; }
  // The players are members of the guild share's guild (the list their
  // clients hold names each at his level): a level gained is told to that
  // guild, "sev_guild_user_level_changed".
  void SetGuildMembers(bool on) { m_guildMembers = on; }
  // The experience toward the next level those who enter next start with.
  void SetPlayerExp(int32_t exp) { m_playerExp = exp; }
  // The world-channel lines those who enter next have said already.
  void SetPlayerWorldChat(int32_t lines) { m_playerWorldChat = lines; }
  // The monsters' life (0: their rows'), for those placed next: a test
  // server's short fights.
  void SetMonsterLife(int32_t life) { m_monsterLife = life; }
  // One of the yard's people, placed by the next Start beside Elder Chen
  // (the shares of the systems they open answer talk to them).
  void AddPerson(const LoopbackSpawn& person) { m_people.push_back(person); }
  void Stop();
  bool IsStarted() const { return m_started; }
  // The clock moves on; AI passes, walks, releases and respawns run.
  void Update(int elapsedMs);

  // ---- players ----
  // The role's player in the scene at that point (its object id is the one
  // the user record carries), holding the sample task; its life and level
  // are the world's from here on.
  // The player carries the account's record (id and name; none for id 0)
  // and is made by the world registry with the player timers running.
  CGameUser* AddPlayer(const LoopbackRole& role, float x, float y, uint64_t accountId = 0,
                       const std::string& accountName = std::string());
  // The player wears these items (slot to item id) and nothing else: what
  // he wore comes off, each item goes on by the equipment's rules, so its
  // armour and the rest count in his data; the next data change tells the
  // client. Ids the item table lacks are logged and left off.
  void WearItems(uint32_t player, const std::map<int, uint16_t>& worn);
  // The player leaves the world for that reason (LOOPBACK_LEAVE_...).
  void RemovePlayer(uint32_t player, int32_t reason = LOOPBACK_LEAVE_SESSION_GONE);
  // The player of the account in the world, by account id or name; 0: none.
  uint32_t PlayerOfAccount(uint64_t accountId) const;
  uint32_t PlayerOfAccount(const std::string& accountName) const;
  // The grid records of every other creature in the scene, to that player.
  void SendView(uint32_t player);
  // The player's task record (the task system's 81).
  void SendTaskRecord(uint32_t player);

  // ---- requests (each answered or refused; never fails the session) ----
  // True when the walk is taken. The point the client says the player
  // stands at is taken when it is near the server's own (kLoopbackMoveSlack).
  bool OnMove(uint32_t player, float x, float y, int serial, const float* from = nullptr);
  // A skill use with the target as the client wrote it (kind byte, id).
  void OnSkillUse(uint32_t player, int32_t skillId, const std::string& target);
  void OnStopSkill(uint32_t player);
  // The use of the item at that slot of the player's bags, the item as the
  // client's bags hold it (id, runtime serial, count), with the target as
  // the client wrote it: the item rules' use checks, then the item's
  // release with effects on (its launch scripts act on the target: a
  // potion's heal), each side told as a server tells it ("sev_item_use_begin",
  // the damage list, "sev_item_use_end", the data changes). True when the
  // release ran to its end, the item to be consumed; a refusal ends the use
  // with result 0.
  bool OnItemUse(uint32_t player, int bag, int row, int column, uint16_t itemId, uint32_t serial, int count,
                 const std::string& target);
  // The player sits down ("user_sit") or leaves his action ("user_clear_action":
  // he stands up) by the user's own rules; told in one line each.
  void OnSit(uint32_t player, int serial);
  // The player raises a talent to that level ("cev_talent_study") by the
  // talent rules of his skill container; the new record and the talents'
  // refresh go back to him.
  void OnTalentStudy(uint32_t player, int32_t talentId, int32_t level);
  void OnClearAction(uint32_t player, int serial);
  // A dead monster of that NPC row beside the player, its loot the player's
  // to take: that money and one item of that id. Its object id, 0 when it
  // cannot be made; one that lies there already is shown again.
  uint32_t AddCorpse(uint32_t player, uint32_t objectId, int32_t npcId, int32_t money, uint16_t itemId);
  // The player's combat pet of that NPC row, with its name and pet slot,
  // beside him: a creature of the world that the pet's own AI leads (it
  // follows him and takes up the fights he is drawn into), shown to every
  // player, its walks as every creature's. It leaves with him. Its object
  // id, 0 when it cannot be made; one that is out already is shown again.
  uint32_t AddPet(uint32_t player, uint32_t objectId, int32_t npcId, const std::string& name, int32_t slot);
  void OnViewLoot(uint32_t player, uint32_t body);
  // A new item of the id into the player's bags, shown in his bag and told
  // him as a loot is; false when he is not here or the bags have no room.
  bool GiveItem(uint32_t player, int32_t itemId);
  // That much money into the player's purse (unbound), shown him by a data
  // change and told him as a looted sum is; false when he is not here or
  // his purse is full.
  bool GiveMoney(uint32_t player, uint32_t amount);
  // The amount from the player's unbound money and the fee from any of his
  // money, shown him by a data change; false, taking nothing, when he is
  // not here or holds too little.
  bool TakeMoney(uint32_t player, uint32_t amount, uint32_t fee);
  // A shop's trade with the player, priced by the shop rules over the
  // world's item of that id and count: a buy at the shop's factor is paid
  // from his free money, a sale paid into it; his purse goes to him in the
  // data change and the trade in a line with the item. False, the refusal
  // told him, when he is not here, the item is unknown or his purse cannot
  // pay (or hold) the price: nothing is paid.
  bool OnShopBuy(uint32_t player, uint16_t itemId, float agio);
  // The most of the item that one bag slot holds by the world's item table
  // (1 for an item that does not stack or that the table lacks).
  int StackLimit(uint16_t itemId) const;
  bool OnShopSell(uint32_t player, uint16_t itemId, int count);
  void OnLootOne(uint32_t player, uint32_t body, int32_t entry);
  void OnTaskFinish(uint32_t player, int32_t taskId, uint32_t npc);
  // The player holds the task, may finish it by the task rules and stands
  // at that NPC.
  bool CanHandIn(uint32_t player, int32_t taskId, uint32_t npc) const;
  // The hand-in dialogue's rich text: the NPC's words, then the task's
  // reward as the task system reads it for the player (what he is given).
  std::string HandInText(uint32_t player, int32_t taskId, const char* words) const;
  void OnRevive(uint32_t player);
  // The player dies where he stands, killed by no one (the dead-player
  // scenario): the world's death, told as every other.
  void KillPlayer(uint32_t player);
  // A long walk by way of the scene's waypoints, from that waypoint to the
  // point (loopback_world_walk.cpp); a walk of the player's own ends it.
  void OnAutoWalk(uint32_t player, int32_t startNode, float x, float y);
  void EndAutoWalk(uint32_t player);
  // The player leaves his automatic mode: the long walk under way ends too.
  void OnCancelAuto(uint32_t player);
  // The player's attributes as the world has them now (the data change).
  void SendDataChange(uint32_t player);

  // ---- what tests look at ----
  CGameCreature* Find(uint32_t id) const;
  CGameUser* FindPlayer(uint32_t id) const;
  const std::vector<uint32_t>& Players() const { return m_players; }
  // The living and dead monsters of the spawn list, in its order (0: none
  // there now).
  std::vector<uint32_t> Monsters() const;
  const std::vector<LoopbackSpawn>& GetSpawns() const { return m_spawns; }
  int32_t GetKills(uint32_t player) const;
  bool IsWalkable(float x, float y) const;

  // The class names of the world's game systems (registered once).
  static void RegisterClasses();

 private:
  struct Spawned {
    LoopbackSpawn spawn;
    uint32_t objectId = 0;   // the NPC standing there now, 0 between lives
    uint32_t respawnAt = 0;  // clock seconds when it comes back (0: not due)
  };
  class Listener;
  friend class Listener;

  CGameNpc* Place(const LoopbackSpawn& spawn);
  void SendGridEnter(uint32_t to, CGameCreature* creature);
  // The NPC object a player's share puts in the world (his corpse, his
  // pet), null when it cannot be made; one of the id already there is shown
  // to him again instead and *there is set.
  CGameNpc* MakeShareNpc(uint32_t player, uint32_t objectId, int32_t npcId, const char* what, bool* there);
  void SendGridLeave(uint32_t id);
  void Refuse(uint32_t player, const char* what, const char* why, const char* notice = nullptr);
  // Tells the player of an item that reached his bag: "s2c_system_chat_with_item"
  // on the system channel, the item with the line.
  void TellItemGained(uint32_t player, CItemInstance* item);
  // Tells the player of a shop trade: the line of that key filled with the
  // item's name and the amount, the item with the line.
  void TellTrade(uint32_t player, CItemInstance* item, const char* key, uint32_t amount);
  void SendDamageList(CReleaseAction* release);
  // The first count blows of the release's damage list told to the players
  // they concern, one line each on the fight channel.
  void TellBlows(CReleaseAction* release, int count);
  // One line to the player on the fight channel.
  void TellFight(uint32_t player, const std::string& text);
  // The player's team tables and changed skill figures (uses, damage
  // dealt), the creature sync's "s2c_team_damage" his statistics window reads.
  void SendSkillStats(uint32_t player);
  // The deaths and level gains the engine told of, then the data changes.
  void Flush();
  uint32_t NextRandom();
  bool Roll(float rate);
  void OnDeath(CGameCreature* dead, CGameCreature* killer);
  void FillLoot(CGameNpc* npc, CGameUser* killer);
  void CountKill(CGameUser* user, CGameNpc* npc);
  void StepMoves();
  // Where a creature whose walk would end inside the foe it fights stands
  // instead (true and the place) (loopback_world.cpp).
  bool StandBesideFoe(CGameCreature* c, float x, float y, float* place) const;
  // The target of each creature the AI leads, when it changed since the
  // players last heard it: the sync system's 112 to all.
  void StepTargets();
  void StepRespawns();
  // Players whose fight is over leave battle; each change is told.
  void StepBattles();
  // The player's battle state, when it changed since he and his viewers
  // last heard it: "sev_cre_enter_battle" or "sev_cre_leave_battle" to all.
  void TellBattle(uint32_t player);
  // The end of the player's own skill use with that reason, carrying
  // whether he is in battle now.
  void SendSkillUseEnd(uint32_t player, int32_t skillId, int reason);
  // The long walks' legs told to the players, their ends logged.
  void StepAutoWalks();
  // The scene object keeps its table id (its waypoints are keyed by it).
  void KeepSceneRecord(int32_t sceneId, const std::string& file);
  // Players and creatures near each other see each other (the view pairs
  // the monsters' search reads); far apart they do not.
  void StepViews();
  // A player's greatest life at a level.
  int32_t PlayerLife(int level) const {
    return m_playerLife > 0 ? m_playerLife : kLoopbackLifePerLevel * (level > 0 ? level : 1);
  }

  LoopbackWorldOut* m_out;
  bool m_started = false;
  std::unique_ptr<Listener> m_listener;
  class CGameSystemMgr* m_systems = nullptr;
  class CGameWorld* m_world = nullptr;
  class CGameScene* m_scene = nullptr;
  std::vector<Spawned> m_spawnState;
  std::vector<uint32_t> m_corpses;  // the corpses laid down outside the spawn list
  std::map<uint32_t, uint32_t> m_pets;  // a player's pet out: player to pet
  std::vector<LoopbackSpawn> m_spawns;
  std::vector<LoopbackSpawn> m_people;
  std::vector<uint32_t> m_players;
  std::map<uint32_t, int32_t> m_kills;
  // The last point each creature was told to walk to.
  std::map<uint32_t, std::pair<float, float>> m_walks;
  // The target each creature was last told to have.
  std::map<uint32_t, int32_t> m_toldTargets;
  // The point of each player's long walk under way.
  std::map<uint32_t, std::pair<float, float>> m_autoWalks;
  uint32_t m_elapsedMs = 0;
  uint32_t m_random = 1;
  uint32_t m_nextNpcId = 0;
  int32_t m_playerLife = 0;
  int32_t m_playerEntryLife = 0;
  bool m_guildMembers = false;
  int32_t m_playerExp = 0;
  int32_t m_playerWorldChat = 0;
  int32_t m_monsterLife = 0;
  bool m_ownRegistrations = false;
  bool m_ownClock = false;  // the server clock is this world's
  bool m_localized = false;
  std::vector<std::pair<uint32_t, uint32_t>> m_deaths;  // (dead, killer)
  std::vector<uint32_t> m_levelUps;
  std::vector<uint32_t> m_dirtyPlayers;
  std::map<uint32_t, std::unique_ptr<CUserTask>> m_tasks;
  std::set<std::pair<uint32_t, uint32_t>> m_views;  // (player, creature)
  // The players the others last heard of as in battle.
  std::set<uint32_t> m_toldInBattle;
  // Since when (the clock's milliseconds) each player in battle has had no
  // foe that still fights.
  std::map<uint32_t, uint32_t> m_quietSince;
  // The players' records as they left, by database id.
  std::map<int64_t, ev_base::EvDict> m_records;
};
