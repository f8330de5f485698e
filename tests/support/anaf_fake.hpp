#pragma once
// A loopback HTTPS stand-in for the tax authority: its own certificate authority (root ->
// intermediate -> leaf for 127.0.0.1 and localhost; the server sends leaf and
// intermediate), the OAuth service (authorize redirects to the redirect URI with a code;
// token checks Basic credentials and the PKCE verifier; refresh; revoke), the e-Factura
// upload, status, message lists (listaMesajePaginatieFactura, listaMesajeFactura) and
// download answers of the public interface description, with its parameter checks and
// refusals, the pre-filled VAT return (decont/ws/v1/info), and per-route scripts.
//
//   testing::AnafFake fake;
//   fake.use();                                      // point the client here, trust its CA
//   fake.script("POST", "/test/FCTEL/rest/upload", {{.status = 503}, {.drop = true}});
//   fake.add_access_token("tok");                    // bearer accepted by the REST routes
//   auto seen = fake.requests_to("/test/FCTEL/rest/upload");
//   fake.add_message({.id = "3001", .tip = "FACTURA PRIMITA", .data_creare = "202701150800",
//                     .cif = "12345674", .zip = bytes});   // listed and downloadable
//
// Scripted replies are used in order, one per request, before the built-in behaviour;
// `always` answers every request of a route the same way. REST routes refuse a bearer
// token the fake did not issue (401), unless `accept_any_token(true)`.

#include <httplib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>

#include "anaf/client.hpp"
#include "anaf/pinning.hpp"
#include "support/test_env.hpp"
#include "util/hash.hpp"

namespace tovanel::testing {

struct FakeReply {
  int status = 200;
  std::string body;
  std::string content_type = "application/json";
  std::vector<std::pair<std::string, std::string>> headers;
  std::chrono::milliseconds delay{0};
  // Read the request, then close the connection without any answer.
  bool drop = false;
};

// A message of the company's SPV space, as the lists answer it and the download serves it.
struct FakeMessage {
  std::string id;
  std::string tip;          // "FACTURA PRIMITA", "FACTURA TRIMISA", "ERORI FACTURA", ...
  std::string data_creare;  // YYYYMMDDhhmm, UTC
  std::string cif;          // digits
  std::optional<std::string> id_solicitare;
  std::optional<std::string> detalii;
  std::string zip;
};

struct FakeRequest {
  std::string method;
  std::string path;
  std::multimap<std::string, std::string> params;  // query (and form fields of a POST form)
  std::map<std::string, std::string> headers;      // names in lower case
  std::string body;
  std::string file_name, file_content_type, file_content;  // the multipart "file" part
  std::string authorization() const {
    auto it = headers.find("authorization");
    return it == headers.end() ? std::string() : it->second;
  }
  std::string param(const std::string& name) const {
    auto it = params.find(name);
    return it == params.end() ? std::string() : it->second;
  }
};

namespace detail {

struct KeyAndCert {
  EVP_PKEY* key = nullptr;
  X509* cert = nullptr;
};

inline KeyAndCert make_certificate(const char* common_name, const KeyAndCert* issuer, bool ca,
                                   int serial) {
  KeyAndCert out;
  out.key = EVP_EC_gen("P-256");
  out.cert = X509_new();
  if (out.key == nullptr || out.cert == nullptr) throw std::runtime_error("openssl: no key");
  X509_set_version(out.cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(out.cert), serial);
  X509_gmtime_adj(X509_getm_notBefore(out.cert), -3600);
  X509_gmtime_adj(X509_getm_notAfter(out.cert), 86400);
  X509_set_pubkey(out.cert, out.key);
  X509_NAME* name = X509_get_subject_name(out.cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>(common_name), -1, -1, 0);
  X509_set_issuer_name(out.cert, issuer ? X509_get_subject_name(issuer->cert) : name);
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer ? issuer->cert : out.cert, out.cert, nullptr, nullptr, 0);
  std::vector<std::pair<int, const char*>> extensions;
  if (ca) {
    extensions = {{NID_basic_constraints, "critical,CA:TRUE"},
                  {NID_key_usage, "critical,keyCertSign,cRLSign"},
                  {NID_subject_key_identifier, "hash"}};
  } else {
    extensions = {{NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost"},
                  {NID_basic_constraints, "critical,CA:FALSE"},
                  {NID_ext_key_usage, "serverAuth"}};
  }
  if (issuer) extensions.push_back({NID_authority_key_identifier, "keyid:always"});
  for (auto [nid, value] : extensions) {
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (ext == nullptr) throw std::runtime_error("openssl: bad extension");
    X509_add_ext(out.cert, ext, -1);
    X509_EXTENSION_free(ext);
  }
  X509_sign(out.cert, issuer ? issuer->key : out.key, EVP_sha256());
  return out;
}

inline std::string der_of(X509* cert) {
  unsigned char* buffer = nullptr;
  const int len = i2d_X509(cert, &buffer);
  std::string out(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(len));
  OPENSSL_free(buffer);
  return out;
}

inline std::string base64url(std::span<const std::uint8_t> bytes) {
  std::string b64 = util::base64_encode(bytes);
  for (char& c : b64) c = c == '+' ? '-' : c == '/' ? '_' : c;
  while (!b64.empty() && b64.back() == '=') b64.pop_back();
  return b64;
}

// Closes the accepted socket whose peer is 127.0.0.1:`peer_port`, so the client gets no
// answer at all.
inline void drop_connection(int peer_port, int server_port) {
  for (int fd = 3; fd < 4096; ++fd) {
    sockaddr_in local{}, peer{};
    socklen_t len = sizeof local;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &len) != 0) continue;
    len = sizeof peer;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &len) != 0) continue;
    if (local.sin_family != AF_INET) continue;
    if (ntohs(local.sin_port) == server_port && ntohs(peer.sin_port) == peer_port) {
      shutdown(fd, SHUT_RDWR);
      return;
    }
  }
}

}  // namespace detail

class AnafFake {
 public:
  struct Options {
    bool send_intermediate = true;
  };

  AnafFake() : AnafFake(Options{}) {}
  explicit AnafFake(Options options) {
    root_ = detail::make_certificate("Fake Authority Root", nullptr, true, 1);
    intermediate_ = detail::make_certificate("Fake Authority Issuing CA", &root_, true, 2);
    leaf_ = detail::make_certificate("localhost", &intermediate_, false, 3);
    FILE* f = std::fopen(ca_file().c_str(), "w");
    PEM_write_X509(f, root_.cert);
    std::fclose(f);
    const bool chain = options.send_intermediate;
    server_ = std::make_unique<httplib::SSLServer>([this, chain](SSL_CTX& ctx) {
      SSL_CTX_use_certificate(&ctx, leaf_.cert);
      SSL_CTX_use_PrivateKey(&ctx, leaf_.key);
      if (chain) {
        X509_up_ref(intermediate_.cert);
        SSL_CTX_add_extra_chain_cert(&ctx, intermediate_.cert);
      }
      return true;
    });
    auto handler = [this](const httplib::Request& req, httplib::Response& res) {
      handle(req, res);
    };
    server_->Get(".*", handler);
    server_->Post(".*", handler);
    // Without it each answer waits out the client's delayed acknowledgement (about 40 ms).
    server_->set_tcp_nodelay(true);
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("anaf fake: cannot bind");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~AnafFake() {
    server_->stop();
    thread_.join();
    for (auto* kc : {&root_, &intermediate_, &leaf_}) {
      X509_free(kc->cert);
      EVP_PKEY_free(kc->key);
    }
  }
  AnafFake(const AnafFake&) = delete;
  AnafFake& operator=(const AnafFake&) = delete;

  std::string base_url() const { return "https://127.0.0.1:" + std::to_string(port_); }
  int port() const { return port_; }
  std::string ca_file() const { return (dir_.path() / "ca.pem").string(); }
  std::string root_pin() const { return *anaf::certificate_pin(detail::der_of(root_.cert)); }
  std::string intermediate_pin() const {
    return *anaf::certificate_pin(detail::der_of(intermediate_.cert));
  }
  std::string leaf_pin() const { return *anaf::certificate_pin(detail::der_of(leaf_.cert)); }

  // Points the tax-authority client at this fake (API and OAuth) and trusts its CA.
  void use(std::shared_ptr<anaf::Clock> clock = nullptr) const {
    anaf::set_endpoints({base_url(), base_url(), ca_file(), std::move(clock)});
  }

  // ---- scripts -------------------------------------------------------------------------
  void script(const std::string& method, const std::string& path, std::vector<FakeReply> replies) {
    std::lock_guard lock(mutex_);
    auto& queue = scripts_[method + " " + path];
    for (auto& r : replies) queue.push_back(std::move(r));
  }
  void always(const std::string& method, const std::string& path, FakeReply reply) {
    std::lock_guard lock(mutex_);
    always_[method + " " + path] = std::move(reply);
  }
  void clear_scripts() {
    std::lock_guard lock(mutex_);
    scripts_.clear();
    always_.clear();
  }

  // ---- OAuth -----------------------------------------------------------------------------
  void set_oauth_client(std::string id, std::string secret) {
    std::lock_guard lock(mutex_);
    client_id_ = std::move(id);
    client_secret_ = std::move(secret);
  }
  // expires_in of the tokens issued from now on.
  void set_token_lifetime(long long seconds) {
    std::lock_guard lock(mutex_);
    lifetime_ = seconds;
  }
  void add_access_token(const std::string& token) {
    std::lock_guard lock(mutex_);
    access_tokens_.insert(token);
  }
  void add_refresh_token(const std::string& token) {
    std::lock_guard lock(mutex_);
    refresh_tokens_.insert(token);
  }
  // The token is refused from now on (401), as after its expiry at the authority.
  void expire_access_token(const std::string& token) {
    std::lock_guard lock(mutex_);
    access_tokens_.erase(token);
  }
  void accept_any_token(bool yes) {
    std::lock_guard lock(mutex_);
    accept_any_ = yes;
  }
  int grants(const std::string& grant_type) const {
    std::lock_guard lock(mutex_);
    auto it = grants_.find(grant_type);
    return it == grants_.end() ? 0 : it->second;
  }
  std::vector<std::string> issued_access_tokens() const {
    std::lock_guard lock(mutex_);
    return issued_;
  }

  // ---- e-Factura -------------------------------------------------------------------------
  // The state the status answer reports for an upload index ("ok" when never set).
  void set_upload_state(const std::string& index, std::string state) {
    std::lock_guard lock(mutex_);
    states_[index] = std::move(state);
  }

  void add_message(FakeMessage message) {
    std::lock_guard lock(mutex_);
    messages_.push_back(std::move(message));
  }

  // ---- e-TVA -----------------------------------------------------------------------------
  // The archive the pre-filled return answers for a fiscal code (digits) and month.
  void set_etva_archive(const std::string& cif, int year, int month, std::string zip) {
    std::lock_guard lock(mutex_);
    etva_[cif + "/" + std::to_string(year) + "/" + std::to_string(month)] = std::move(zip);
  }

  // ---- what was received ----------------------------------------------------------------
  std::vector<FakeRequest> requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }
  std::vector<FakeRequest> requests_to(const std::string& path) const {
    std::lock_guard lock(mutex_);
    std::vector<FakeRequest> out;
    for (const auto& r : requests_)
      if (r.path == path || keyed_path(r) == path) out.push_back(r);
    return out;
  }

 private:
  static std::string keyed_path(const FakeRequest& r) {
    const auto id = r.params.find("id");
    return id == r.params.end() ? r.path : r.path + "?id=" + id->second;
  }

  void handle(const httplib::Request& req, httplib::Response& res) {
    FakeRequest seen;
    seen.method = req.method;
    seen.path = req.path;
    seen.body = req.body;
    for (const auto& [k, v] : req.params) seen.params.emplace(k, v);
    for (const auto& [k, v] : req.headers) {
      std::string name = k;
      for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      seen.headers[name] = v;
    }
    if (req.has_file("file")) {
      const auto file = req.get_file_value("file");
      seen.file_name = file.filename;
      seen.file_content_type = file.content_type;
      seen.file_content = file.content;
    }
    std::optional<FakeReply> scripted;
    {
      std::lock_guard lock(mutex_);
      requests_.push_back(seen);
      // A script may name one download id ("/FCTEL/rest/descarcare?id=42") or the bare path.
      std::string key = req.method + " " + keyed_path(seen);
      if (!scripts_.contains(key) && !always_.contains(key)) key = req.method + " " + req.path;
      if (auto it = scripts_.find(key); it != scripts_.end() && !it->second.empty()) {
        scripted = std::move(it->second.front());
        it->second.pop_front();
      } else if (auto a = always_.find(key); a != always_.end()) {
        scripted = a->second;
      }
    }
    if (scripted) {
      if (scripted->delay.count() > 0) std::this_thread::sleep_for(scripted->delay);
      if (scripted->drop) {
        detail::drop_connection(req.remote_port, port_);
        return;
      }
      res.status = scripted->status;
      for (const auto& [k, v] : scripted->headers) res.set_header(k, v);
      res.set_content(scripted->body, scripted->content_type.c_str());
      return;
    }
    builtin(req, seen, res);
  }

  void json(httplib::Response& res, int status, const std::string& body) {
    res.status = status;
    res.set_content(body, "application/json");
  }

  void builtin(const httplib::Request& req, const FakeRequest& seen, httplib::Response& res) {
    const std::string& path = req.path;
    if (req.method == "GET" && path == "/anaf-oauth2/v1/authorize") return authorize(req, res);
    if (req.method == "POST" && path == "/anaf-oauth2/v1/token") return token(req, res);
    if (req.method == "POST" && path == "/anaf-oauth2/v1/revoke") return json(res, 200, "{}");
    for (const char* env : {"/test", "/prod"}) {
      if (req.method == "GET" && path == std::string(env) + "/decont/ws/v1/info") {
        if (!bearer_ok(seen)) return json(res, 401, R"({"error":"invalid_token"})");
        return etva(req, res);
      }
    }
    for (const char* env : {"/test", "/prod"}) {
      const std::string prefix = std::string(env) + "/FCTEL/rest/";
      if (path.rfind(prefix, 0) != 0) continue;
      const std::string route = path.substr(prefix.size());
      const bool post = req.method == "POST";
      if (!(post && route == "upload") &&
          !(!post && (route == "stareMesaj" || route == "listaMesajePaginatieFactura" ||
                      route == "listaMesajeFactura" || route == "descarcare")))
        continue;
      if (!bearer_ok(seen)) return json(res, 401, R"({"error":"invalid_token"})");
      if (route == "upload") return upload(req, res);
      if (route == "stareMesaj") return upload_state(req, res);
      if (route == "descarcare") return download(req, res);
      return list_messages(req, res, route == "listaMesajePaginatieFactura");
    }
    res.status = 404;
    res.set_content("{\"status\":404,\"error\":\"Not Found\"}", "application/json");
  }

  bool bearer_ok(const FakeRequest& seen) {
    std::lock_guard lock(mutex_);
    const std::string auth = seen.authorization();
    if (auth.rfind("Bearer ", 0) != 0) return false;
    return accept_any_ || access_tokens_.count(auth.substr(7)) > 0;
  }

  void authorize(const httplib::Request& req, httplib::Response& res) {
    std::lock_guard lock(mutex_);
    if (req.get_param_value("client_id") != client_id_ ||
        req.get_param_value("response_type") != "code" ||
        req.get_param_value("code_challenge_method") != "S256") {
      res.status = 400;
      res.set_content("<html><body>Cerere invalidă</body></html>", "text/html");
      return;
    }
    const std::string code = "code-" + std::to_string(++serial_);
    const std::string redirect = req.get_param_value("redirect_uri");
    codes_[code] = {req.get_param_value("code_challenge"), redirect};
    const std::string sep = redirect.find('?') == std::string::npos ? "?" : "&";
    res.status = 302;
    res.set_header("Location",
                   redirect + sep + "code=" + code + "&state=" + req.get_param_value("state"));
  }

  void token(const httplib::Request& req, httplib::Response& res) {
    std::unique_lock lock(mutex_);
    const std::string expected =
        "Basic " + util::base64_encode(std::string_view(client_id_ + ":" + client_secret_));
    if (req.get_header_value("Authorization") != expected)
      return lock.unlock(), json(res, 401, R"({"error":"invalid_client"})");
    const std::string grant = req.get_param_value("grant_type");
    ++grants_[grant];
    if (grant == "authorization_code") {
      auto it = codes_.find(req.get_param_value("code"));
      if (it == codes_.end())
        return lock.unlock(),
               json(res, 400, R"({"error":"invalid_grant","error_description":"cod necunoscut"})");
      const auto digest = util::sha256(req.get_param_value("code_verifier"));
      const bool pkce = detail::base64url(digest) == it->second.first;
      const bool redirect = req.get_param_value("redirect_uri") == it->second.second;
      codes_.erase(it);
      if (!pkce || !redirect)
        return lock.unlock(),
               json(
                   res, 400,
                   R"({"error":"invalid_grant","error_description":"PKCE sau redirect_uri greșit"})");
    } else if (grant == "refresh_token") {
      if (refresh_tokens_.erase(req.get_param_value("refresh_token")) == 0)
        return lock.unlock(),
               json(res, 400,
                    R"({"error":"invalid_grant","error_description":"refresh token invalid"})");
    } else {
      return lock.unlock(), json(res, 400, R"({"error":"unsupported_grant_type"})");
    }
    const std::string n = std::to_string(++serial_);
    const std::string access = "at-" + n, refresh = "rt-" + n;
    access_tokens_.insert(access);
    refresh_tokens_.insert(refresh);
    issued_.push_back(access);
    const std::string body =
        "{\"access_token\":\"" + access + "\",\"refresh_token\":\"" + refresh +
        "\",\"token_type\":\"Bearer\",\"expires_in\":" + std::to_string(lifetime_) + "}";
    lock.unlock();
    json(res, 200, body);
  }

  void upload(const httplib::Request& req, httplib::Response& res) {
    std::string index;
    {
      std::lock_guard lock(mutex_);
      index = std::to_string(5000 + ++serial_);
    }
    res.status = 200;
    res.set_content(
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<header "
        "xmlns=\"mfp:anaf:dgti:spv:respUploadFisier:v1\" dateResponse=\"202612151200\" "
        "ExecutionStatus=\"0\" index_incarcare=\"" +
            index + "\"/>",
        "application/xml");
  }

  void upload_state(const httplib::Request& req, httplib::Response& res) {
    const std::string index = req.get_param_value("id_incarcare");
    std::string state = "ok";
    {
      std::lock_guard lock(mutex_);
      if (auto it = states_.find(index); it != states_.end()) state = it->second;
    }
    std::string attrs = "stare=\"" + state + "\"";
    if (state == "ok" || state == "nok") attrs += " id_descarcare=\"" + index + "9\"";
    res.status = 200;
    res.set_content(
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<header "
        "xmlns=\"mfp:anaf:dgti:efactura:stareMesajFactura:v1\" " +
            attrs + "/>",
        "application/xml");
  }

  static bool all_digits(const std::string& text) {
    return !text.empty() && text.size() <= 18 &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
  }

  // Unix milliseconds of YYYYMMDDhhmm (UTC); -1 when it is not that.
  static long long creation_ms(const std::string& text) {
    if (text.size() != 12 || !all_digits(text)) return -1;
    auto n = [&](std::size_t at, std::size_t len) { return std::stoll(text.substr(at, len)); };
    long long y = n(0, 4);
    const long long m = n(4, 2), d = n(6, 2);
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yoe = y - era * 400;
    const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const long long days = era * 146097 + doe - 719468;
    return ((days * 24 + n(8, 2)) * 60 + n(10, 2)) * 60'000;
  }

  static std::string message_json(const FakeMessage& m) {
    std::string out = "{\"data_creare\":\"" + m.data_creare + "\",\"cif\":\"" + m.cif + "\"";
    if (m.id_solicitare) out += ",\"id_solicitare\":\"" + *m.id_solicitare + "\"";
    if (m.detalii) out += ",\"detalii\":\"" + *m.detalii + "\"";
    return out + ",\"tip\":\"" + m.tip + "\",\"id\":\"" + m.id + "\"}";
  }

  void refuse(httplib::Response& res, int status, const std::string& text) {
    json(res, status, "{\"eroare\":\"" + text + "\",\"titlu\":\"Lista Mesaje\"}");
  }

  // The two lists of the description: by interval and page, or by the last days (at most
  // 500 messages).
  void list_messages(const httplib::Request& req, httplib::Response& res, bool paged) {
    static const std::map<std::string, std::string> kFilters = {
        {"E", "ERORI FACTURA"},
        {"P", "FACTURA PRIMITA"},
        {"T", "FACTURA TRIMISA"},
        {"R", "MESAJ CUMPARATOR PRIMIT / MESAJ CUMPARATOR TRANSMIS"}};
    constexpr std::size_t kPageSize = 500;
    const std::string cif = req.get_param_value("cif");
    const std::string filter = req.get_param_value("filtru");
    long long from = 0, to = 0;
    std::size_t page = 1;
    if (paged) {
      for (const char* name : {"startTime", "endTime", "cif", "pagina"})
        if (!req.has_param(name))
          return json(
              res, 400,
              R"({"status":400,"error":"Bad Request","message":"Parametrii startTime, endTime, cif si pagina sunt obligatorii"})");
      if (!all_digits(cif))
        return refuse(res, 400,
                      "CIF introdus= " + cif +
                          " nu este un numar sau nu are o valoare acceptata "
                          "de sistem");
      for (const char* name : {"startTime", "endTime", "pagina"})
        if (!all_digits(req.get_param_value(name)))
          return refuse(res, 400,
                        std::string(name) + " = " + req.get_param_value(name) +
                            " nu este un numar sau nu are o valoare acceptata de sistem");
      from = std::stoll(req.get_param_value("startTime"));
      to = std::stoll(req.get_param_value("endTime"));
      page = std::stoull(req.get_param_value("pagina"));
      if (to <= from) return refuse(res, 400, "endTime nu poate fi <= startTime");
    } else {
      if (!req.has_param("zile") || !req.has_param("cif"))
        return json(
            res, 400,
            R"({"status":400,"error":"Bad Request","message":"Parametrii zile si cif sunt obligatorii"})");
      if (!all_digits(cif)) return refuse(res, 200, "CIF introdus= " + cif + " nu este un numar");
      const std::string zile = req.get_param_value("zile");
      if (!all_digits(zile))
        return refuse(res, 200, "Numarul de zile introdus= " + zile + " nu este un numar intreg");
      const long long days = std::stoll(zile);
      if (days < 1 || days > 60)
        return refuse(res, 200, "Numarul de zile trebuie sa fie intre 1 si 60");
      to = std::numeric_limits<long long>::max();
      from = -1;  // every stored message counts as recent
    }
    if (req.has_param("filtru") && !kFilters.contains(filter))
      return refuse(res, paged ? 400 : 200,
                    "Valorile acceptate pentru parametrul filtru sunt E, T, P sau R");
    std::vector<std::string> found;
    {
      std::lock_guard lock(mutex_);
      for (const auto& m : messages_) {
        if (m.cif != cif) continue;
        if (req.has_param("filtru") && m.tip != kFilters.at(filter)) continue;
        const long long at = creation_ms(m.data_creare);
        if (paged && (at < from || at > to)) continue;
        found.push_back(message_json(m));
      }
    }
    if (found.empty()) return refuse(res, 200, "Nu exista mesaje in intervalul selectat");
    if (!paged && found.size() > kPageSize)
      return refuse(res, 200,
                    "Lista de mesaje este mai mare decat numarul de 500 elemente permise in "
                    "pagina. Folositi endpoint-ul cu paginatie.");
    const std::size_t pages = paged ? (found.size() + kPageSize - 1) / kPageSize : 1;
    if (page < 1 || page > pages)
      return refuse(res, 200,
                    "Pagina solicitata " + std::to_string(page) +
                        " este mai mare decat numarul toatal de pagini " + std::to_string(pages));
    const std::size_t first = (page - 1) * kPageSize;
    const std::size_t last = std::min(found.size(), first + (paged ? kPageSize : found.size()));
    std::string body = "{\"mesaje\":[";
    for (std::size_t i = first; i < last; ++i) body += (i > first ? "," : "") + found[i];
    body += "]";
    if (paged)
      body += ",\"numar_inregistrari_in_pagina\":" + std::to_string(last - first) +
              ",\"numar_total_inregistrari_per_pagina\":500,\"numar_total_inregistrari\":" +
              std::to_string(found.size()) + ",\"numar_total_pagini\":" + std::to_string(pages) +
              ",\"index_pagina_curenta\":" + std::to_string(page);
    json(res, 200,
         body + ",\"serial\":\"1234AA456\",\"cui\":\"" + cif + "\",\"titlu\":\"Lista Mesaje\"}");
  }

  // The pre-filled return: cui, an and luna are required; a period without one is refused
  // as the authority does, with a JSON error document.
  void etva(const httplib::Request& req, httplib::Response& res) {
    const std::string cui = req.get_param_value("cui");
    const std::string an = req.get_param_value("an");
    const std::string luna = req.get_param_value("luna");
    if (cui.empty() || an.empty() || luna.empty())
      return json(res, 400, R"({"eroare":"Parametrii cui, an si luna sunt obligatorii"})");
    std::lock_guard lock(mutex_);
    auto it = etva_.find(cui + "/" + an + "/" + luna);
    if (it == etva_.end())
      return json(res, 200, R"({"eroare":"Nu exista decont precompletat pentru perioada"})");
    res.status = 200;
    res.set_content(it->second, "application/zip");
  }

  void download(const httplib::Request& req, httplib::Response& res) {
    if (!req.has_param("id"))
      return json(
          res, 400,
          R"({"status":400,"error":"Bad Request","message":"Parametrul id este obligatoriu"})");
    const std::string id = req.get_param_value("id");
    auto refusal = [&](const std::string& text) {
      json(res, 200, "{\"eroare\":\"" + text + "\",\"titlu\":\"Descarcare mesaj\"}");
    };
    if (!all_digits(id))
      return refusal("Id descarcare introdus= " + id + " nu este un numar intreg");
    std::optional<std::string> zip;
    {
      std::lock_guard lock(mutex_);
      for (const auto& m : messages_)
        if (m.id == id) zip = m.zip;
    }
    if (!zip) return refusal("Pentru id=" + id + " nu exista inregistrata nici o factura");
    res.status = 200;
    res.set_content(*zip, "application/zip");
  }

  TempDir dir_;
  detail::KeyAndCert root_, intermediate_, leaf_;
  std::unique_ptr<httplib::SSLServer> server_;
  std::thread thread_;
  int port_ = 0;

  mutable std::mutex mutex_;
  std::map<std::string, std::deque<FakeReply>> scripts_;
  std::map<std::string, FakeReply> always_;
  std::vector<FakeRequest> requests_;
  std::string client_id_ = "client-test", client_secret_ = "secret-test";
  long long lifetime_ = 3600;
  std::map<std::string, std::pair<std::string, std::string>> codes_;  // challenge, redirect
  std::set<std::string> access_tokens_, refresh_tokens_;
  std::vector<std::string> issued_;
  std::map<std::string, int> grants_;
  std::map<std::string, std::string> states_;
  std::vector<FakeMessage> messages_;
  std::map<std::string, std::string> etva_;
  bool accept_any_ = false;
  int serial_ = 0;
};

}  // namespace tovanel::testing
