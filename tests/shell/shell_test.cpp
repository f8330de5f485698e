#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/wait.h>

#include "core/folder_lock.hpp"
#include "core/log.hpp"
#include "db/pool/pool.hpp"
#include "error/app_error.hpp"
#include "shell/assets.hpp"
#include "shell/grant.hpp"
#include "shell/ipc.hpp"
#include "shell/services.hpp"
#include "shell/shell_log.hpp"
#include "shell/single_instance.hpp"
#include "support/test_env.hpp"
#include "util/z85.hpp"

namespace fs = std::filesystem;
using namespace tovanel;
using namespace tovanel::shell;

namespace {

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// --- assets --------------------------------------------------------------------------

TEST(EmbeddedAssets, FallbacksEndAtTheEntryPageWithThePolicy) {
  const AssetTable& table = embedded_assets();
  for (std::string_view path : {"", "/", "/index.html", "/settings", "/invoices/42",
                                "/assets/missing.js", "/%69ndex.html"}) {
    AssetResponse r = serve_asset(table, path);
    EXPECT_EQ(r.key, "/index.html") << path;
    EXPECT_EQ(r.content_type, "text/html;charset=utf-8") << path;
    ASSERT_TRUE(r.csp) << path;
    EXPECT_NE(r.body.find("<div id=\"root\">"), std::string::npos);
  }
}

TEST(EmbeddedAssets, ScriptsAndStylesAreServedAsThemselvesWithoutPolicy) {
  const AssetTable& table = embedded_assets();
  int scripts = 0;
  for (const auto& e : table.entries) {
    if (e.key == "/index.html") continue;
    AssetResponse r = serve_asset(table, e.key);
    EXPECT_EQ(r.key, e.key);
    EXPECT_EQ(r.body.size(), e.size);
    EXPECT_FALSE(r.csp) << e.key;
    if (e.key.ends_with(".js")) {
      ++scripts;
      EXPECT_EQ(r.content_type, "text/javascript;charset=utf-8");
    }
  }
  EXPECT_GT(scripts, 0);
  EXPECT_EQ(table.script_hashes.size(), static_cast<size_t>(scripts));
}

TEST(EmbeddedAssets, PolicyListsScriptAndInlineHashesInScriptSrc) {
  const AssetTable& table = embedded_assets();
  AssetResponse r = serve_asset(table, "/");
  auto hashes = table.hashes_for("/index.html");
  // plus the two inline scripts: the theme, and the first calls sent while the code loads
  ASSERT_EQ(hashes.size(), table.script_hashes.size() + 2);
  std::string expected = "script-src 'self' 'wasm-unsafe-eval'";
  for (auto h : hashes) expected += " " + std::string(h);
  expected += "; style-src";
  EXPECT_NE(r.csp->find(expected), std::string::npos) << *r.csp;
  EXPECT_TRUE(r.csp->starts_with("default-src 'self'; script-src"));
  EXPECT_TRUE(r.csp->ends_with("frame-ancestors 'none'; form-action 'self'"));
}

TEST(EmbeddedAssets, ContentTypes) {
  EXPECT_EQ(content_type_for("/assets/pdf-engine-abc.wasm"), "application/wasm");
  EXPECT_EQ(content_type_for("/assets/inter-latin-400-normal-x.woff2"), "font/woff2");
  EXPECT_EQ(content_type_for("/sample-invoice.pdf"), "application/pdf");
  EXPECT_EQ(content_type_for("/tovanel.png"), "image/png");
  EXPECT_EQ(content_type_for("/unknown.bin"), "application/octet-stream");
}

TEST(EmbeddedAssets, NoEntryPageIsAnError) {
  AssetTable empty{};
  EXPECT_THROW(serve_asset(empty, "/settings"), AppError);
}

// --- invoke key and IPC entry ---------------------------------------------------------

TEST(InvokeKey, TwentyZ85CharactersFromSixteenFreshBytes) {
  std::string a = draw_invoke_key(), b = draw_invoke_key();
  EXPECT_EQ(a.size(), 20u);
  EXPECT_NE(a, b);
  auto bytes = util::z85_decode(a);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(bytes->size(), 16u);
  EXPECT_TRUE(key_matches(a, a));
  EXPECT_FALSE(key_matches(a, b));
  EXPECT_FALSE(key_matches(a, ""));
  EXPECT_FALSE(key_matches("", ""));
}

struct IpcFixture : ::testing::Test {
  tovanel::testing::TempDir tmp;
  Grant grant{ScopeRoots{tmp.path() / "data", tmp.path() / "config", tmp.path() / "cache",
                         tmp.path() / "tmp", tmp.path() / "dl", tmp.path() / "docs",
                         tmp.path() / "desk"}};
  std::vector<std::string> program_calls, plugin_calls;
  IpcEntry entry{"K0123456789abcdefghi", grant,
                 [this](const IpcMessage& m, IpcRespond r) {
                   program_calls.push_back(m.command);
                   // The gate's two rejection forms pass through untouched.
                   if (m.command == "list_invoices")
                     r(IpcAnswer::rejected("\"UNAUTHORIZED\""));
                   else if (m.command == "broken")
                     r(IpcAnswer::rejected(R"({"kind":"Io","message":"x"})"));
                   else
                     r(IpcAnswer::resolved(R"({"name":"Tovanel"})"));
                 },
                 [this](const IpcMessage& m, IpcRespond r) {
                   plugin_calls.push_back(m.command);
                   r(IpcAnswer::resolved("null"));
                 }};

  IpcAnswer call(std::string key, std::string command, std::string payload = "{}") {
    IpcMessage message;
    message.key = std::move(key);
    message.command = std::move(command);
    message.payload = util::parse_json(payload);
    IpcAnswer out;
    entry.handle(message, [&out](IpcAnswer a) { out = std::move(a); });
    return out;
  }
};

TEST_F(IpcFixture, WrongOrMissingKeyNeverReachesAHandler) {
  for (std::string key :
       {"", "K0123456789abcdefgh", "K0123456789abcdefghj", "k0123456789abcdefghi"}) {
    IpcAnswer a = call(key, "get_app_info");
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.json, "\"invalid invoke key\"");
    a = call(key, "plugin:process|exit");
    EXPECT_EQ(a.json, "\"invalid invoke key\"");
  }
  EXPECT_TRUE(program_calls.empty());
  EXPECT_TRUE(plugin_calls.empty());
  EXPECT_EQ(entry.refused_keys(), 8u);
}

TEST_F(IpcFixture, ProgramCommandsPassTheGrantAndAnswersPassUnchanged) {
  const std::string key = "K0123456789abcdefghi";
  EXPECT_EQ(call(key, "get_app_info").json, R"({"name":"Tovanel"})");
  EXPECT_EQ(call(key, "list_invoices").json, "\"UNAUTHORIZED\"");
  EXPECT_EQ(call(key, "broken").json, R"({"kind":"Io","message":"x"})");
  EXPECT_EQ(call(key, "no_such_command").ok, true);  // the handler decides, not the grant
  EXPECT_EQ(program_calls.size(), 4u);
}

TEST_F(IpcFixture, TextIsReadOnlyAfterTheKey) {
  IpcAnswer out;
  auto keep = [&out](IpcAnswer a) { out = std::move(a); };
  const std::string nested = std::string(70000, '[') + std::string(70000, ']');
  entry.handle_text("wrong-key-wrong-key!", nested, keep);
  EXPECT_EQ(out.json, "\"invalid invoke key\"");
  entry.handle_text("K0123456789abcdefghi", nested, keep);
  EXPECT_EQ(out.json, "\"invalid message\"");
  entry.handle_text("K0123456789abcdefghi", R"({"cmd":"get_app_info"})", keep);
  EXPECT_TRUE(out.ok);
  EXPECT_EQ(program_calls, (std::vector<std::string>{"get_app_info"}));
}

TEST_F(IpcFixture, PluginCommandsAreJudgedBeforeTheyRun) {
  const std::string key = "K0123456789abcdefghi";
  EXPECT_EQ(call(key, "plugin:opener|open_path", R"({"path":"/etc/passwd"})").json,
            "\"Fișierul „/etc/passwd” nu poate fi deschis de program.\"");
  EXPECT_EQ(call(key, "plugin:shell|execute").json, "\"plugin:shell|execute not allowed\"");
  EXPECT_EQ(call(key, "plugin:fs|write_file", R"({"path":42})").ok, false);
  EXPECT_EQ(call(key, "plugin:fs|write_file", "{}").json, "\"missing path\"");
  EXPECT_TRUE(plugin_calls.empty());
  EXPECT_TRUE(call(key, "plugin:opener|open_url", R"({"url":"mailto:a@b.ro"})").ok);
  EXPECT_TRUE(call(key, "plugin:process|exit").ok);
  EXPECT_EQ(plugin_calls.size(), 2u);
}

TEST_F(IpcFixture, DuringTheStartCallsWaitInOrderAndThePageLearnsOnlyStepAndShare) {
  const std::string key = "K0123456789abcdefghi";
  EXPECT_EQ(call(key, std::string(kStartupCommand)).json, R"({"state":"ready"})");
  entry.begin_startup();
  entry.report_startup("upgrading", 40);
  std::vector<IpcAnswer> held(2);
  for (std::size_t i = 0; i < held.size(); ++i) {
    IpcMessage m;
    m.key = key;
    m.command = i == 0 ? "get_app_info" : "list_invoices";
    entry.handle(std::move(m), [&held, i](IpcAnswer a) { held[i] = std::move(a); });
  }
  EXPECT_TRUE(program_calls.empty());
  EXPECT_EQ(call(key, std::string(kStartupCommand)).json,
            R"({"percent":40,"state":"starting","step":"upgrading"})");
  EXPECT_EQ(call("wrong-key-wrong-key!", std::string(kStartupCommand)).json,
            "\"invalid invoke key\"");
  entry.report_startup("upgrading", 250);
  EXPECT_EQ(call(key, std::string(kStartupCommand)).json,
            R"({"percent":100,"state":"starting","step":"upgrading"})");

  entry.end_startup();
  EXPECT_EQ(program_calls, (std::vector<std::string>{"get_app_info", "list_invoices"}));
  EXPECT_EQ(held[0].json, R"({"name":"Tovanel"})");
  EXPECT_EQ(held[1].json, "\"UNAUTHORIZED\"");
  EXPECT_EQ(call(key, std::string(kStartupCommand)).json, R"({"state":"ready"})");
  EXPECT_TRUE(call(key, "get_app_info").ok);  // straight through once started
  EXPECT_TRUE(plugin_calls.empty());

  // A failed start releases its calls to the program (which refuses them) and names why.
  entry.begin_startup();
  IpcAnswer late;
  IpcMessage m;
  m.key = key;
  m.command = "broken";
  entry.handle(std::move(m), [&late](IpcAnswer a) { late = std::move(a); });
  entry.end_startup("Baza de date nu a putut fi deschisă.");
  EXPECT_EQ(late.json, R"({"kind":"Io","message":"x"})");
  EXPECT_EQ(call(key, std::string(kStartupCommand)).json,
            R"({"error":"Baza de date nu a putut fi deschisă.","state":"failed"})");
}

TEST(IpcMessageText, IsReadStrictlyAndNeverRebuiltRecursively) {
  const std::string nested = std::string(70000, '[') + std::string(70000, ']');
  struct Case {
    std::string text;
    bool readable;
  };
  const Case cases[] = {
      {R"({"cmd":"get_app_info"})", true},
      {R"({"cmd":"get_app_info","payload":{"a":[1,{"b":2}]},"poll":true})", true},
      {"", false},
      {"[]", false},
      {R"({"cmd":"get_app_info")", false},
      {R"({"cmd":7})", false},
      {R"({"cmd":"get_app_info","poll":"yes"})", false},
      {R"({"cmd":"get_app_info","poll":1})", false},
      {R"({"cmd":"a","cmd":"get_app_info"})", false},
      {R"({"cmd":"get_app_info","payload":)" + nested + "}", false},
      {nested, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 80));
    EXPECT_EQ(read_ipc_message(c.text).has_value(), c.readable);
  }
  auto poll = read_ipc_message(R"({"cmd":"list_notifications","payload":{"x":1},"poll":true})");
  ASSERT_TRUE(poll);
  EXPECT_EQ(poll->command, "list_notifications");
  EXPECT_TRUE(poll->background_poll);
  EXPECT_EQ(poll->payload, util::Json({{"x", 1}}));
  EXPECT_FALSE(poll->payload_fault);
}

TEST(IpcMessageText, AKeyRepeatedInThePayloadIsLeftToTheArgumentReading) {
  auto m = read_ipc_message(R"({"cmd":"get_setting","payload":{"k":{"a":1,"a":2}},"poll":true})");
  ASSERT_TRUE(m);
  EXPECT_EQ(m->command, "get_setting");
  EXPECT_TRUE(m->background_poll);
  ASSERT_TRUE(m->payload_fault);
  EXPECT_EQ(m->payload_fault->key(), "k");
  EXPECT_STREQ(m->payload_fault->what(), "duplicate field `a` at `k`");
  EXPECT_EQ(m->payload, util::Json::object());
}

// Long strings (a file as base64) skip the character-by-character reading: every message
// must still read exactly as the strict parser reads it, owned text or not.
TEST(IpcMessageText, LongStringsReadAsTheStrictParserReadsThem) {
  const std::string big(70000, 'Q');
  const std::string other(65536, 'z');
  const std::string quoted = "\"" + big + "\"";
  struct Case {
    std::string text;
    std::optional<std::string> command;  // nullopt: refused
    bool fault = false;
  };
  const Case cases[] = {
      {R"({"cmd":"import","payload":{"companyId":"c1","fileBase64":)" + quoted + "}}", "import"},
      {R"({"payload":{"a":["x",)" + quoted + R"(,{"b":"y","c":")" + other +
           R"("}],"d":"e"},)"
           R"("cmd":"import","poll":true})",
       "import"},
      {R"({"cmd":)" + quoted + "}", big},
      {R"({"cmd":"import","payload":)" + quoted + "}", "import"},
      {R"({"cmd":"import","payload":{)" + quoted + ":1}}", "import"},
      {R"({"cmd":"import","payload":{"a":")" + big + R"(\n"}})", "import"},
      {R"({"cmd":"import","payload":{"a":")" + big + "\xC4\x83\"}}", "import"},
      {R"({"cmd":"import","payload":{"a":")" + big + "\xC4\"}}", std::nullopt},
      {R"({"cmd":"import","payload":{"a":)" + quoted + R"(,"a":"b"}})", "import", true},
      {R"({"cmd":"import","cmd":"x","payload":{"a":)" + quoted + "}}", std::nullopt},
      {R"({"cmd":7,"payload":{"a":)" + quoted + "}}", std::nullopt},
      {R"({"cmd":"import","payload":{"a":)" + quoted + "}", std::nullopt},
      {R"({"cmd":"import","payload":{"a":)" + quoted + "} x}", std::nullopt},
      {R"({"cmd":"import","payload":{"a" )" + quoted + "}}", std::nullopt},
      {R"({"cmd":"import","payload":[)" + quoted + "]", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 60) + "…" + c.text.substr(c.text.size() - 30));
    for (bool owned : {false, true}) {
      auto m = owned ? read_ipc_body(std::string(c.text)) : read_ipc_message(c.text);
      ASSERT_EQ(m.has_value(), c.command.has_value());
      if (!m) continue;
      EXPECT_EQ(m->command, *c.command);
      EXPECT_EQ(m->payload_fault.has_value(), c.fault);
      if (c.fault) continue;
      util::Json whole = util::parse_json(c.text);
      EXPECT_EQ(m->payload, whole.contains("payload") ? whole["payload"] : util::Json::object());
      EXPECT_EQ(m->background_poll, whole.contains("poll"));
    }
  }
}

TEST(EventHub, FansOutUntilUnsubscribed) {
  EventHub hub;
  std::vector<std::string> a, b;
  int ia = hub.subscribe([&](const std::string& e, const std::string& p) { a.push_back(e + p); });
  hub.subscribe([&](const std::string& e, const std::string& p) { b.push_back(e + p); });
  hub.emit("tray_navigate", "\"/receipts\"");
  hub.unsubscribe(ia);
  hub.emit("sync_completed", R"({"source":"tray"})");
  EXPECT_EQ(a, (std::vector<std::string>{"tray_navigate\"/receipts\""}));
  EXPECT_EQ(b.size(), 2u);
}

// --- shell log -----------------------------------------------------------------------

TEST(ShellLog, LineFormat) {
  EXPECT_EQ(format_shell_line(1797306252, log::Level::Warn, "tovanel_shell", "hello"),
            "[2026-12-15][03:44:12][WARN][tovanel_shell] hello");
}

TEST(ShellLog, KeepsOnePreviousFileAtTheLimit) {
  tovanel::testing::TempDir tmp;
  fs::path file = tmp.path() / "zelvoran.log";
  struct Case {
    size_t start;
    bool rotated_at_open;
  } cases[] = {{40000, true}, {45000, true}, {39999, false}, {0, false}};
  for (const auto& c : cases) {
    fs::remove(file.string() + ".1");
    std::ofstream(file, std::ios::trunc) << std::string(c.start, 'a');
    ShellLogFile log(file);
    EXPECT_EQ(fs::exists(file.string() + ".1"), c.rotated_at_open) << c.start;
    EXPECT_EQ(log.counted(), c.rotated_at_open ? 0u : c.start);
  }
}

TEST(ShellLog, ARecordThatWouldPassTheLimitBeginsANewFile) {
  tovanel::testing::TempDir tmp;
  fs::path file = tmp.path() / "zelvoran.log";
  std::ofstream(file) << std::string(39990, 'a');
  ShellLogFile log(file);
  log.append("123456789");  // 10 bytes with its line feed: exactly 40000
  EXPECT_FALSE(fs::exists(file.string() + ".1"));
  log.append("next");
  EXPECT_EQ(fs::file_size(file.string() + ".1"), 40000u);
  EXPECT_EQ(slurp(file), "next\n");
  // The previous file is replaced, never accumulated.
  log.append(std::string(39995, 'b'));
  EXPECT_EQ(slurp(file.string() + ".1"), "next\n");
}

TEST(ShellLog, ProgramFileOutputFollowsTheRotation) {
  tovanel::testing::TempDir tmp;
  fs::path file = tmp.path() / "zelvoran.log";
  auto sink = log::file_sink(file);
  ASSERT_TRUE(sink);
  log::install(log::Filter::default_filter(), {sink});
  log::info(log::kTargetLib, "before");
  fs::rename(file, file.string() + ".1");
  log::info(log::kTargetLib, "after");
  log::install(log::Filter::default_filter(), {});
  EXPECT_NE(slurp(file.string() + ".1").find("before"), std::string::npos);
  std::string now = slurp(file);
  EXPECT_NE(now.find("after"), std::string::npos);
  EXPECT_EQ(now.find("before"), std::string::npos);
}

// --- single instance -----------------------------------------------------------------

// The first start runs in a process of its own: it holds the data folder's lock, and a
// second start on the same books, named through a link, hands its arguments over to it.
TEST(SingleInstance, SecondStartOnTheSameBooksHandsOverItsArguments) {
  tovanel::testing::TempDir tmp;
  fs::create_directories(tmp.path() / "data");
  fs::create_directory_symlink(tmp.path() / "data", tmp.path() / "link");
  int ready[2], handed[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(handed), 0);
  const pid_t child = fork();
  if (child == 0) {
    SingleInstance first(tmp.path() / "run", tmp.path() / "data");
    const char held = first.acquire() ? '1' : '0';
    if (::write(ready[1], &held, 1) != 1) _exit(1);
    for (int tries = 0; tries < 200; ++tries) {
      pollfd p{first.fd(), POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      if (auto message = first.accept_one()) {
        _exit(::write(handed[1], message->data(), message->size()) > 0 ? 0 : 1);
      }
    }
    _exit(1);
  }
  char held = 0;
  ASSERT_EQ(::read(ready[0], &held, 1), 1);
  ASSERT_EQ(held, '1');
  EXPECT_TRUE(fs::exists(tmp.path() / "data" / "instance.lock"));
  SingleInstance second(tmp.path() / "run", tmp.path() / "link");
  EXPECT_FALSE(second.acquire());
  EXPECT_EQ(hold_data_folder(tmp.path() / "data"), FolderLock::Taken);
  char a0[] = "tovanel", a1[] = "--autostart";
  char* argv[] = {a0, a1};
  EXPECT_TRUE(second.hand_over(2, argv));
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  std::string message(65536, '\0');
  message.resize(static_cast<std::size_t>(
      std::max<ssize_t>(0, ::read(handed[0], message.data(), message.size()))));
  for (int fd : {ready[0], ready[1], handed[0], handed[1]}) ::close(fd);
  auto j = nlohmann::json::parse(message);
  EXPECT_EQ(j["args"][1], "--autostart");
  // Once the first has ended, the books are free for the next start.
  EXPECT_TRUE(second.acquire());
}

}  // namespace

TEST(HeadlessDialogs, SavesLandInTheDownloadsFolderUnderTheProposedNameOnly) {
  tovanel::testing::TempDir dir;
  const fs::path downloads = dir.path() / "Descărcări";
  tovanel::shell::DownloadsDialogs dialogs(downloads);
  auto save = [&](const std::string& proposed) {
    tovanel::shell::DialogRequest r;
    r.kind = tovanel::shell::DialogRequest::Kind::Save;
    r.default_path = proposed;
    return dialogs.save(r);
  };
  const auto first = save("raport-tva-2026-12.csv");
  ASSERT_TRUE(first);
  EXPECT_EQ(*first, downloads / "raport-tva-2026-12.csv");
  EXPECT_TRUE(fs::is_directory(downloads));
  std::ofstream(*first) << "x";
  // A taken name gets a number, as a browser's download does.
  EXPECT_EQ(save("raport-tva-2026-12.csv"), downloads / "raport-tva-2026-12 (1).csv");
  // Folders in the proposal are dropped; nothing is answered outside the folder.
  EXPECT_EQ(save("../../etc/passwd"), downloads / "passwd");
  EXPECT_EQ(save("/tmp/"), downloads / "document");
  EXPECT_EQ(save(""), downloads / "document");
  // The name answered is the name the file gets: a NUL is no end of it, and a name longer
  // than the folder takes is shortened, its extension and its characters whole.
  const auto nul = save(std::string("jurnal\0.csv", 11));
  ASSERT_TRUE(nul);
  EXPECT_EQ(*nul, downloads / "jurnal_.csv");
  std::ofstream(*nul) << "x";
  EXPECT_TRUE(fs::exists(downloads / "jurnal_.csv"));
  const std::string long_stem = std::string(244, 'a') + "șțăîâ" + std::string(60, 'z');
  const auto shortened = save(long_stem + ".xml");
  ASSERT_TRUE(shortened);
  const std::string kept = shortened->filename().string();
  EXPECT_EQ(kept, std::string(244, 'a') + ".xml");
  EXPECT_TRUE(kept.ends_with(".xml")) << kept;
  EXPECT_EQ(kept.substr(0, kept.size() - 4), long_stem.substr(0, kept.size() - 4));
  std::ofstream(*shortened) << "x";
  EXPECT_TRUE(fs::exists(*shortened));
  const auto again = save(long_stem + ".xml");
  ASSERT_TRUE(again);
  EXPECT_TRUE(again->filename().string().ends_with(" (1).xml"));
  std::ofstream(*again) << "x";
  EXPECT_TRUE(fs::exists(*again));
  tovanel::shell::DialogRequest open;
  open.kind = tovanel::shell::DialogRequest::Kind::Open;
  EXPECT_TRUE(dialogs.open(open).empty());
}
