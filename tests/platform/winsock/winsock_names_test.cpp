#include <string>

#include "ws_test_util.h"

using namespace wstest;

namespace {

// The address as its four bytes in memory (network order).
std::string Bytes(ULONG addr) {
  const unsigned char* b = reinterpret_cast<const unsigned char*>(&addr);
  return std::to_string(b[0]) + "." + std::to_string(b[1]) + "." + std::to_string(b[2]) + "." +
         std::to_string(b[3]);
}

TEST(WinsockNames, InetAddrReadsDottedForms) {
  struct Case {
    const char* text;
    const char* bytes;   // null: INADDR_NONE
  } cases[] = {
      {"127.0.0.1", "127.0.0.1"},
      {"10.1.2.3", "10.1.2.3"},
      {"0.0.0.0", "0.0.0.0"},
      {"255.255.255.254", "255.255.255.254"},
      {"192.168.001.010", "192.168.1.8"},   // leading zero: octal
      {"0x7f.0.0.0x1", "127.0.0.1"},
      {"0XC0.0xA8.0.1", "192.168.0.1"},
      {"1.2.3", "1.2.0.3"},
      {"1.2.772", "1.2.3.4"},
      {"10.65535", "10.0.255.255"},
      {"1.16777215", "1.255.255.255"},
      {"2130706433", "127.0.0.1"},
      {"0", "0.0.0.0"},
      {"127.0.0.1 trailing", "127.0.0.1"},   // the address ends at a blank
      {"", nullptr},
      {" 127.0.0.1", nullptr},
      {"localhost", nullptr},
      {"1.2.3.256", nullptr},
      {"256.1.1.1", nullptr},
      {"1.2.65536", nullptr},
      {"1.16777216", nullptr},
      {"4294967296", nullptr},
      {"99999999999999999999", nullptr},
      {"1.2.3.4.5", nullptr},
      {"1..2.3", nullptr},
      {"1.2.3.4.", nullptr},
      {".1.2.3", nullptr},
      {"08.1.1.1", nullptr},
      {"0x", nullptr},
      {"0xg.1.1.1", nullptr},
      {"-1.2.3.4", nullptr},
      {"+1.2.3.4", nullptr},
      {"1.2.3.4x", nullptr},
      {"1,2,3,4", nullptr},
  };
  for (const Case& c : cases) {
    ULONG a = inet_addr(c.text);
    if (c.bytes) {
      EXPECT_EQ(c.bytes, Bytes(a)) << '"' << c.text << '"';
    } else {
      EXPECT_EQ(INADDR_NONE, a) << '"' << c.text << "\" gave " << Bytes(a);
    }
  }
  EXPECT_EQ(INADDR_NONE, inet_addr(nullptr));
  // The broadcast address reads as the same value as a failure.
  EXPECT_EQ(INADDR_NONE, inet_addr("255.255.255.255"));
}

TEST(WinsockNames, InetNtoaWritesDottedText) {
  for (const char* text : {"127.0.0.1", "0.0.0.0", "255.255.255.255", "10.200.3.45"}) {
    in_addr a;
    a.s_addr = inet_addr(text);
    EXPECT_STREQ(text, inet_ntoa(a));
  }
  in_addr b;
  b.S_un.S_un_b.s_b1 = 192;
  b.S_un.S_un_b.s_b2 = 168;
  b.S_un.S_un_b.s_b3 = 7;
  b.S_un.S_un_b.s_b4 = 9;
  EXPECT_STREQ("192.168.7.9", inet_ntoa(b));
}

TEST(WinsockNames, ByteOrderIsNetworkOrder) {
  u_short port = htons(0x1234);
  const unsigned char* p = reinterpret_cast<const unsigned char*>(&port);
  EXPECT_EQ(0x12, p[0]);
  EXPECT_EQ(0x34, p[1]);
  EXPECT_EQ(0x1234, ntohs(port));
  ULONG v = htonl(0x7f000001u);
  EXPECT_EQ("127.0.0.1", Bytes(v));
  EXPECT_EQ(0x7f000001u, ntohl(v));
  EXPECT_EQ(inet_addr("127.0.0.1"), htonl(0x7f000001u));
}

using WinsockHosts = WinsockTest;

TEST_F(WinsockHosts, LooksUpLocalhost) {
  hostent* h = gethostbyname("localhost");
  ASSERT_NE(nullptr, h) << WSAGetLastError();
  EXPECT_EQ(AF_INET, h->h_addrtype);
  EXPECT_EQ(4, h->h_length);
  ASSERT_NE(nullptr, h->h_name);
  EXPECT_GT(std::strlen(h->h_name), 0u);
  ASSERT_NE(nullptr, h->h_aliases);
  ASSERT_NE(nullptr, h->h_addr_list);
  ASSERT_NE(nullptr, h->h_addr_list[0]);
  EXPECT_EQ(h->h_addr_list[0], h->h_addr);
  EXPECT_EQ(127, static_cast<unsigned char>(h->h_addr[0]));
  int n = 0;
  while (h->h_addr_list[n]) ++n;
  EXPECT_LE(n, 16);

  // A dotted text is its own answer.
  h = gethostbyname("127.0.0.1");
  ASSERT_NE(nullptr, h) << WSAGetLastError();
  ULONG a;
  std::memcpy(&a, h->h_addr, 4);
  EXPECT_EQ(inet_addr("127.0.0.1"), a);
  EXPECT_EQ(nullptr, h->h_addr_list[1]);
}

TEST_F(WinsockHosts, BadNamesFailWithALookUpError) {
  EXPECT_EQ(nullptr, gethostbyname(""));
  EXPECT_EQ(WSAHOST_NOT_FOUND, WSAGetLastError());
  EXPECT_EQ(nullptr, gethostbyname(nullptr));
  EXPECT_EQ(WSAEFAULT, WSAGetLastError());
}

TEST_F(WinsockHosts, LocalAddressOfABoundSocket) {
  SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_NE(INVALID_SOCKET, s);
  sockaddr_in a = Loopback(0);
  ASSERT_EQ(0, bind(s, reinterpret_cast<sockaddr*>(&a), sizeof(a)));
  sockaddr_in out;
  std::memset(&out, 0xee, sizeof(out));
  int len = sizeof(out);
  ASSERT_EQ(0, getsockname(s, reinterpret_cast<sockaddr*>(&out), &len));
  EXPECT_EQ(static_cast<int>(sizeof(out)), len);
  EXPECT_EQ(AF_INET, out.sin_family);
  EXPECT_STREQ("127.0.0.1", inet_ntoa(out.sin_addr));
  EXPECT_NE(0, ntohs(out.sin_port));
  EXPECT_EQ(0, std::memcmp(out.sin_zero, "\0\0\0\0\0\0\0\0", 8));
}

}  // namespace
