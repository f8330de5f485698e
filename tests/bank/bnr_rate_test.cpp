#include <httplib.h>

#include <map>

#include <gtest/gtest.h>

#include "net/bnr_rates.hpp"
#include "support/command_fixture.hpp"
#include "support/https_fake.hpp"

namespace tovanel {
namespace {

using util::Json;

// A loopback HTTPS server answering GET by path; unknown paths get 404.
class RatesFake {
 public:
  struct Reply {
    int status = 200;
    std::string body;
    std::map<std::string, std::string> headers{};
    std::chrono::milliseconds delay{0};
    bool chunked = false;  // no declared length
  };

  RatesFake() {
    testing::write_self_signed_certificate(dir_.path());
    server_ = std::make_unique<httplib::SSLServer>((dir_.path() / "cert.pem").c_str(),
                                                   (dir_.path() / "key.pem").c_str());
    server_->Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
      Reply reply;
      {
        std::lock_guard lock(mutex_);
        paths_.push_back(req.path);
        auto it = replies_.find(req.path);
        if (it == replies_.end()) {
          res.status = 404;
          return;
        }
        reply = it->second;
      }
      if (reply.delay.count() > 0) std::this_thread::sleep_for(reply.delay);
      res.status = reply.status;
      for (const auto& [k, v] : reply.headers) res.set_header(k.c_str(), v);
      if (reply.chunked) {
        auto body = std::make_shared<std::string>(std::move(reply.body));
        res.set_chunked_content_provider(
            "application/xml", [body](size_t offset, httplib::DataSink& sink) {
              const size_t n = std::min<size_t>(1 << 20, body->size() - offset);
              if (n > 0) sink.write(body->data() + offset, n);
              if (offset + n >= body->size()) sink.done();
              return true;
            });
      } else {
        res.set_content(reply.body, "application/xml");
      }
    });
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("rates fake: cannot bind");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~RatesFake() {
    server_->stop();
    thread_.join();
  }

  std::string base_url() const { return "https://127.0.0.1:" + std::to_string(port_); }
  std::string ca_file() const { return (dir_.path() / "cert.pem").string(); }
  void on(const std::string& path, Reply reply) {
    std::lock_guard lock(mutex_);
    replies_[path] = std::move(reply);
  }
  std::vector<std::string> paths() const {
    std::lock_guard lock(mutex_);
    return paths_;
  }

 private:
  testing::TempDir dir_;
  std::unique_ptr<httplib::SSLServer> server_;
  std::thread thread_;
  int port_ = 0;
  mutable std::mutex mutex_;
  std::map<std::string, Reply> replies_;
  std::vector<std::string> paths_;
};

std::string rates_file(const std::string& days) {
  return R"(<?xml version="1.0" encoding="utf-8"?>
<DataSet xmlns="http://www.bnr.ro/xsd"><Header><Publisher>National Bank of Romania</Publisher></Header>
<Body><Subject>Reference rates</Subject><OrigCurrency>RON</OrigCurrency>)" +
         days + "</Body></DataSet>";
}

const std::string kDaily = rates_file(
    R"(<Cube date="2024-06-14"><Rate currency="EUR">4.9767</Rate><Rate currency="HUF" multiplier="100">1.2533</Rate></Cube>)");
const std::string kArchive =
    rates_file(R"(<Cube date="2024-01-03"><Rate currency="EUR">4.9700</Rate></Cube>)"
               R"(<Cube date="2024-01-04"><Rate currency="EUR">4.9712</Rate></Cube>)"
               R"(<Cube date="2024-01-05"><Rate currency="EUR">4.9725</Rate></Cube>)");

TEST(BnrRatesXml, PicksTheLatestDayOnOrBeforeTheDate) {
  const std::string xml = rates_file(
      R"(<Cube date="2024-01-04"><Rate currency="EUR">4.9712</Rate><Rate currency="EUR">9.9999</Rate></Cube>)"
      R"(<Cube date="2024-01-03"><Rate currency="eur"> 4.97005 </Rate><Rate currency="JPY" multiplier="100">3.1234</Rate>)"
      R"(<Rate currency="XAU" multiplier="0">300.5</Rate><Rate currency="BGN" multiplier="x">2.5</Rate></Cube>)"
      R"(<Cube date="2024-01-05"><Rate currency="EUR">4.9725</Rate></Cube>)");
  struct Case {
    const char* currency;
    const char* date;
    std::optional<std::string> rate;
  };
  const Case cases[] = {
      {"EUR", "2024-01-04", "4.9712"},  // first of a day wins; order of days does not matter
      {"Eur", "2024-01-03", "4.9701"},  // case ignored, trimmed, half away from zero
      {"EUR", "2024-01-04x", "4.9712"},
      {"EUR", "2024-02-01", "4.9725"},
      {"EUR", "2024-01-02", std::nullopt},
      {"EUR", "2024", std::nullopt},    // shorter text sorts first
      {"JPY", "2024-01-31", "0.0312"},  // 3.1234 / 100
      {"XAU", "2024-01-31", "300.5"},   // multiplier 0 taken as 1
      {"BGN", "2024-01-31", "2.5"},
      {"USD", "2024-01-31", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto rate = net::parse_bnr_rates_xml(xml, c.currency, c.date);
    SCOPED_TRACE(std::string(c.currency) + " " + c.date);
    ASSERT_EQ(rate.has_value(), c.rate.has_value());
    if (rate) {
      EXPECT_EQ(*rate, *util::Decimal::parse(*c.rate));
    }
  }
}

TEST(BnrRatesXml, MalformedDocumentKeepsWhatWasFoundAndExpandsNoEntities) {
  const std::string cut =
      R"(<DataSet><Body><Cube date="2024-01-03"><Rate currency="EUR">4.97</Rate></Cube><Cube date="2024-01-04"><Rate)";
  EXPECT_EQ(net::parse_bnr_rates_xml(cut, "EUR", "2024-12-31"), util::Decimal::parse("4.97"));
  const std::string entity =
      R"(<!DOCTYPE d [<!ENTITY r "5.1">]><d><Cube date="2024-01-03"><Rate currency="EUR">&r;</Rate></Cube></d>)";
  EXPECT_FALSE(net::parse_bnr_rates_xml(entity, "EUR", "2024-12-31").has_value());
  EXPECT_FALSE(net::parse_bnr_rates_xml("", "EUR", "2024-12-31").has_value());
}

class BnrRate : public testing::CommandFixture {
 protected:
  BnrRate() {
    login_as("u", "viewer", "viewer");
    net::BnrSettings s;
    s.base_url = fake.base_url();
    s.ca_file = fake.ca_file();
    s.timeout = std::chrono::milliseconds(1500);
    net::set_bnr_settings(s);
  }
  ~BnrRate() override { net::set_bnr_settings({}); }

  Json rate(const std::string& currency, const std::string& date) {
    return call("fetch_bnr_rate", {{"currency", currency}, {"date", date}});
  }
  std::string refused(const std::string& currency, const std::string& date) {
    return refusal("fetch_bnr_rate", {{"currency", currency}, {"date", date}});
  }

  RatesFake fake;
};

TEST_F(BnrRate, DailyFileThenYearlyArchive) {
  fake.on("/nbrfxrates.xml", {200, kDaily});
  fake.on("/files/xml/years/nbrfx2024.xml", {200, kArchive});

  EXPECT_DOUBLE_EQ(rate("EUR", "2024-06-15").get<double>(), 4.9767);
  EXPECT_DOUBLE_EQ(rate("huf", "2024-06-14").get<double>(), 0.0125);
  EXPECT_EQ(fake.paths(), (std::vector<std::string>{"/nbrfxrates.xml", "/nbrfxrates.xml"}));

  EXPECT_DOUBLE_EQ(rate("EUR", "2024-01-04").get<double>(), 4.9712);
  EXPECT_EQ(fake.paths().back(), "/files/xml/years/nbrfx2024.xml");

  EXPECT_EQ(refused("EUR", "2024-01-01"),
            "Validation: Date invalide: Cursul BNR pentru EUR la 01.01.2024 nu a fost găsit");
  // The daily file's failure ends the call; the archive is not tried.
  fake.on("/nbrfxrates.xml", {503, ""});
  const auto before = fake.paths().size();
  EXPECT_EQ(refused("EUR", "2024-01-04"), "Other: BNR HTTP 503 Service Unavailable pentru " +
                                              fake.base_url() + "/nbrfxrates.xml");
  EXPECT_EQ(fake.paths().size(), before + 1);
}

TEST_F(BnrRate, LeuAndDateChecksNeedNoDownload) {
  EXPECT_DOUBLE_EQ(rate("ron", "nu e o dată").get<double>(), 1.0);
  EXPECT_DOUBLE_EQ(rate("RON", "").get<double>(), 1.0);
  EXPECT_EQ(refused("EUR", "24-01-15"),
            "Validation: Date invalide: Anul '24-0' din data '24-01-15' nu este valid");
  EXPECT_EQ(refused("EUR", "202"),
            "Validation: Date invalide: Data '202' nu este în format YYYY-MM-DD");
  EXPECT_EQ(refused("EUR", "202\xC8\x9B"),  // a character across the fourth byte
            "Validation: Date invalide: Data '202\xC8\x9B' nu este în format YYYY-MM-DD");
  EXPECT_TRUE(fake.paths().empty());
  // " RON" is not the leu: it goes to the bank.
  EXPECT_EQ(refused(" RON", "2024-01-01").rfind("Other: BNR HTTP 404 Not Found", 0), 0u);
}

TEST_F(BnrRate, TimeoutAndSizeCap) {
  fake.on("/nbrfxrates.xml", {200, kDaily, {}, std::chrono::milliseconds(3000)});
  const std::string timeout = refused("EUR", "2024-06-14");
  EXPECT_EQ(timeout.rfind("Other: Eroare rețea BNR (" + fake.base_url() + "/nbrfxrates.xml): ", 0),
            0u)
      << timeout;

  // The large bodies below get time enough on a loaded machine; only the cap refuses them.
  auto roomy = net::bnr_settings();
  roomy.timeout = std::chrono::seconds(60);
  net::set_bnr_settings(roomy);
  const std::string too_large = "Other: Răspuns BNR prea mare (>25 MiB)";
  // The cap is inclusive, with or without a declared length.
  std::string at_cap = kDaily;
  at_cap.resize(net::kBnrMaxBodyBytes, ' ');
  for (bool chunked : {false, true}) {
    SCOPED_TRACE(chunked ? "chunked" : "declared length");
    fake.on("/nbrfxrates.xml", {200, at_cap, {}, {}, chunked});
    EXPECT_DOUBLE_EQ(rate("EUR", "2024-06-14").get<double>(), 4.9767);
    fake.on("/nbrfxrates.xml", {200, at_cap + " ", {}, {}, chunked});
    EXPECT_EQ(refused("EUR", "2024-06-14"), too_large);
  }

  fake.on("/nbrfxrates.xml", {200, "<a>\xFF</a>"});
  EXPECT_EQ(refused("EUR", "2024-06-14").rfind("Other: Răspuns BNR non-UTF-8: ", 0), 0u);
}

TEST_F(BnrRate, RedirectsOnlyToHttpsOnTheSameHost) {
  fake.on("/nbrfxrates.xml", {302, "", {{"Location", "/moved.xml"}}});
  fake.on("/moved.xml", {200, kDaily});
  EXPECT_DOUBLE_EQ(rate("EUR", "2024-06-14").get<double>(), 4.9767);
  EXPECT_EQ(fake.paths().back(), "/moved.xml");

  for (const std::string target :
       {"https://localhost:1/nbrfxrates.xml", "http://127.0.0.1/nbrfxrates.xml"}) {
    fake.on("/nbrfxrates.xml", {301, "", {{"Location", target}}});
    EXPECT_EQ(refused("EUR", "2024-06-14"),
              "Other: BNR a redirecționat " + fake.base_url() + "/nbrfxrates.xml către " + target +
                  " — sunt acceptate doar adrese HTTPS pe aceeași gazdă.");
  }
}

}  // namespace
}  // namespace tovanel
