// The month-end close of a company-year through the program's commands: regenerate
// December, its trial balance, D300 and D394, and the audit file (D406) of the fourth
// quarter, each timed (step_ms) and summed (close_ms). The year has N validated invoices of
// three lines over 2,000 partners, N/10 received invoices, payments on 70 % of both, and is
// generated once before the close (first_generation_invoices_per_s, and per second of
// processor time, until the answer; the register's search rows written after it take
// first_generation_search_rows_after_s more, waited for before anything else is timed).
// Filling the year is a bulk insert through SQL that fires the triggers of every source row
// (fill_invoices_per_s, and per second of processor time). The close's resident anonymous
// memory above idle is sampled at its peak (anon_peak_above_idle_MB, and
// saft_anon_peak_above_idle_MB during the export alone); the database's mapped pages are not
// anonymous and are left out. The resident set after the close is reported whole
// (rss_after_MB) with its mapped file pages (file_after_MB) and anonymous memory
// (anon_after_MB). Each step's processor time is reported beside its time (step_cpu_ms,
// close_cpu_ms): on a loaded machine the times mostly measure the wait for a core, the processor
// time what the step itself costs.
//
// With TOVANEL_HISTORY_FOLDER set, the year is kept in that folder and the next run closes it
// again as it is, without filling or generating it (their figures are then left out).
//
// The second argument 1 makes every month stale just before the export: it then
// generates the whole quarter again, as a close did before it could tell a current month.
//
// BM_YearAnswers runs thirty year-long answers of the same year and reports the memory they
// leave and the memory they take at their peak (see there).
//
// BM_LedgerPages times pages of the year's register, searched for terms common, rare and of two
// characters too, and of a big account's card (see there).
//
// BM_History times December's trial balance, D300 and D394 in a one-year file and in one with
// TOVANEL_HISTORY_YEARS years (2 by default), asked in turn (see there). With
// TOVANEL_HISTORY_FOLDER set, both files are kept in that folder and reused by the next run.
//
// BM_FillFolder fills the database a program has made (TOVANEL_CLOSE_FOLDER names its data.db,
// migrated by that program and left closed) with the same year, 2026, and generates nothing: the
// browser benchmark (bench/browser_screens.mjs) builds its folder so, then generates the notes
// through the program it times. Without the variable it is skipped.
//
// N is the benchmark's first argument (10,000 by default; TOVANEL_CLOSE_SIZES="10000,50000,200000"
// runs the larger years too).
#include <malloc.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "bench_backend.hpp"
#include "db/pool/statistics.hpp"
#include "domain/declarations/duk.hpp"

namespace {

using tovanel::Answer;
using tovanel::util::Json;

constexpr int kPartners = 2'000;

std::string day_of(int year, int i, int count) {
  const int month = 1 + static_cast<int>(static_cast<long long>(i) * 12 / count);
  return fmt::format("{}-{:02}-{:02}", year, month, 1 + i % 28);
}

void fill_year(tovanel::db::Connection& conn, int year, int invoices);

// The company, its partners and `years` years of the same books ending with 2026.
void fill_years(tovanel::db::Pool& pool, int invoices, int years) {
  auto conn = pool.acquire();
  tovanel::db::Transaction tx(*conn);
  conn->exec(
      "INSERT INTO companies (id, cui, legal_name, address, city, county, phone, iban, "
      "vat_payer, contact_person) VALUES ('c-co', 'RO14399840', 'Inchidere SRL', 'Str. 1', "
      "'Cluj-Napoca', 'CJ', '0264 123 456', 'RO49AAAA1B31007593840000', 1, 'Ana Pop')");
  auto contact = conn->prepare(
      "INSERT INTO contacts (id, company_id, contact_type, cui, legal_name, city, county, "
      "country) VALUES (?1, 'c-co', ?2, ?3, ?4, 'Cluj-Napoca', 'CJ', 'RO')");
  for (int k = 0; k < kPartners; ++k) {
    contact.reset();
    contact.bind(1, fmt::format("k{}", k))
        .bind(2, k % 4 == 0 ? "SUPPLIER" : "CUSTOMER")
        .bind(3, fmt::format("RO{}", 10'000'000 + k))
        .bind(4, fmt::format("Partener {} SRL", k))
        .exec();
  }
  for (int y = 2027 - years; y <= 2026; ++y) fill_year(*conn, y, invoices);
  tx.commit();
}

// A year's documents; the ids and numbers of a year before 2026 carry its year.
void fill_year(tovanel::db::Connection& c, int year, int invoices) {
  tovanel::db::Connection* conn = &c;
  const std::string tag = year == 2026 ? "" : fmt::format("y{}-", year);
  const int numbers = year == 2026 ? 0 : (2026 - year) * 10'000'000;
  auto inv = conn->prepare(
      "INSERT INTO invoices (id, company_id, contact_id, series, number, full_number, "
      "issue_date, due_date, currency, subtotal_amount, vat_amount, total_amount, status) "
      "VALUES (?1, 'c-co', ?2, 'F', ?3, ?3, ?4, ?4, 'RON', '3000.00', '530.00', '3530.00', "
      "'VALIDATED')");
  auto line = conn->prepare(
      "INSERT INTO invoice_line_items (id, invoice_id, position, name, description, quantity, "
      "unit, unit_price, vat_rate, vat_category, subtotal_amount, vat_amount, total_amount, "
      "revenue_kind) VALUES (?1, ?2, ?3, 'Articol', 'Articol vândut', '2', 'buc', '500.00', "
      "?4, 'S', '1000.00', ?5, ?6, 'product')");
  auto pay = conn->prepare(
      "INSERT INTO payments (id, invoice_id, company_id, amount, paid_at, method, reference) "
      "VALUES (?1, ?2, 'c-co', '3530.00', ?3, 'transfer', ?2)");
  for (int i = 0; i < invoices; ++i) {
    const std::string id = fmt::format("{}i{}", tag, i);
    const std::string day = day_of(year, i, invoices);
    inv.reset();
    inv.bind(1, id).bind(2, fmt::format("k{}", 1 + i % (kPartners - 1))).bind(3, numbers + i + 1);
    inv.bind(4, day).exec();
    for (int k = 0; k < 3; ++k) {
      line.reset();
      line.bind(1, fmt::format("{}-{}", id, k))
          .bind(2, id)
          .bind(3, k + 1)
          .bind(4, k == 2 ? "11" : "21")
          .bind(5, k == 2 ? "110.00" : "210.00")
          .bind(6, k == 2 ? "1110.00" : "1210.00")
          .exec();
    }
    if (i % 10 < 7) {
      pay.reset();
      pay.bind(1, fmt::format("{}p{}", tag, i)).bind(2, id).bind(3, day + "T10:00:00").exec();
    }
  }
  auto rcv = conn->prepare(
      "INSERT INTO received_invoices (id, company_id, anaf_download_id, issuer_cui, "
      "issuer_name, series, number, total_amount, net_amount, vat_amount, currency, "
      "issue_date, xml_path, status) VALUES (?1, 'c-co', ?1, ?2, 'Furnizor', 'A', ?3, "
      "'1210.00', '1000.00', '210.00', 'RON', ?4, '/x.xml', 'NEW')");
  auto vl = conn->prepare(
      "INSERT INTO received_invoice_vat_lines (id, received_invoice_id, vat_rate, "
      "vat_category, base_amount, vat_amount) VALUES (?1, ?1, '21', 'S', '1000.00', "
      "'210.00')");
  auto rpay = conn->prepare(
      "INSERT INTO received_invoice_payments (id, received_invoice_id, company_id, amount, "
      "paid_at, method, reference) VALUES (?1, ?2, 'c-co', '1210.00', ?3, 'transfer', ?2)");
  const int received = invoices / 10;
  for (int r = 0; r < received; ++r) {
    const std::string id = fmt::format("{}r{}", tag, r);
    const std::string day = day_of(year, r, received);
    rcv.reset();
    rcv.bind(1, id)
        .bind(2, fmt::format("RO{}", 10'000'000 + (r * 4) % kPartners))
        .bind(3, std::to_string(numbers + r))
        .bind(4, day)
        .exec();
    vl.reset();
    vl.bind(1, id).exec();
    if (r % 10 < 7) {
      rpay.reset();
      rpay.bind(1, fmt::format("{}rp{}", tag, r)).bind(2, id).bind(3, day + "T12:00:00").exec();
    }
  }
}

double cpu_ms() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

struct Year {
  std::unique_ptr<tovanel::bench::BenchBackend> backend;
  double fill_s = 0, fill_cpu_s = 0;
  double first_generation_s = 0, first_generation_cpu_s = 0;
  double search_rows_after_s = 0;  // from the answer until the search rows are in
};

Json range(const char* from, const char* to) {
  return {{"companyId", "c-co"}, {"periodFrom", from}, {"periodTo", to}};
}

// The books of `years` years ending with 2026, each generated in turn (the first generation's
// figures are those of 2026). Kept books stay in TOVANEL_HISTORY_FOLDER, when it is set, and
// the next run reads them as they are: a large history takes minutes to build.
Year& year(int invoices, int years = 1, bool kept = false) {
  static std::map<std::tuple<int, int, bool>, Year> books;
  const char* folder = kept ? std::getenv("TOVANEL_HISTORY_FOLDER") : nullptr;
  kept = folder != nullptr;
  auto [it, fresh] = books.try_emplace({invoices, years, kept});
  if (fresh) {
    it->second.backend = std::make_unique<tovanel::bench::BenchBackend>(
        fmt::format("close-{}-{}", invoices, years),
        [invoices, years, &y = it->second](tovanel::db::Pool& pool) {
          const double cpu_start = cpu_ms();
          const auto start = std::chrono::steady_clock::now();
          fill_years(pool, invoices, years);
          y.fill_s =
              std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
          y.fill_cpu_s = (cpu_ms() - cpu_start) / 1e3;
          tovanel::db::keep_statistics(*pool.acquire());
        },
        kept ? std::filesystem::path(folder) : std::filesystem::path());
    if (it->second.backend->reused) return it->second;
    for (int k = 2027 - years; k <= 2026; ++k) {
      const std::string from = fmt::format("{}-01-01", k), to = fmt::format("{}-12-31", k);
      const double cpu_start = cpu_ms();
      const auto start = std::chrono::steady_clock::now();
      auto answer = it->second.backend->invoker->invoke("generate_gl_entries",
                                                        range(from.c_str(), to.c_str()));
      it->second.first_generation_s =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      it->second.first_generation_cpu_s = (cpu_ms() - cpu_start) / 1e3;
      if (!answer.ok) throw std::runtime_error(answer.json);
      // The register's search rows follow the answer: the benchmarks after it start once
      // they are in, so none of them times that work.
      for (auto conn = it->second.backend->pool->acquire();;) {
        auto st = conn->prepare("SELECT count(*) FROM gl_note_search_pending");
        if (st.step() && st.int64(0) == 0) break;
        st.reset();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      it->second.search_rows_after_s =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() -
          it->second.first_generation_s;
    }
    if (kept) std::ofstream(it->second.backend->dir / "ready") << "";
  }
  return it->second;
}

// A figure of /proc/self/status in MB ("RssAnon", "RssFile", "RssShmem").
double status_mb(std::string_view field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.size() > field.size() && line.compare(0, field.size(), field) == 0 &&
        line[field.size()] == ':')
      return std::stod(line.substr(field.size() + 1)) / 1024.0;
  return 0;
}

double anon_mb() { return status_mb("RssAnon"); }

void BM_Close(benchmark::State& state) {
  const int invoices = static_cast<int>(state.range(0));
  const bool all_stale = state.range(1) != 0;
  Year& y = year(invoices, 1, std::getenv("TOVANEL_HISTORY_FOLDER") != nullptr);
  auto& b = *y.backend;
  const auto no_kit = b.dir / "no-kit";
  std::filesystem::create_directories(no_kit);
  setenv(std::string(tovanel::domain::kDukKitVariable).c_str(), no_kit.c_str(), 1);
  const Json saft = {{"params",
                      {{"companyId", "c-co"},
                       {"year", 2026},
                       {"month", nullptr},
                       {"quarter", 4},
                       {"destPath", (b.dir / "d406.xml").string()}}},
                     {"skipDukOverride", false}};
  const std::pair<const char*, Json> steps[] = {
      {"generate_gl_entries", range("2026-12-01", "2026-12-31")},
      {"trial_balance", range("2026-12-01", "2026-12-31")},
      {"compute_d300", range("2026-12-01", "2026-12-31")},
      {"compute_d394", range("2026-12-01", "2026-12-31")},
      {"export_saft_official", saft},
  };
  const char* names[] = {"regenerate", "trial_balance", "d300", "d394", "saft"};
  double step_ms[5] = {}, step_cpu_ms[5] = {};

  ::malloc_trim(0);
  const double idle = anon_mb();
  std::atomic<double> peak{idle}, saft_peak{idle};
  std::atomic<bool> sampling{true}, in_saft{false};
  std::thread sampler([&] {
    while (sampling) {
      const double now = anon_mb();
      if (now > peak) peak = now;
      if (in_saft && now > saft_peak) saft_peak = now;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  // The close as a user runs it: the quarter's first two months were generated before.
  b.invoker->invoke("generate_gl_entries", range("2026-10-01", "2026-11-30"));
  for (auto _ : state) {
    for (std::size_t s = 0; s < std::size(steps); ++s) {
      if (all_stale && s + 1 == std::size(steps))
        b.pool->acquire()->exec("UPDATE gl_source_changes SET changes = changes + 1");
      const bool saft_step = s + 1 == std::size(steps);
      in_saft = saft_step;
      const double cpu_start = cpu_ms();
      const auto start = std::chrono::steady_clock::now();
      auto answer = b.invoker->invoke(steps[s].first, steps[s].second);
      step_ms[s] +=
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
              .count();
      step_cpu_ms[s] += cpu_ms() - cpu_start;
      in_saft = false;
      // An export its checks refused would time nothing of the file.
      const bool refused = answer.ok && s + 1 == std::size(steps) &&
                           !Json::parse(answer.json).value("written", false);
      if (!answer.ok || refused) {
        sampling = false;
        sampler.join();
        state.SkipWithError(answer.json.c_str());
        return;
      }
    }
    // A filed quarter is locked; the next round closes it again from the same books. Taking
    // the locks off changes no note, so October and November stay as generated.
    state.PauseTiming();
    b.pool->acquire()->exec("DELETE FROM period_locks; DELETE FROM declaration_filings;");
    state.ResumeTiming();
  }
  sampling = false;
  sampler.join();
  // What the process holds once the close is over, as a user's program would: its whole
  // resident set, and the database's mapped pages in it. A call lets go of some of what it
  // held (its readers' views of the file) just after its answer: that is waited for.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  state.counters["rss_after_MB"] = status_mb("VmRSS");
  state.counters["file_after_MB"] = status_mb("RssFile");
  state.counters["anon_after_MB"] = anon_mb();
  const double rounds = static_cast<double>(state.iterations());
  double sum = 0, cpu_sum = 0;
  for (std::size_t s = 0; s < std::size(steps); ++s) {
    state.counters[std::string(names[s]) + "_ms"] = step_ms[s] / rounds;
    state.counters[std::string(names[s]) + "_cpu_ms"] = step_cpu_ms[s] / rounds;
    sum += step_ms[s] / rounds;
    cpu_sum += step_cpu_ms[s] / rounds;
  }
  state.counters["close_ms"] = sum;
  state.counters["close_cpu_ms"] = cpu_sum;
  state.counters["saft_anon_peak_above_idle_MB"] = saft_peak - idle;
  state.counters["fill_invoices_per_s"] = invoices / y.fill_s;
  state.counters["fill_invoices_per_cpu_s"] = invoices / y.fill_cpu_s;
  state.counters["first_generation_invoices_per_s"] = invoices / y.first_generation_s;
  state.counters["first_generation_invoices_per_cpu_s"] = invoices / y.first_generation_cpu_s;
  state.counters["first_generation_search_rows_after_s"] = y.search_rows_after_s;
  state.counters["anon_peak_above_idle_MB"] = peak - idle;
}

// Thirty year-long answers through the program's commands, one after the other as a screen
// would ask for them: ten general ledgers and ten journal registers of the year, and ten
// previews of the fourth quarter's audit file written to the temporary folder and read page
// by page, each answer dropped once it has come. Resident anonymous memory above idle is
// reported after the thirty (anon_after_above_idle_MB) and at its peak among them
// (anon_peak_above_idle_MB); the database's pages mapped into memory are file or shared
// pages, reported apart (file_MB, shmem_MB, after the thirty). The bytes of each kind of
// answer are reported too (*_answer_MB: a ledger and a register whole, the preview's pages
// summed).
void BM_YearAnswers(benchmark::State& state) {
  const int invoices = static_cast<int>(state.range(0));
  Year& y = year(invoices);
  auto& b = *y.backend;
  const Json saft = {{"params",
                      {{"companyId", "c-co"},
                       {"year", 2026},
                       {"month", nullptr},
                       {"quarter", 4},
                       {"destPath", ""}}}};
  const Json year_range = range("2026-01-01", "2026-12-31");
  // The quarter brought up to date once, so each preview writes the file and nothing more.
  b.invoker->invoke("generate_gl_entries", range("2026-10-01", "2026-12-31"));
  ::malloc_trim(0);
  const double idle = anon_mb();
  std::atomic<double> peak{idle};
  std::atomic<bool> sampling{true};
  std::thread sampler([&] {
    while (sampling) {
      const double now = anon_mb();
      if (now > peak) peak = now;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  double ledger_mb = 0, register_mb = 0, preview_mb = 0, ms[3] = {};
  std::string failure;
  auto timed = [&](int kind, const char* command, const Json& args) {
    const auto start = std::chrono::steady_clock::now();
    Answer a = b.invoker->invoke(command, args);
    ms[kind] +=
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (!a.ok && failure.empty()) failure = std::string(command) + ": " + a.json;
    return a;
  };
  for (auto _ : state) {
    for (int k = 0; k < 10 && failure.empty(); ++k) {
      ledger_mb = static_cast<double>(timed(0, "general_ledger", year_range).json.size()) / 1e6;
      register_mb = static_cast<double>(timed(1, "journal_register", year_range).json.size()) / 1e6;
      const Answer opened = timed(2, "preview_saft_official_file", saft);
      if (!opened.ok) break;
      // A large file is answered on its first page; its pages are counted once it is whole.
      const Answer file =
          timed(2, "wait_saft_official_preview", {{"previewId", opened.value()["previewId"]}});
      if (!file.ok) break;
      const Json doc = file.value();
      preview_mb = 0;
      for (std::int64_t p = 1; p <= doc["pageCount"].get<std::int64_t>(); ++p)
        preview_mb += static_cast<double>(timed(2, "preview_saft_official_page",
                                                {{"previewId", doc["previewId"]}, {"page", p}})
                                              .json.size()) /
                      1e6;
    }
  }
  sampling = false;
  sampler.join();
  if (!failure.empty()) {
    state.SkipWithError(failure.c_str());
    return;
  }
  const double rounds = static_cast<double>(state.iterations()) * 10;
  state.counters["anon_idle_MB"] = idle;
  state.counters["anon_after_above_idle_MB"] = anon_mb() - idle;
  state.counters["anon_peak_above_idle_MB"] = peak - idle;
  state.counters["file_MB"] = status_mb("RssFile");
  state.counters["shmem_MB"] = status_mb("RssShmem");
  state.counters["ledger_answer_MB"] = ledger_mb;
  state.counters["register_answer_MB"] = register_mb;
  state.counters["preview_pages_MB"] = preview_mb;
  state.counters["ledger_ms"] = ms[0] / rounds;
  state.counters["register_ms"] = ms[1] / rounds;
  state.counters["preview_ms"] = ms[2] / rounds;
}

// Pages of the year's register and of a big account's card, as the ledger screen asks for
// them: the first, a middle and the last page of each (100 register rows, 200 card entries),
// the first screen of every card's first entries, and the first page of a search of the
// register. Each is asked five times; *_ms is the wall time of one, *_cpu_ms its processor
// time.
void BM_LedgerPages(benchmark::State& state) {
  const int invoices = static_cast<int>(state.range(0));
  Year& y = year(invoices);
  auto& b = *y.backend;
  const Json year_range = range("2026-01-01", "2026-12-31");
  auto page_args = [&](std::int64_t offset, std::int64_t limit) {
    Json a = year_range;
    a["offset"] = offset;
    a["limit"] = limit;
    return a;
  };
  std::string failure;
  auto ask = [&](const char* command, const Json& args) {
    Answer a = b.invoker->invoke(command, args);
    if (!a.ok && failure.empty()) failure = std::string(command) + ": " + a.json;
    return a.ok ? Json::parse(a.json) : Json();
  };
  const std::int64_t rows = ask("load_journal_register_page", page_args(0, 1))["totalRows"];
  Json card = page_args(0, 1);
  card["accountCode"] = "4111";
  const std::int64_t entries = ask("load_general_ledger_page", card)[0]["entryCount"];
  struct Page {
    const char* name;
    const char* command;
    Json args;
  };
  auto on_card = [&](std::int64_t offset) {
    Json a = page_args(offset, 200);
    a["accountCode"] = "4111";
    return a;
  };
  auto searched = [&](const char* term, std::int64_t offset) {
    Json a = page_args(offset, 100);
    a["search"] = term;
    return a;
  };
  const Json search = searched("banca", 0);
  // A term in most notes' explanations, its middle page, one invoice's number, and two
  // characters (an account's first digits, in many numbers too).
  const std::int64_t common =
      ask("load_journal_register_page", searched("factură", 0))["matchingRows"];
  const std::string rare = std::to_string(invoices / 2 + 1);
  const Page pages[] = {
      {"register_first", "load_journal_register_page", page_args(0, 100)},
      {"register_middle", "load_journal_register_page", page_args(rows / 2, 100)},
      {"register_last", "load_journal_register_page", page_args((rows - 1) / 100 * 100, 100)},
      {"register_search_first", "load_journal_register_page", search},
      {"register_search_common", "load_journal_register_page", searched("factură", 0)},
      {"register_search_common_middle", "load_journal_register_page",
       searched("factură", common / 2)},
      {"register_search_rare", "load_journal_register_page", searched(rare.c_str(), 0)},
      {"register_search_two_chars", "load_journal_register_page", searched("40", 0)},
      {"card_first", "load_general_ledger_page", on_card(0)},
      {"card_middle", "load_general_ledger_page", on_card(entries / 2)},
      {"card_last", "load_general_ledger_page", on_card((entries - 1) / 200 * 200)},
      {"cards_first_screen", "load_general_ledger_page", page_args(0, 200)},
  };
  // Each page once untimed, and a pause: the year's first generation copies its log back
  // after its answer, work that would otherwise be timed with the first pages.
  for (const Page& p : pages) ask(p.command, p.args);
  std::this_thread::sleep_for(std::chrono::seconds(5));
  double ms[std::size(pages)] = {}, cpu[std::size(pages)] = {};
  constexpr int kTimes = 5;
  for (auto _ : state) {
    for (std::size_t p = 0; p < std::size(pages); ++p)
      for (int k = 0; k < kTimes && failure.empty(); ++k) {
        const double cpu_start = cpu_ms();
        const auto start = std::chrono::steady_clock::now();
        ask(pages[p].command, pages[p].args);
        ms[p] += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                     .count();
        cpu[p] += cpu_ms() - cpu_start;
      }
  }
  if (!failure.empty()) {
    state.SkipWithError(failure.c_str());
    return;
  }
  const double rounds = static_cast<double>(state.iterations()) * kTimes;
  for (std::size_t p = 0; p < std::size(pages); ++p) {
    state.counters[std::string(pages[p].name) + "_ms"] = ms[p] / rounds;
    state.counters[std::string(pages[p].name) + "_cpu_ms"] = cpu[p] / rounds;
  }
  state.counters["register_rows"] = static_cast<double>(rows);
  state.counters["card_entries"] = static_cast<double>(entries);
  state.counters["search_common_rows"] = static_cast<double>(common);
}

// December's small steps of 2026 (its trial balance, D300 and D394) in a file holding that
// year alone and in one holding years of history before it: each step's time should not grow
// with the years. The files are asked in turn, step by step, so a machine's changing load
// falls alike on each; *_ms is the wall time of one answer, *_cpu_ms its processor time, and
// the figures carry the number of years in their name.
void BM_History(benchmark::State& state) {
  const int invoices = static_cast<int>(state.range(0));
  const int history = static_cast<int>(state.range(1));
  Year* files[] = {&year(invoices, 1, true), &year(invoices, history, true)};
  const char* names[] = {"trial_balance", "d300", "d394"};
  const char* commands[] = {"trial_balance", "compute_d300", "compute_d394"};
  const Json december = range("2026-12-01", "2026-12-31");
  double ms[2][3] = {}, cpu[2][3] = {};
  constexpr int kTimes = 5;
  for (Year* f : files)
    for (const char* c : commands) f->backend->invoker->invoke(c, december);
  for (auto _ : state) {
    for (int k = 0; k < kTimes; ++k)
      for (int s = 0; s < 3; ++s)
        for (int f = 0; f < 2; ++f) {
          const double cpu_start = cpu_ms();
          const auto start = std::chrono::steady_clock::now();
          auto answer = files[f]->backend->invoker->invoke(commands[s], december);
          ms[f][s] +=
              std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                  .count();
          cpu[f][s] += cpu_ms() - cpu_start;
          if (!answer.ok) {
            state.SkipWithError(answer.json.c_str());
            return;
          }
        }
  }
  const double rounds = static_cast<double>(state.iterations()) * kTimes;
  for (int f = 0; f < 2; ++f)
    for (int s = 0; s < 3; ++s) {
      const std::string key = fmt::format("{}_{}y", names[s], f == 0 ? 1 : history);
      state.counters[key + "_ms"] = ms[f][s] / rounds;
      state.counters[key + "_cpu_ms"] = cpu[f][s] / rounds;
    }
}

void BM_FillFolder(benchmark::State& state) {
  const char* file = std::getenv("TOVANEL_CLOSE_FOLDER");
  if (file == nullptr) {
    state.SkipWithError("TOVANEL_CLOSE_FOLDER names no database");
    return;
  }
  for (auto _ : state) {
    // The program's own schema, whatever its version: nothing is migrated here.
    auto pool = tovanel::db::Pool::open(std::filesystem::path(file));
    fill_years(*pool, static_cast<int>(state.range(0)), 1);
    tovanel::db::keep_statistics(*pool->acquire());
  }
}

void sizes(benchmark::internal::Benchmark* bench) {
  const char* env = std::getenv("TOVANEL_CLOSE_SIZES");
  std::stringstream list(env != nullptr ? env : "10000");
  std::string size;
  while (std::getline(list, size, ','))
    for (int all_stale : {0, 1}) bench->Args({std::stoi(size), all_stale});
}
BENCHMARK(BM_Close)->Apply(sizes)->Unit(benchmark::kMillisecond)->Iterations(3);

void answer_sizes(benchmark::internal::Benchmark* bench) {
  const char* env = std::getenv("TOVANEL_CLOSE_SIZES");
  std::stringstream list(env != nullptr ? env : "10000");
  std::string size;
  while (std::getline(list, size, ',')) bench->Args({std::stoi(size)});
}
BENCHMARK(BM_YearAnswers)->Apply(answer_sizes)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_LedgerPages)->Apply(answer_sizes)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_FillFolder)->Apply(answer_sizes)->Unit(benchmark::kMillisecond)->Iterations(1);

// The years of history beside one year: TOVANEL_HISTORY_YEARS (2 by default).
void history_sizes(benchmark::internal::Benchmark* bench) {
  const char* years = std::getenv("TOVANEL_HISTORY_YEARS");
  const int history = years != nullptr ? std::stoi(years) : 2;
  const char* env = std::getenv("TOVANEL_CLOSE_SIZES");
  std::stringstream list(env != nullptr ? env : "10000");
  std::string size;
  while (std::getline(list, size, ',')) bench->Args({std::stoi(size), history});
}
BENCHMARK(BM_History)->Apply(history_sizes)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
