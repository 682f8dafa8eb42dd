/*
 * Builds a POST as text, sends it over one blocking socket and gathers the answer until the whole
 * response is in. With an authority file the same socket is wrapped in an OpenSSL session before
 * the request is sent, and one read loop serves both cases. The head is split into lines that stay
 * unparsed; the response's own methods pick the status and header values out of them on demand.
 */
#include "raw_http.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <memory>

#include <openssl/ssl.h>
#include <openssl/x509v3.h>

namespace game_server_test {

// For "HTTP/1.1 404 Not Found" atoi starts after the first space and stops at the next, giving
// 404; a line without a space gives 0.
int RawResponse::status() const {
  const auto space = statusLine.find(' ');
  return space == std::string::npos ? 0 : std::atoi(statusLine.c_str() + space + 1);
}

std::optional<std::string> RawResponse::exactHeader(const std::string& name) const {
  for (const auto& line : headerLines) {
    if (line.compare(0, name.size() + 1, name + ":") == 0) {
      const auto start = line.find_first_not_of(' ', name.size() + 1);
      return start == std::string::npos ? "" : line.substr(start);
    }
  }
  return std::nullopt;
}

std::string rawPost(const std::string& path, std::uint16_t port,
                    const std::vector<std::pair<std::string, std::string>>& headers, const std::string& body) {
  std::string request = "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n";
  for (const auto& [name, value] : headers) {
    request += name + ":" + value + "\r\n";
  }
  request += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  return request;
}

std::optional<RawResponse> rawExchange(std::uint16_t port, const std::string& request,
                                       const std::string& authorityFile) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  timeval timeout{10, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> context(nullptr, SSL_CTX_free);
  std::unique_ptr<SSL, decltype(&SSL_free)> ssl(nullptr, SSL_free);
  // Every return after the socket is opened goes through here: the session is freed before its
  // descriptor closes, and SSL_free leaves that descriptor open.
  auto finish = [&](std::optional<RawResponse> result) {
    ssl.reset();
    close(fd);
    return result;
  };
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    return finish(std::nullopt);
  }
  if (!authorityFile.empty()) {
    context.reset(SSL_CTX_new(TLS_client_method()));
    SSL_CTX_set_verify(context.get(), SSL_VERIFY_PEER, nullptr);
    if (SSL_CTX_load_verify_locations(context.get(), authorityFile.c_str(), nullptr) != 1) {
      return finish(std::nullopt);
    }
    ssl.reset(SSL_new(context.get()));
    // Peer verification alone checks the certificate chain; this also requires the certificate to
    // name this address, and must be set before the handshake.
    X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl.get()), "127.0.0.1");
    SSL_set_fd(ssl.get(), fd);
    if (SSL_connect(ssl.get()) != 1) {
      return finish(std::nullopt);
    }
  }
  const std::function<long(char*, std::size_t)> receive = [&](char* buffer, std::size_t size) -> long {
    return ssl ? SSL_read(ssl.get(), buffer, static_cast<int>(size)) : recv(fd, buffer, size, 0);
  };
  const long sent = ssl ? SSL_write(ssl.get(), request.data(), static_cast<int>(request.size()))
                        : send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  if (sent != static_cast<long>(request.size())) {
    return finish(std::nullopt);
  }
  std::string received;
  std::optional<RawResponse> response;
  std::size_t bodyLength = 0;
  std::size_t headEnd = std::string::npos;
  char buffer[8192];
  while (true) {
    // Tested before each read, since a read after the full answer would wait for more bytes. With
    // the head ending at 40 and a body length of 5, 49 bytes are needed.
    if (headEnd != std::string::npos && received.size() >= headEnd + 4 + bodyLength) {
      response->body = received.substr(headEnd + 4, bodyLength);
      break;
    }
    const long got = receive(buffer, sizeof buffer);
    if (got <= 0) {
      // A close, an error or the ten-second receive timeout drops even a partly read answer.
      response.reset();
      break;
    }
    received.append(buffer, static_cast<std::size_t>(got));
    if (headEnd == std::string::npos && (headEnd = received.find("\r\n\r\n")) != std::string::npos) {
      response.emplace();
      std::size_t start = 0;
      while (start < headEnd) {
        // The last header line's own line end begins at headEnd, so this search always finds one.
        const auto end = received.find("\r\n", start);
        const std::string line = received.substr(start, end - start);
        if (start == 0) {
          response->statusLine = line;
        } else {
          response->headerLines.push_back(line);
          if (line.rfind("Content-Length:", 0) == 0) {
            // 15 skips past "Content-Length:"; without this header the length stays 0 and the body
            // is empty.
            bodyLength = std::strtoull(line.c_str() + 15, nullptr, 10);
          }
        }
        start = end + 2;
      }
    }
  }
  return finish(response);
}

}  // namespace game_server_test
