// A hostile server on 127.0.0.1: after a valid handshake it sends a bounded,
// seeded stream of random, truncated, oversized, wrongly sequenced and wrongly
// scrambled frames, one hostile frame per connection between good ones. The
// client session must drop the frame or close, with a log line either way,
// deliver every good message intact and nothing else, and keep its buffers
// and its number of sessions bounded.
#include <gtest/gtest.h>

#include <malloc.h>

#include <memory>

#include "net/ev_net_client_tcp.h"
#include "net_test_util.h"
#include "support/sanitizer_allocator.h"

using namespace nettest;

namespace {

// What one hostile frame does to the stream.
enum Kind {
  RANDOM_BYTES,       // noise where a header should start
  TRUNCATED,          // a header promising more than comes, then the peer hangs up
  OVERSIZED_BODY,     // a body size above the largest frame
  OVERSIZED_BITS,     // a bit count above the largest bit part
  BAD_FLAGS,          // the marker bits of the flags wrong
  WRONG_SEQUENCE,     // a sequence other than the expected one
  WRONG_KEY,          // scrambled with a key that is not the session's
  COMPRESSED_NOISE,   // marked compressed, body no LZO stream
  SHORT_OF_BITS,      // a body shorter than its own bit part
  KIND_COUNT
};

// Whether the session may stay after the frame: only a frame whose damage is
// inside its own body can be dropped alone; the rest break the stream.
bool MayStay(Kind kind) { return kind == COMPRESSED_NOISE || kind == RANDOM_BYTES; }

class Rng {
 public:
  explicit Rng(uint32_t seed) : m_x(seed ? seed : 1) {}
  uint32_t Next() {
    m_x ^= m_x << 13;
    m_x ^= m_x >> 17;
    m_x ^= m_x << 5;
    return m_x;
  }
  uint32_t Below(uint32_t n) { return Next() % n; }

 private:
  uint32_t m_x;
};

// Heap bytes in use, where the allocator can tell (not under a sanitizer).
size_t HeapInUse() { return evtest::SanitizerAllocator() ? 0 : mallinfo2().uordblks; }

class HostilePeerTest : public NetTest {
 protected:
  // One connection: handshake with a fresh seed, good frames, one hostile
  // frame, and a good frame after it when the session stayed.
  void Round(Rng& rng, Kind kind) {
    SCOPED_TRACE(testing::Message() << "round " << m_round << " kind " << kind);
    ++m_round;
    RawPeer peer;
    ASSERT_TRUE(peer.Listen());
    ClientEvents events;
    EV_NetClientTcp* client = StartClient(&events, peer.Port());
    ASSERT_NE(client, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return peer.TryAccept(); }));
    ASSERT_TRUE(PumpUntil([&] { return client->GetState() == EV_NET_STATE_HANDSHAKE; }));

    const uint32_t seed = rng.Next() | 1;
    uint8_t key[EV_NET_KEY_SIZE];
    EV_NetClientTcp::MakeKey(seed, key);
    ASSERT_TRUE(peer.Send(SystemFrame(0, EV_NET_MSG_HANDSHAKE, {EV_NET_PROTOCOL_CHECK, seed})));
    ASSERT_TRUE(PumpUntil([&] { return !events.connects.empty(); }));
    ASSERT_EQ(events.connects, std::vector<int>{EV_NET_CONNECT_OK});

    unsigned seq = 1;
    std::vector<Bytes> sent;
    auto good = [&] {
      Bytes body = Noise(1 + rng.Below(300), rng.Next());
      Bytes frame = MessageFrame(seq, body);
      if (rng.Below(2)) {
        frame[0] |= EV_NET_FLAG_SCRAMBLED;
        XorFrame(frame, key, EV_NET_KEY_SIZE);
      }
      seq = EvNetNextSequence(static_cast<uint16_t>(seq));
      sent.push_back(body);
      return frame;
    };
    for (uint32_t i = rng.Below(3); i > 0; --i) ASSERT_TRUE(peer.Send(good()));
    ASSERT_TRUE(PumpUntil([&] { return events.messages.size() == sent.size(); }));

    m_lines.clear();
    Bytes hostile;
    switch (kind) {
      case RANDOM_BYTES: hostile = Noise(1 + rng.Below(64), rng.Next()); break;
      case TRUNCATED: {
        Bytes full = MessageFrame(seq, Noise(20 + rng.Below(200), rng.Next()));
        hostile.assign(full.begin(), full.begin() + 1 + rng.Below(static_cast<uint32_t>(full.size() - 1)));
        break;
      }
      case OVERSIZED_BODY: hostile = MakeFrame(0x40, 0, EV_NET_MAX_BODY + 1 + rng.Below(1000), seq, Noise(16)); break;
      case OVERSIZED_BITS: hostile = MakeFrame(0x40, EV_NET_MAX_BITS + 1 + rng.Below(60000), 300, seq, Noise(300)); break;
      case BAD_FLAGS: hostile = MakeFrame(static_cast<uint8_t>(0x80 | rng.Below(0x40)), 0, 4, seq, Noise(4)); break;
      case WRONG_SEQUENCE:
        hostile = MessageFrame((seq + 1 + rng.Below(60000)) % 65001, Noise(8, rng.Next()));
        break;
      case WRONG_KEY: {
        uint8_t other[EV_NET_KEY_SIZE];
        EV_NetClientTcp::MakeKey(seed + 1 + rng.Below(1000), other);
        hostile = MessageFrame(seq, Noise(8, rng.Next()));
        hostile[0] |= EV_NET_FLAG_SCRAMBLED;
        XorFrame(hostile, other, EV_NET_KEY_SIZE);
        break;
      }
      case COMPRESSED_NOISE:
        hostile = MakeFrame(0x40 | EV_NET_FLAG_COMPRESSED, 0, 24, seq, Noise(24, rng.Next()));
        seq = EvNetNextSequence(static_cast<uint16_t>(seq));  // counted, then dropped
        break;
      case SHORT_OF_BITS: hostile = MakeFrame(0x40, 64, 4, seq, Noise(4)); break;
      default: FAIL();
    }
    ASSERT_TRUE(peer.Send(hostile));
    Pump(20);

    // A truncated frame, or noise that left half a frame waiting, ends only
    // when the peer gives up.
    // A closed session is deleted by a later tick: ask the engine first.
    auto alive = [&] { return m_device->HasClient(client); };
    const bool stayed = alive() && client->GetState() == EV_NET_STATE_ESTABLISHED &&
                        events.disconnects.empty();
    if (stayed && MayStay(kind) && client->GetReceiveRingHeld() == 0) {
      // Dropped: the stream goes on, the next good message arrives intact.
      EXPECT_FALSE(m_lines.empty()) << "a dropped frame must be logged";
      ASSERT_TRUE(peer.Send(good()));
      ASSERT_TRUE(PumpUntil([&] { return events.messages.size() == sent.size(); }));
      ++m_dropped;
    } else {
      if (stayed) {
        EXPECT_TRUE(kind == TRUNCATED || kind == RANDOM_BYTES) << "the session kept a broken stream";
        peer.Close();
      }
      ASSERT_TRUE(PumpUntil([&] { return !events.disconnects.empty(); }));
      EXPECT_FALSE(m_lines.empty()) << "a closed session must be logged";
      ++m_closed;
    }
    EXPECT_EQ(events.messages, sent) << "only the good messages arrive, each intact";
    if (alive()) {
      EXPECT_LE(client->GetReceiveRingHeld(), EV_NET_RING_SIZE);
      EXPECT_LE(client->GetSendRingCapacity(), EV_NET_SEND_RING_LIMIT);
      client->Release(0);
    }
    ASSERT_TRUE(PumpUntil([&] { return m_device->GetClientCount() == 0; }));
    EXPECT_TRUE(events.disconnects.size() <= 1);
  }

  int m_round = 0;
  int m_dropped = 0;
  int m_closed = 0;
};

TEST_F(HostilePeerTest, EveryHostileFrameIsDroppedOrClosesTheSessionWithALogLine) {
  struct Case {
    uint32_t seed;
    int rounds;
  } cases[] = {{1, 40}, {0xC0FFEE, 40}, {20240613, 40}};
  size_t heapAfterWarmUp = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "seed " << c.seed);
    Rng rng(c.seed);
    for (int r = 0; r < c.rounds; ++r) {
      // Every kind comes once in order, then they come at random.
      Kind kind = r < KIND_COUNT ? static_cast<Kind>(r) : static_cast<Kind>(rng.Below(KIND_COUNT));
      Round(rng, kind);
      if (HasFatalFailure()) return;
      if (m_round == KIND_COUNT) {
        heapAfterWarmUp = HeapInUse();
      }
    }
  }
  EXPECT_EQ(m_dropped + m_closed, m_round);
  EXPECT_GT(m_closed, 0);
  EXPECT_GT(m_dropped, 0);
  // A session and its rings are about 200 KB; after a hundred rounds the heap
  // holds no more than a few of them beyond where it stood.
  if (heapAfterWarmUp) {
    EXPECT_LT(HeapInUse(), heapAfterWarmUp + 1024 * 1024);
  }
}

}  // namespace
