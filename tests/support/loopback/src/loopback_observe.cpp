#include "support/loopback/loopback_observe.h"

#include <cstring>

#include "base/core/ev_mem_packet.h"
#include "support/loopback/loopback_messages.h"

const char kLoopbackObserveName[] = "Observed Wolf";

namespace {

class Writer {
 public:
  explicit Writer(ev_base::EvMemPacket& out) : m_out(out) {}
  void U8(uint8_t v) { m_out.WriteBytes(&v, 1); }
  void U16(uint16_t v) { m_out.WriteBytes(&v, 2); }
  void U32(uint32_t v) { m_out.WriteBytes(&v, 4); }
  void F32(float v) { m_out.WriteBytes(&v, 4); }
  void Str(const char* text) { m_out.WriteString(text); }
  // base, bonus, percent
  void Triple(int32_t base, int32_t bonus, int16_t percent) {
    U32(static_cast<uint32_t>(base));
    U32(static_cast<uint32_t>(bonus));
    U16(static_cast<uint16_t>(percent));
  }

 private:
  ev_base::EvMemPacket& m_out;
};

}  // namespace

void WriteLoopbackObserve(ev_base::EvMemPacket& out, uint32_t objectId) {
  out.BeginWrite();
  out.WriteU16(S2C_OBSERVE_DATA);
  Writer w(out);
  w.U32(LOOPBACK_OBSERVE_MASK);
  // Creature state.
  w.U32(objectId);
  w.Str(kLoopbackObserveName);
  w.U8(1);   // faction
  w.U8(2);   // party
  w.U32(5);  // model resource
  for (int i = 0; i < 3; ++i) w.U8(0);
  w.Triple(400, 50, 100);  // HP
  w.Triple(120, 0, 100);   // MP
  w.U16(10);               // dps base, min, max, reach-min
  w.U16(5);
  w.U16(9);
  w.U8(0);
  for (int i = 0; i < 5; ++i) w.Triple(20 + i, 0, 100);  // str ... spr
  for (int k = 0; k < 5; ++k) {
    w.Triple(30, 0, 100);
    w.Triple(40, 0, 100);
    w.F32(0.05f);
    w.F32(1.5f);
    w.F32(0.0f);
    w.U16(0);
  }
  w.U32(0);                              // ultra heal
  for (int i = 0; i < 8; ++i) w.F32(0);  // heal rate ... heal critical rate
  w.Triple(150, 0, 100);                 // move speed
  for (int i = 0; i < 7; ++i) w.Triple(0, 0, 100);  // hit ... parry, HP and MP recovery
  w.F32(0);                                         // HP absorb
  w.U32(LOOPBACK_OBSERVE_HP);
  w.U32(100);  // MP
  w.U16(LOOPBACK_OBSERVE_LEVEL);
  w.U32(1234);  // experience
  w.U32(0);     // nimbus
  w.U8(50);     // energy, recovery, stay, points
  w.U8(1);
  w.U8(0);
  w.U8(0);
  w.U16(0);   // PK value
  w.U32(99);  // money
  w.U8(1);    // in battle
  w.U8(0);    // dead
  w.U32(1);   // scene
  w.F32(2550.0f);
  w.F32(2450.0f);
  w.F32(0.0f);
  w.F32(1.0f);  // scale
  w.U32(5);     // model
  w.Str("");    // duel target
  w.U32(0);     // riding item
  w.U8(0);      // run cool-down
  w.U32(0);     // damage received in advance
  w.F32(1.5f);  // experience, nimbus and money rates
  w.F32(1.0f);
  w.F32(1.0f);
  w.U16(0);  // title
  w.U16(0);  // air path, rider
  w.U16(0);
  w.U32(0);  // talent points
  w.U32(0);  // instance runner
  for (int i = 0; i < 10; ++i) w.U32(1);
  w.Triple(0, 0, 100);
  w.Triple(0, 0, 100);
  w.F32(1.0f);
  w.F32(1.0f);
  for (int i = 0; i < 16; ++i) w.F32(0);
  for (int i = 0; i < 10; ++i) {
    w.U8(0);
    w.U32(0);
  }
  w.U16(1);  // enemies: the target, a player, 300 damage
  w.U32(LOOPBACK_OBSERVE_TARGET);
  w.U8(1);
  w.U32(300);
  // AI.
  w.U32(LOOPBACK_OBSERVE_TARGET);
  w.U32(LOOPBACK_OBSERVE_BOSS);
  w.U16(1);
  w.U32(LOOPBACK_OBSERVE_TARGET);
  w.U32(900);
  w.U16(0);  // heal list
  w.U16(0);  // underlings
}
