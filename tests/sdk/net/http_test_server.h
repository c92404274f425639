// A one-connection HTTP server on 127.0.0.1 for the GET client tests: it
// reads the request up to its blank line, writes the canned response and
// closes. Every wait is bounded; the destructor joins the thread.
#pragma once

#include <atomic>
#include <string>
#include <thread>

class HttpTestServer {
 public:
  explicit HttpTestServer(std::string response);
  ~HttpTestServer();
  HttpTestServer(const HttpTestServer&) = delete;
  HttpTestServer& operator=(const HttpTestServer&) = delete;

  int Port() const { return m_port; }
  // The request as received; complete once Wait returned.
  std::string Request();
  void Wait();

 private:
  void Serve();

  std::string m_response;
  std::string m_request;
  int m_listen = -1;
  int m_port = 0;
  std::thread m_thread;
};
