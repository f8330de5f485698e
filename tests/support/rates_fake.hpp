#pragma once
// The national bank's rate service as a loopback HTTPS server with its own certificate:
// the recorded daily file and yearly archives by path, 404 for anything else. The real
// client reaches it through TOVANEL_BNR_URL and TOVANEL_BNR_CA_FILE.

#include <httplib.h>

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/https_fake.hpp"
#include "support/test_env.hpp"

namespace tovanel::testing {

class BnrRatesFake {
 public:
  BnrRatesFake() {
    write_self_signed_certificate(dir_.path());
    server_ = std::make_unique<httplib::SSLServer>((dir_.path() / "cert.pem").c_str(),
                                                   (dir_.path() / "key.pem").c_str());
    server_->Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mutex_);
      paths_.push_back(req.path);
      const auto it = files_.find(req.path);
      if (it == files_.end()) {
        res.status = 404;
        return;
      }
      res.set_content(it->second, "application/xml");
    });
    server_->set_tcp_nodelay(true);
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("rates fake: cannot bind");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    url_.emplace("TOVANEL_BNR_URL", "https://127.0.0.1:" + std::to_string(port_));
    ca_.emplace("TOVANEL_BNR_CA_FILE", (dir_.path() / "cert.pem").string());
  }
  ~BnrRatesFake() {
    server_->stop();
    thread_.join();
  }

  void serve(const std::string& path, std::string body) {
    std::lock_guard lock(mutex_);
    files_[path] = std::move(body);
  }
  std::vector<std::string> paths() const {
    std::lock_guard lock(mutex_);
    return paths_;
  }

  // A rate file of the bank's shape holding the given Cube elements.
  static std::string file(const std::string& cubes) {
    return R"(<?xml version="1.0" encoding="utf-8"?>
<DataSet xmlns="http://www.bnr.ro/xsd"><Header><Publisher>National Bank of Romania</Publisher></Header>
<Body><Subject>Reference rates</Subject><OrigCurrency>RON</OrigCurrency>)" +
           cubes + "</Body></DataSet>";
  }

 private:
  TempDir dir_;
  std::optional<ScopedEnv> url_;
  std::optional<ScopedEnv> ca_;
  std::unique_ptr<httplib::SSLServer> server_;
  std::thread thread_;
  int port_ = 0;
  mutable std::mutex mutex_;
  std::map<std::string, std::string> files_;
  std::vector<std::string> paths_;
};

}  // namespace tovanel::testing
