// The loopback test server: the list, login and game servers of the login
// road on the project's own server sessions, for tests and for
// `./run.sh --loopback`. It is a test-support program, not a server product.
//
// The list server answers the request byte 12 with the login server's
// address; the login server invites with 5005, checks the 5001 login and
// answers with the server list, then redirects the chosen world to the game
// server with 5004 and three fresh tokens; the game server takes 1102 only
// with the tokens of the last redirect, lists the account's roles, creates,
// deletes and renames them and enters the game with 1103 and the set's
// count. Scenario switches bend the road (PIN, security password, queue,
// refusals, temporary account, maintenance, close reason, silent list) and
// choose what play is answered with: scripted shares, or with "world=1" the
// simulated sample world of loopback_world.h.
//
// Failure rule: a truncated, unknown or out-of-order message, or a frame the
// session rejects, closes that one session with one log line on the
// "Loopback" category; the other sessions go on. Everything runs from
// `Update` on the caller's thread.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/loopback/loopback_data.h"
#include "support/loopback/loopback_events.h"
#include "support/loopback/loopback_items.h"
#include "support/loopback/loopback_trade.h"
#include "support/loopback/loopback_world.h"

namespace ev_base {
class EvMemPacket;
}
class EV_NetClientTcp;
class EV_NetDevice;
class EV_NetServer;

// Codes the server refuses with (the client shows them; it does not read
// their meaning).
enum {
  LOOPBACK_REFUSE_GENERIC = 1,
  LOOPBACK_REFUSE_UNKNOWN_ACCOUNT = 2,
  LOOPBACK_REFUSE_WRONG_PASSWORD = 3,
  LOOPBACK_REFUSE_NOTICE = 14,     // with a date and a reason
  LOOPBACK_REFUSE_KEEP = 22,       // the connection stays open
  LOOPBACK_REFUSE_TEXT = 23,       // with a text
};
// Codes of 1106 and 1131.
enum {
  LOOPBACK_ROLE_NAME_TAKEN = 1,
  LOOPBACK_ROLE_BAD_REQUEST = 2,
  LOOPBACK_ROLE_MUST_RENAME = 3,
  LOOPBACK_ROLE_LIMIT = 5,
  LOOPBACK_ROLE_FACTION_LOCKED = 6,
};

struct LoopbackScenario {
  int pinKind = 0;              // 0 none, 1 or 2: the login answer asks for the PIN
  bool securityPassword = false;  // 1128 before the role list, checked with 1124
  int queue = 0;                // 1121 counts down from this before the role list
  uint32_t queueStepMs = 200;   // between two 1121
  int refuseCode = 0;           // every login is refused with this code
  uint32_t refuseDate = 0;      // code 14: seconds since 1970
  std::string refuseText;       // code 14 reason, code 23 text (GBK)
  uint32_t tempSeconds = 0;     // every account is temporary with these seconds left
  int maintenance = 0;          // 5004 is answered with 5003 and this code
  std::string closeReason;      // the game server says this with 3 and closes
  bool silentList = false;      // the list server never answers
  std::string bulletin;         // 1120 once at game entry (GBK), shown once in the default colour
  uint32_t dropAfterMs = 0;     // the game session is closed this long after game entry (0: never)
  // 1117 with LoopbackShortcutBlock right after game entry. Off by default:
  // the bar's tests ask for it.
  bool shortcut = false;
  // 1117 with LoopbackHealSlotBlock (the heal on the main bar's fifth slot)
  // when `shortcut` is off: the process test casts it with the mouse.
  bool healSlot = false;
  // The presentation events of LoopbackPresentEvents with 1113 after game
  // entry and the saved bar. Off by default: they name a creature that no
  // client system makes yet.
  bool presentEvents = false;
  // A system line and a centre line through "chat" right after game entry.
  bool chatNotice = false;
  // The NPC dialogue of loopback_npc_talk.h with 1116 after game entry.
  bool npcTalk = false;

  // The game master's share right after game entry: "s2cev_show_gm_ui" and
  // "EV_FirstEnterWorld".
  bool gm = false;
  // The items' share: the player's bags and equipment through "item" right
  // after game entry, and the answers to moves, splits, equipping, deletes
  // and uses.
  bool items = false;
  // The item dialogs' share (with the items' share): the sample smithing,
  // luck, enchant and seed items, an identify tool and a green ring in the
  // first bag; a smithing request is answered as a success (the target one
  // level up, the stone and luck items used) with its result.
  bool itemDialogs = false;
  // The object id of a second role whose worn items the server shows when
  // asked to inspect it (0: none).
  uint32_t seeEquipmentId = 0;
  // The trade share: the sample shop NPC opens its shop and answers buys
  // and sales (with "items" for the bags they change); the point shop; the
  // player's own stall.
  bool shop = false;
  // The skill share: the study window opens at game entry ("skill"), and
  // studies, talent changes and removals are answered.
  bool skillStudy = false;
  // The skill share: "sev_skill_added" per role skill right after game
  // entry, and each "cev_use_a_skill" answered with the use's begin, the
  // release's stage events, the damage list (command 114) and its end.
  bool skills = false;
  // Every skill use is refused: its end with reason 0 at once.
  bool refuseSkills = false;
  // The community share (loopback_community.h): rankings, schools and the
  // anti-bot quiz.
  bool community = false;
  // The team share: the player's team of two, the loot mode, a join request
  // and an invitation through "team" right after game entry.
  bool team = false;
  // The raid share: a raid of four teams, the player leading the first with
  // kLoopbackTeamFriendName; a member swap the leader asks for is made and told back.
  bool raid = false;
  // The mail share: the mailbox and the contact list after game entry, the
  // mailbox NPC and the mail and contact requests answered (loopback_mail.h).
  bool mail = false;
  // The task share: the task record and the sample NPC's task dialogue
  // through "task" right after game entry; accepts and finishes answered.
  bool task = false;
  // The dungeon share (loopback_dungeon.h): the dungeon team, the running
  // dungeon and its messages through "dungeon" right after game entry.
  bool dungeon = false;
  // The instance share: the queue, the ready box, camp-battle updates, a
  // message and the team's join window through "ectype" after game entry.
  bool ectype = false;
  // The order, calendar and achievement share (loopback_ordcal.h).
  bool ordcal = false;
  // The guild share (loopback_guild.h): the role's guild, a join, a leave,
  // a change, a territory and its bank after game entry (and an invitation
  // with guildInvite);
  // guild requests are recorded.
  bool guild = false;
  // The guild share's invitation from another guild ("guildinvite"): off,
  // since the sample role already leads his own guild.
  bool guildInvite = false;
  // The attribute panel's share: illusion requests ("creature") answered
  // with the illusion update and a custom message ("misc") echoed back.
  bool attrib = false;
  // The war share: the war area (city) at war, told through the sync
  // system's command 119 right after game entry (0: none).
  int32_t warArea = 0;
  // The battle and misc share (loopback_battle.h): a duel invitation, the
  // PK mode, the birth notice and monster talk after game entry.
  bool battle = false;

  // The loot and pet share: a dead monster with its bag and the player's
  // combat pet enter the view after the scene, and the pet's record (201).
  bool lootPet = false;
  // The soul share: the stone-making dialog opened right after game entry;
  // its make and stop requests answered with the result (made, not made).
  bool soul = false;
  // The dead-player scenario: the player dies right after game entry and
  // may revive at once (1), or died 300 s earlier (2); 0: alive. In the
  // world (world=1) the world's player dies, and the world revives him.
  int dead = 0;
  // The question scenario (with "task"): the sample question task held and
  // its first question asked after the record; the answer gets its verdict.
  bool question = false;

  // The world share (loopback_world.h): the sample scene simulated with the
  // shared game systems; walks, skill uses, loot clicks, task hand-ins and
  // revivals are answered by the world instead of the scripted shares. Off
  // by default: the scripted shares' tests ask for their own answers.
  bool world = false;
  // The world share's player life (0: 1000 a level), the experience the
  // player starts with toward his next level, the monsters' life and the
  // drop seed.
  int32_t worldLife = 0;
  int32_t worldExp = 0;
  // The world-channel lines the player has said already when he enters.
  int32_t worldChatLines = 0;
  int32_t worldMonsterLife = 0;  // the monsters' life (0: their rows')
  // The life a player enters the world with, when below his greatest ("wounded";
  // 0: a full life): a potion or a heal has something to give back.
  int32_t worldWounded = 0;
  uint32_t worldSeed = 1;
  // The class gauge a fighter of the world enters with ("gauge", 0 to 100;
  // -1: a full one).
  int32_t worldGauge = -1;

  // "key=value" (pin, security, queue, queuestep, refuse, refusedate, refusetext, temp,
  // maintenance, closereason, silentlist, bulletin, dropafter, shortcut, present, chatnotice,
  // npctalk, gm, items, seeequip, shop, skillstudy, skills, skillrefuse, community, team, raid,
  // task, dungeon, ectype, ordcal, guild, guildinvite, war, battle, attrib, lootpet, soul, mail, itemdlg,
  // dead, question,
  // healslot, world, life, wounded, exp, worldchat, wolflife, seed, gauge); texts are UTF-8.
  bool Set(const std::string& option);
};

// One event or message a client sent that the server keeps for the caller.
struct LoopbackReceived {
  std::string account;
  int message = 0;      // 1, 1116, 1117, 1119, 1120, 1122, 1123
  int system = 0;       // 1117 and 1: the system id
  std::string systemName;
  int command = 0;      // 1: the command
  LoopbackEvent event;  // 1116 and 1117
  std::string body;     // the rest of the message as received
};

// The scene entered right after game entry: the scene object's id and the
// player's place, in the sample scene's walled yard.
enum : uint32_t { LOOPBACK_SCENE_OBJECT_ID = 900001 };
// The sample NPC that stands near the player once the scene is entered.
enum : uint32_t { LOOPBACK_SAMPLE_NPC_OBJECT_ID = 900101 };
enum : int32_t { LOOPBACK_SAMPLE_NPC_ID = 101 };
// The loot and pet share: the dead monster (a sample NPC row), the money and
// item count of its bag, and the player's pet with its slot.
enum : uint32_t { LOOPBACK_LOOT_MONSTER_OBJECT_ID = 900102, LOOPBACK_PET_OBJECT_ID = 900103 };
enum : int32_t { LOOPBACK_LOOT_ITEMS = 2, LOOPBACK_PET_SLOT = 0 };
// What the share answers with: the bag's entries (250 in money, the sample
// sword), the roll offered at entry, and the carried pet's life and level.
enum : int32_t {
  LOOPBACK_LOOT_MONEY_ENTRY = 1,
  LOOPBACK_LOOT_SWORD_ENTRY = 2,
  LOOPBACK_LOOT_MONEY = 250,
  LOOPBACK_LOOT_SWORD_ITEM = 1001,
  LOOPBACK_ROLL_NUMBER = 5,
  LOOPBACK_ROLL_ENTRY = 31,
  LOOPBACK_ROLL_POINTS = 87,  // what the player alone rolling for the sword throws
  LOOPBACK_PET_HP = 420,
  LOOPBACK_PET_MAX_HP = 600,
  LOOPBACK_PET_GAUGE = 35,
  LOOPBACK_PET_LEVEL = 12,
  LOOPBACK_PET_EXP = 3400,
};
// The other member of the team share, and the players who ask to join the
// player's team and who invite him into theirs.
enum : uint64_t { LOOPBACK_TEAM_FRIEND_ROLE = 880001 };
extern const char kLoopbackTeamFriendName[];
extern const char kLoopbackTeamAsker[];
extern const char kLoopbackTeamStranger[];
enum : uint32_t { LOOPBACK_TEAM_FRIEND_OBJECT = 880501 };
// The instance share: the sample instance, the enter value its ready box
// hands back, and the first camp-battle member's id.
enum : int32_t { LOOPBACK_ECTYPE_ID = 101 };
enum : uint32_t { LOOPBACK_ECTYPE_ENTER_VALUE = 515151, LOOPBACK_ECTYPE_MEMBER = 770001 };
// The instance's objects and queue weight the inspection answers name.
enum : uint32_t { LOOPBACK_ECTYPE_OBJECT = 660001, LOOPBACK_ECTYPE_WEIGHT = 40 };
// The two names an inspection of an object's or a weight's users answers.
extern const char* const kLoopbackEctypeNames[2];
// The task share: the sample task, held and tracked at entry and handed in
// at the sample NPC; the hand-in dialogue's text.
enum : uint32_t { LOOPBACK_TASK_HELD = 1 };
extern const char kLoopbackTaskDialogText[];
// The question scenario: the sample question task and its first question,
// whose first choice is the right one.
enum : uint32_t {
  LOOPBACK_QUESTION_TASK = 2,
  LOOPBACK_QUESTION_LIVES = 3,
  LOOPBACK_QUESTION_LEFT = 3,
  LOOPBACK_QUESTION_CHOICES = 3,
};
extern const char* const kLoopbackQuestionChoices[LOOPBACK_QUESTION_CHOICES];
extern const char kLoopbackQuestion[];
constexpr float kLoopbackSampleNpcX = 2610.0f;
constexpr float kLoopbackSampleNpcY = 2490.0f;
constexpr float kLoopbackSceneX = 2550.0f;
constexpr float kLoopbackSceneY = 2450.0f;

// The mail share's mailbox of a session: what the player read, took and
// deleted.
struct LoopbackMailState {
  bool giftRead = false;
  bool itemTaken = false;
  bool moneyTaken = false;
  bool deleted = false;
};

class LoopbackServer {
 public:
  struct Config {
    std::string host = "127.0.0.1";
    int listPort = 0;   // 0: a free port
    int loginPort = 0;
    int gamePort = 0;
  };

  // The device serves the three listeners; without one the server makes,
  // ticks and frees its own.
  explicit LoopbackServer(EV_NetDevice* device = nullptr);
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  LoopbackData& GetData() { return m_data; }
  LoopbackClientData& GetClientData() { return m_clientData; }
  LoopbackEventList& GetEvents() { return m_events; }
  LoopbackScenario& GetScenario() { return m_scenario; }

  // Listens on the three ports; false (one log line) when one cannot listen.
  bool Start(const Config& config);
  void Stop();
  // Ticks its own device, then runs the timed steps (the queue).
  void Update(int elapsedMs);

  int GetListPort() const { return m_ports[LIST]; }
  int GetLoginPort() const { return m_ports[LOGIN]; }
  int GetGamePort() const { return m_ports[GAME]; }
  int GetSessionCount() const { return static_cast<int>(m_sessions.size()); }

  // An engine event to the session that plays the account: 1113, or 1114
  // through the named game system.
  bool SendEvent(const std::string& account, const std::string& event,
                 const std::vector<LoopbackArg>& args, const char* system = nullptr);
  // A game-system command (message 1) to the session that plays the
  // account: the named system's id, the command and the body's bytes, and
  // the body's bits as '0'/'1' in order.
  bool SendSystemCommand(const std::string& account, const char* system, int command, const std::string& body,
                         const std::string& bits = "");
  const std::vector<LoopbackReceived>& GetReceived() const { return m_received; }

  // The tokens of the last redirect (zeros before the first).
  void GetLastTokens(uint32_t* t1, uint32_t* t2, uint64_t* t3) const;

 private:
  enum Listener { LIST = 0, LOGIN = 1, GAME = 2, LISTENERS = 3 };
  enum State {
    WAIT_LIST,      // list: the request byte
    WAIT_LOGIN,     // login: 5001
    WAIT_PIN,       // login: 5002
    SELECT_WORLD,   // login: 5004
    REDIRECTED,     // login: nothing more
    WAIT_TOKENS,    // game: 1102
    QUEUED,         // game: counting down 1121
    WAIT_SECURITY,  // game: 1124
    SELECT_ROLE,    // game: 1103, 1104, 1105
    IN_GAME,        // game: events and game messages
  };
  struct Session {
    Listener listener = LIST;
    State state = WAIT_LIST;
    std::string account;
    int queueLeft = 0;
    uint32_t queueWaitMs = 0;
    uint32_t securityLow = 0;
    uint32_t securityHigh = 0;
    uint32_t inGameMs = 0;
    LoopbackItemState items;
    // The warehouse: one 4 x 6 bag until the first talk to its NPC.
    std::vector<LoopbackBag> bank;
    uint32_t bankMoney = 0;
    // The object id the player trades with; 0 outside a trade.
    uint32_t tradePartner = 0;
    // The serials the player put up in the trade.
    std::vector<uint32_t> tradeOffer;
    // The point shop: the player's points and the goods sold by index.
    int32_t shopPoints = LOOPBACK_SHOP_POINTS;
    std::map<int32_t, int32_t> pointGoodsSold;
    // The player's own stall (from each game entry).
    LoopbackStall stall;
    // The player's skill levels by id, taken from the role at the first
    // skill request.
    std::map<int, int> skills;
    bool skillsKnown = false;
    // The skill use the server is answering (loopback_skills.h).
    LoopbackCast cast;
    // The team finder's posted wishes: three pairs of u32 type and target.
    std::string teamBuildPost;
    // The mail share's mailbox.
    LoopbackMailState mail;
    // The player is dead in the server's view (the dead-player scenario).
    bool dead = false;
    // The world share's player (its object id); 0 outside the world.
    uint32_t worldPlayer = 0;
    // Back at the role list from the game: the play the client sent before
    // it heard the answer still comes in, and is dropped.
    bool leftGame = false;
    // Set when the session's player was taken out of the world by a newer
    // login of its account: the session closes at the next world step.
    const char* closeWhy = nullptr;
  };
  struct Redirect {
    bool valid = false;
    std::string account;
    uint32_t t1 = 0;
    uint32_t t2 = 0;
    uint64_t t3 = 0;
  };
  class Notify;
  friend class Notify;

  void OnAccept(Listener listener, EV_NetClientTcp* session);
  void OnClose(EV_NetClientTcp* session);
  void OnReceive(Listener listener, EV_NetClientTcp* session, ev_base::EvMemPacket* packet);
  void OnError(Listener listener, EV_NetClientTcp* session);

  // Each answers false when the session must close (it has logged why).
  bool OnList(EV_NetClientTcp* s, Session& state, ev_base::EvMemPacket& in);
  bool OnLogin(EV_NetClientTcp* s, Session& state, int id, ev_base::EvMemPacket& in);
  bool OnGame(EV_NetClientTcp* s, Session& state, int id, ev_base::EvMemPacket& in);
  bool OnGameLogin(EV_NetClientTcp* s, Session& state, ev_base::EvMemPacket& in);
  bool OnRoleMessage(EV_NetClientTcp* s, Session& state, int id, ev_base::EvMemPacket& in);
  bool OnPlayMessage(EV_NetClientTcp* s, Session& state, int id, ev_base::EvMemPacket& in);
  bool OnCreateRole(EV_NetClientTcp* s, Session& state, ev_base::EvMemPacket& in);
  bool OnEnterGame(EV_NetClientTcp* s, Session& state, ev_base::EvMemPacket& in);
  bool OnSecurity(EV_NetClientTcp* s, Session& state, ev_base::EvMemPacket& in);
  // A chat line comes back to its speaker as the "chat" system's line of a
  // player (flags 0x20) with the role's id and name.
  bool EchoChat(EV_NetClientTcp* s, Session& state, const LoopbackEvent& chat);
  bool SendChatEvent(EV_NetClientTcp* s, const std::string& event, const std::vector<LoopbackArg>& args);
  // The player's items through "item": the container and the equipment
  // whole, then each request answered with the notifications a server sends.
  bool SendItemRefresh(EV_NetClientTcp* s, Session& state);
  // In the world the player wears what the session's items say; the data
  // change that follows tells the client the armour they give.
  void WearWorldItems(Session& state);
  bool OnItemRequest(EV_NetClientTcp* s, Session& state, const LoopbackEvent& request);
  // The trade share's answers (loopback_trade.h).
  bool OnTradeRequest(EV_NetClientTcp* s, Session& state, const LoopbackEvent& request);
  // The own stall's requests ("stall"): items put on and taken off, the
  // slogan, opening and closing, the talk page; each answered with the
  // refreshed stall, the player's stall state or slogan (sync 120, 121) or
  // the talk page, as a server does.
  bool OnStallRequest(EV_NetClientTcp* s, Session& state, const LoopbackEvent& request);
  // The skill share (loopback_skills.h): the role's skills after game
  // entry, a use request or a study, and the stages of the running casts.
  bool SendSkillsAdded(EV_NetClientTcp* s, Session& state);
  bool OnSkillRequest(EV_NetClientTcp* s, Session& state, const LoopbackEvent& request);
  bool SendTeamShare(EV_NetClientTcp* s, Session& state);
  bool SendRaidShare(EV_NetClientTcp* s, Session& state);
  // The mail and contact share (loopback_mail.h).
  bool SendMailShare(EV_NetClientTcp* s, Session& state);
  bool OnMailRequest(EV_NetClientTcp* s, Session& state, const LoopbackEvent& request);
  // The gift mail's sword into the item share's bags, shown and told the
  // player; *given is false when the bags have no room. False only when a
  // message could not be sent.
  bool GiveMailSword(EV_NetClientTcp* s, Session& state, bool* given);
  // A mail the player sends: what goes with it leaves him, then the reply.
  bool OnSendMail(EV_NetClientTcp* s, Session& state, const std::vector<LoopbackArg>& args);
  bool SendTaskShare(EV_NetClientTcp* s, Session& state);
  bool SendEctypeShare(EV_NetClientTcp* s);
  // A command of the named system to that session; nothing (and true) when
  // the client does not list the system.
  bool SendSystemCommandTo(EV_NetClientTcp* s, const char* system, int command, const std::string& body);
  bool OnEctypeRequest(EV_NetClientTcp* s, const LoopbackEvent& request);
  bool OnTaskRequest(EV_NetClientTcp* s, int command, const std::string& body);
  // The question scenario (loopback_question_share.cpp).
  bool SendQuestion(EV_NetClientTcp* s);
  bool OnQuestionAnswer(EV_NetClientTcp* s, const std::string& body);
  // The team-finder share (loopback_teambuild_share.cpp): posts, searches
  // and deleted posts answered.
  bool OnTeamBuildRequest(EV_NetClientTcp* s, Session& state, int command, const std::string& body);
  bool OnSkillStudyRequest(EV_NetClientTcp* s, Session& state, const LoopbackEvent& request);
  void StepCasts(int elapsedMs);
  bool FinishCast(EV_NetClientTcp* s, Session& state);
  // The player enters the client's first scene row ("scene" command 101);
  // nothing when the client has no "scene" system or no scene row. With an
  // "npc" system the sample NPC then enters the view (command 102).
  bool SendSceneEntry(EV_NetClientTcp* s);
  // Back to the character selection (1121): the player leaves the scene
  // ("scene" command 105, which makes the client unload it) and the world,
  // then the answer (1125) lets the client change its stage.
  bool ReturnToSelection(EV_NetClientTcp* s, Session& state);
  bool SendLootPetShare(EV_NetClientTcp* s, const std::string& account, const LoopbackRole& role);
  // The loot and pet share's offers and answers (loopback_loot_pet_answers.cpp).
  bool SendLootPetOffers(EV_NetClientTcp* s);
  bool OnLootPetRequest(EV_NetClientTcp* s, Session& state, const LoopbackEvent& request);
  // The roll's outcome told to the player who answered it: the pass, or his
  // throw, which wins (and in the world the sword into his bag).
  bool TellRollResult(EV_NetClientTcp* s, Session& state, bool rolled);
  // The community share (loopback_community.h).
  bool SendCommunityEntry(EV_NetClientTcp* s);
  bool SendQuiz(EV_NetClientTcp* s);
  bool OnCommunityRequest(EV_NetClientTcp* s, const LoopbackEvent& request);
  // The dungeon share (loopback_dungeon.h).
  bool SendDungeonEntry(EV_NetClientTcp* s, Session& state);
  bool SendDungeonPair(EV_NetClientTcp* s);
  bool OnDungeonRequest(EV_NetClientTcp* s, Session& state, const LoopbackEvent& request);
  // The order, calendar and achievement share (loopback_ordcal.h).
  bool SendOrdCalShare(EV_NetClientTcp* s);
  // At every entry: the server's zone, which the minimap's clock shows its
  // time in, with the calendar's tip shown when `tip`.
  bool SendServerZone(EV_NetClientTcp* s, bool tip);
  bool OnOrdCalRequest(EV_NetClientTcp* s, const LoopbackEvent& request);
  // The soul share's dialog and its answers (false: the session closes).
  bool SendSoulShare(EV_NetClientTcp* s);
  bool OnSoulRequest(EV_NetClientTcp* s, const LoopbackEvent& request);
  // The guild share (loopback_guild.h); the role is listed at that level
  // (-1: the role's own; in the world, the world's player's).
  bool SendGuildEntry(EV_NetClientTcp* s, const LoopbackRole& role, int level = -1);
  // The answer to the territory shop query: two territories on offer.
  bool SendGuildTShop(EV_NetClientTcp* s);
  // The answer to the pet view's query (kind 0): the guild pet record.
  bool SendGuildPetInfo(EV_NetClientTcp* s);
  // The battle and misc share (loopback_battle.h).
  bool SendBattleShare(EV_NetClientTcp* s);
  bool OnBattleRequest(EV_NetClientTcp* s, Session& state, const LoopbackEvent& request);
  // The attribute panel's share.
  bool OnAttribRequest(EV_NetClientTcp* s, const LoopbackEvent& request);
  // The character frames' share (loopback_character_share.cpp): the target
  // the server keeps, told back; the player's death and revival.
  uint32_t PlayerObjectId(const Session& state);
  bool SendPlayerDeath(EV_NetClientTcp* s, Session& state);
  bool OnCharacterRequest(EV_NetClientTcp* s, Session& state, const LoopbackEvent& request);

  // After the tokens, the queue and the security password: the role list.
  bool ContinueGameLogin(EV_NetClientTcp* s, Session& state);
  bool SendLoginRefusal(EV_NetClientTcp* s, int code);
  // With a message id it starts the packet; without, it goes on with the one begun.
  bool SendServerList(EV_NetClientTcp* s, int messageId);
  bool SendRoleList(EV_NetClientTcp* s, Session& state);
  bool SendSecurityRequest(EV_NetClientTcp* s, Session& state);
  // The in-game session of the account; null with a line when there is none.
  EV_NetClientTcp* InGame(const std::string& account);
  // 1113, or 1114 through the named game system, to that session.
  bool SendEventTo(EV_NetClientTcp* s, const std::string& event, const std::vector<LoopbackArg>& args,
                   const char* system);
  bool Send(EV_NetClientTcp* s);
  // Sends what is queued, then lets the session go.
  void Close(EV_NetClientTcp* s, const char* why);

  LoopbackAccount* AccountOf(const Session& state) { return m_data.FindAccount(state.account); }
  // The world share (loopback_world_share.cpp): the player enters the world
  // after the scene, a request of play is the world's (true: it was), the
  // players of closed sessions leave.
  class WorldOut;
  friend class WorldOut;
  bool StartWorld();
  bool EnterWorld(EV_NetClientTcp* s, Session& state, const LoopbackRole& role);
  // The account's player, when one is in the world, leaves it for a newer
  // login or entry of the account; the session that had it closes.
  void ReplaceWorldPlayer(uint32_t player, const char* why);
  bool OnWorldRequest(EV_NetClientTcp* s, Session& state, int id, const LoopbackReceived& got, bool* handled);
  void StepWorld(int elapsedMs);
  const char* ListenerName(Listener l) const;

  EV_NetDevice* m_pDevice;
  bool m_ownDevice;
  EV_NetServer* m_servers[LISTENERS];
  std::unique_ptr<Notify> m_notify[LISTENERS];
  int m_ports[LISTENERS];
  Config m_config;
  std::map<EV_NetClientTcp*, Session> m_sessions;
  std::unique_ptr<ev_base::EvMemPacket> m_out;
  Redirect m_redirect;
  uint64_t m_random;
  LoopbackData m_data;
  LoopbackClientData m_clientData;
  LoopbackEventList m_events;
  LoopbackScenario m_scenario;
  std::vector<LoopbackReceived> m_received;
  std::vector<uint32_t> m_taskHeld, m_taskTracked;  // the task share's record
  uint32_t m_illusionItem = 0, m_illusionUsed = 0;   // the attribute share's record
  std::vector<int32_t> m_lootLeft;  // the loot share's entries still in the bag
  bool m_petOut = false;            // the loot share's pet is carried
  bool m_rollOpen = false;          // the loot share's roll waits for its answer
  bool m_questionOpen = false;      // the question scenario awaits an answer
  std::unique_ptr<LoopbackWorldOut> m_worldOut;  // a WorldOut
  std::unique_ptr<LoopbackGameWorld> m_world;  // the world share, when started
 public:
  // The world share's world; null without "world=1" or before Start.
  LoopbackGameWorld* GetWorld() { return m_world.get(); }
};
