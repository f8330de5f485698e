#pragma once
// A loopback HTTPS server standing in for an outside service: a throwaway self-signed
// certificate made here, canned answers, and the requests it received. The client under
// test trusts the certificate through its CA file setting, so TLS verification stays on.

#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include "support/test_env.hpp"

namespace tovanel::testing {

// Writes cert.pem and key.pem (P-256, valid for 127.0.0.1 and localhost) into `dir`.
inline void write_self_signed_certificate(const std::filesystem::path& dir) {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  X509* cert = X509_new();
  if (key == nullptr || cert == nullptr) throw std::runtime_error("openssl: cannot make a key");
  X509_set_version(cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
  X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert), 86400);
  X509_set_pubkey(cert, key);
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("localhost"), -1, -1, 0);
  X509_set_issuer_name(cert, name);
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
  for (auto [nid, value] : {std::pair{NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost"},
                            std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
  }
  X509_sign(cert, key, EVP_sha256());
  FILE* f = std::fopen((dir / "cert.pem").c_str(), "w");
  PEM_write_X509(f, cert);
  std::fclose(f);
  f = std::fopen((dir / "key.pem").c_str(), "w");
  PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr);
  std::fclose(f);
  X509_free(cert);
  EVP_PKEY_free(key);
}

struct CannedReply {
  int status = 200;
  std::string body;
  std::string content_type = "application/json";
  std::chrono::milliseconds delay{0};
};

struct ReceivedRequest {
  std::string method;
  std::string path;
  std::string body;
  std::string content_type;
  std::string accept;
  std::string authorization;
};

class HttpsFake {
 public:
  HttpsFake() {
    write_self_signed_certificate(dir_.path());
    server_ = std::make_unique<httplib::SSLServer>((dir_.path() / "cert.pem").c_str(),
                                                   (dir_.path() / "key.pem").c_str());
    const auto answer = [this](const httplib::Request& req, httplib::Response& res) {
      CannedReply reply;
      {
        std::lock_guard lock(mutex_);
        requests_.push_back({req.method, req.path, req.body, req.get_header_value("Content-Type"),
                             req.get_header_value("Accept"),
                             req.get_header_value("Authorization")});
        reply = reply_;
      }
      if (reply.delay.count() > 0) std::this_thread::sleep_for(reply.delay);
      res.status = reply.status;
      res.set_content(reply.body, reply.content_type.c_str());
    };
    server_->Post(".*", answer);
    server_->Get(".*", answer);
    server_->set_tcp_nodelay(true);
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("https fake: cannot bind");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~HttpsFake() {
    server_->stop();
    thread_.join();
  }

  std::string base_url() const { return "https://127.0.0.1:" + std::to_string(port_); }
  std::string ca_file() const { return (dir_.path() / "cert.pem").string(); }

  void reply(CannedReply r) {
    std::lock_guard lock(mutex_);
    reply_ = std::move(r);
  }
  void reply_json(std::string body, int status = 200) { reply({status, std::move(body)}); }

  std::vector<ReceivedRequest> requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }
  ReceivedRequest last_request() const {
    std::lock_guard lock(mutex_);
    if (requests_.empty()) throw std::runtime_error("https fake: no request received");
    return requests_.back();
  }

 private:
  TempDir dir_;
  std::unique_ptr<httplib::SSLServer> server_;
  std::thread thread_;
  int port_ = 0;
  mutable std::mutex mutex_;
  CannedReply reply_;
  std::vector<ReceivedRequest> requests_;
};

}  // namespace tovanel::testing
