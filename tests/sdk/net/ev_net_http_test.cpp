#include "net/ev_net_http.h"

#include <gtest/gtest.h>

#include <memory>

#include "http_test_server.h"
#include "net_test_util.h"

using namespace nettest;

namespace {

class HttpTest : public NetTest {
 protected:
  // A client bound to any local address and connected to the test server.
  std::unique_ptr<EV_NetClientHttp> Open(HttpTestServer& server) {
    std::unique_ptr<EV_NetClientHttp> client(
        static_cast<EV_NetClientHttp*>(m_device->CreateClient(EV_NET_KIND_HTTP)));
    EXPECT_TRUE(client->Bind("localhost", 0, nullptr));
    EXPECT_TRUE(client->Connect("127.0.0.1", server.Port())) << AllLines();
    return client;
  }

  static std::string ReadAllBody(EV_NetClientHttp& client, std::vector<size_t>* chunks) {
    std::string body;
    for (int i = 0; i < 100; ++i) {
      const char* chunk = client.ReadBody();
      if (!chunk) break;
      chunks->push_back(strlen(chunk));
      body += chunk;
    }
    return body;
  }
};

TEST_F(HttpTest, RequestTextHasTheFixedForm) {
  EV_NetClientHttp client;
  // Without a local host the bind fails, but host and port are kept.
  EXPECT_FALSE(client.Connect("example", 8080));
  EXPECT_TRUE(HasLine("EvNet: bind socket error, IP=, Port=0\n")) << AllLines();
  const char* request = client.BuildRequest("/list.txt");
  ASSERT_NE(request, nullptr);
  EXPECT_STREQ(request,
               "GET /list.txt HTTP/1.1\r\n"
               "Host:example:8080\r\n"
               "Accept:*/*\r\n"
               "Connection:Keep-Alive\r\n"
               "\r\n");
  EXPECT_EQ(strlen(request), 80u);
}

TEST_F(HttpTest, PathsThatCannotFormARequestGiveNone) {
  EV_NetClientHttp client;
  EXPECT_EQ(client.BuildRequest(nullptr), nullptr);
  EXPECT_EQ(client.BuildRequest("/a\r\nX-Injected: 1"), nullptr);
  EXPECT_TRUE(HasLine("EvNet: http request path refused\n"));
  EXPECT_EQ(client.BuildRequest("/b\nc"), nullptr);
  std::string longPath = "/" + std::string(1000, 'p');
  EXPECT_EQ(client.BuildRequest(longPath.c_str()), nullptr);
  EXPECT_FALSE(client.SendRequest(longPath.c_str()));
  // With no host and port 0 the request is 61 bytes plus the path; 1,023
  // bytes and the terminator fill the buffer.
  std::string fits = "/" + std::string(961, 'q');
  const char* request = client.BuildRequest(fits.c_str());
  ASSERT_NE(request, nullptr);
  EXPECT_EQ(strlen(request), 1023u);
  std::string over = fits + "q";
  EXPECT_EQ(client.BuildRequest(over.c_str()), nullptr);
  EXPECT_TRUE(HasLine("EvNet: http request too long (1024)\n")) << AllLines();
}

TEST_F(HttpTest, GetReadsStatusHeaderAndBody) {
  HttpTestServer server("HTTP/1.1 404 Not Found\r\nContent-Length: 3\r\n\r\nabc");
  ASSERT_GT(server.Port(), 0);
  auto client = Open(server);
  EXPECT_EQ(client->GetStatusCode(), -1);
  ASSERT_TRUE(client->SendRequest("/missing.txt"));
  int length = 0;
  const char* header = client->ReadHeader(&length);
  ASSERT_NE(header, nullptr);
  EXPECT_STREQ(header, "HTTP/1.1 404 Not Found\r\nContent-Length: 3\r\n\r\n");
  EXPECT_EQ(length, static_cast<int>(strlen(header)));
  EXPECT_EQ(client->GetStatusCode(), 404);
  std::vector<size_t> chunks;
  EXPECT_EQ(ReadAllBody(*client, &chunks), "abc");
  // The header is kept; asking again reads nothing.
  int again = 0;
  EXPECT_STREQ(client->ReadHeader(&again), header);
  EXPECT_EQ(again, length);
  EV_NetAddress peer;
  EXPECT_TRUE(client->GetPeerAddress(&peer));
  EXPECT_EQ(peer.m_port, server.Port());
  client->Release(0);
  EXPECT_EQ(server.Request(), "GET /missing.txt HTTP/1.1\r\nHost:127.0.0.1:" +
                                  std::to_string(server.Port()) +
                                  "\r\nAccept:*/*\r\nConnection:Keep-Alive\r\n\r\n");
}

TEST_F(HttpTest, ShortestHeaderIsNineteenBytes) {
  HttpTestServer server("HTTP/1.1 200 OK\r\n\r\n");
  auto client = Open(server);
  ASSERT_TRUE(client->SendRequest("/"));
  int length = 0;
  client->ReadHeader(&length);
  EXPECT_EQ(length, 19);
  EXPECT_EQ(client->GetStatusCode(), 200);
  EXPECT_EQ(client->ReadBody(), nullptr);
}

TEST_F(HttpTest, LongBodyComesInChunks) {
  std::string body;
  for (int i = 0; i < 3000; ++i) body += static_cast<char>('a' + i % 26);
  HttpTestServer server("HTTP/1.1 200 OK\r\n\r\n" + body);
  auto client = Open(server);
  ASSERT_TRUE(client->SendRequest("/big"));
  client->ReadHeader(nullptr);
  std::vector<size_t> chunks;
  EXPECT_EQ(ReadAllBody(*client, &chunks), body);
  EXPECT_GE(chunks.size(), 3u);
  for (size_t n : chunks) EXPECT_LE(n, 1023u);
}

TEST_F(HttpTest, OverlongHeaderIsCutAndTheRestReadAsBody) {
  std::string header = "HTTP/1.1 200 OK\r\nX-Filler: " + std::string(1100, 'f') + "\r\n\r\n";
  HttpTestServer server(header + "tail");
  auto client = Open(server);
  ASSERT_TRUE(client->SendRequest("/h"));
  int length = 0;
  const char* text = client->ReadHeader(&length);
  EXPECT_EQ(length, 1024);
  EXPECT_EQ(std::string(text), header.substr(0, 1024));
  std::vector<size_t> chunks;
  EXPECT_EQ(ReadAllBody(*client, &chunks), header.substr(1024) + "tail");
}

TEST_F(HttpTest, HttpClientIsNotTickedAndAnswersTheSessionSlotsPlainly) {
  std::unique_ptr<EV_NetClient> client(m_device->CreateClient(EV_NET_KIND_HTTP));
  ASSERT_NE(client, nullptr);
  EXPECT_EQ(m_device->GetClientCount(), 0u);
  auto* http = static_cast<EV_NetClientHttp*>(client.get());
  EXPECT_TRUE(http->IsReleased());
  EXPECT_TRUE(http->IsReleaseDue());
  EXPECT_EQ(http->GetState(), 0);
  EXPECT_EQ(http->GetDevice(), nullptr);
  EXPECT_FALSE(http->SendPacket(nullptr));
  Tick();
}

}  // namespace
