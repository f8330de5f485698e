#include "ipc/dispatcher.hpp"

#include <malloc.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <new>
#include <thread>

#include <asio/post.hpp>
#include <asio/thread_pool.hpp>
#include <fmt/format.h>

#include "core/log.hpp"
#include "ipc/error_reply.hpp"
#include "util/after_answer.hpp"
#include "util/text.hpp"

namespace tovanel {
namespace {

constexpr const char* kMaintenanceBusy =
    "Aplicația restaurează sau șterge datele. Încercați din nou în câteva momente.";

// Names in the catalogue are 6 to 34 bytes; anything else is not looked up at all.
constexpr std::size_t kMinNameLength = 6;
constexpr std::size_t kMaxNameLength = 34;

constexpr std::string_view kDispatcherTarget = "zelvoran_desktop_lib::dispatcher";

constexpr std::size_t kLargeAnswer = 4u << 20;
constexpr int kOwnMappingBytes = 1 << 20;

}  // namespace

Answer Answer::rejected_text(std::string_view text) {
  return rejected(util::Json(std::string(text)).dump());
}

Payload Payload::parse(std::string_view text) {
  Payload payload;
  try {
    payload.json = util::parse_json(text);
  } catch (const util::JsonFieldError& e) {
    payload.fault = e;
  } catch (const AppError& e) {
    payload.fault = util::JsonFieldError::bad_value(e.text());
  }
  return payload;
}

util::Json Answer::value() const { return util::Json::parse(json); }

Answer command_not_found(std::string_view name) {
  return Answer::rejected_text(fmt::format("Command {} not found", name));
}

namespace dispatch_detail {

void throw_state_missing(std::string_view name) {
  throw ArgsFailure{fmt::format("state not managed for field `state` on command `{}`", name)};
}

void throw_maintenance_busy() { throw AppError::conflict(kMaintenanceBusy); }

namespace {

// The argument refusals name the field and the command, in Romanian; the reader's own
// description follows, cut short, as it may quote the refused value.
std::string invalid_args(std::string_view key, std::string_view name, std::string_view detail) {
  return fmt::format("Date invalide pentru câmpul „{}” al comenzii {}: {}", key, name, detail);
}

constexpr std::size_t kShownDetail = 300;

std::string describe_fault(const util::JsonFieldError& error) {
  std::string_view lead;
  switch (error.kind()) {
    case util::JsonFieldError::Kind::Missing:
      lead = "lipsește un câmp";
      break;
    case util::JsonFieldError::Kind::WrongType:
      lead = "tip de date greșit";
      break;
    case util::JsonFieldError::Kind::BadValue:
      lead = "valoare care nu poate fi citită";
      break;
    case util::JsonFieldError::Kind::Duplicate:
      lead = "câmp dat de două ori";
      break;
  }
  std::string detail = util::truncate_code_points(error.what(), kShownDetail);
  if (detail.size() < std::string_view(error.what()).size()) detail += "…";
  return fmt::format("{} ({})", lead, detail);
}

}  // namespace

void throw_bytes_payload(std::string_view name, const std::vector<std::string>& keys) {
  const std::string key = keys.empty() ? std::string() : keys.front();
  throw ArgsFailure{invalid_args(key, name, "se aștepta o valoare JSON, nu un șir de octeți")};
}

void throw_invalid_args(std::string_view name, const util::JsonFieldError& error) {
  const bool absent =
      error.kind() == util::JsonFieldError::Kind::Missing && error.path().size() == 1;
  throw ArgsFailure{invalid_args(error.key(), name,
                                 absent ? "câmpul obligatoriu lipsește" : describe_fault(error))};
}

void throw_payload_fault(std::string_view name, const util::JsonFieldError& fault,
                         const std::vector<std::string>& keys) {
  // A fault of the whole text (malformed, too deep) lies under no key: it is charged to
  // the first argument, as a bytes payload is.
  const std::string key = !fault.path().empty() ? fault.key()
                          : keys.empty()        ? std::string()
                                                : keys.front();
  throw ArgsFailure{invalid_args(key, name, describe_fault(fault))};
}

Answer encode_answer(const util::Json& value) {
  try {
    return Answer::resolved(value.dump());
  } catch (const std::exception& e) {
    return Answer::rejected_text(e.what());
  }
}

Answer answer_failure(std::string_view name) {
  try {
    throw;
  } catch (const AppError& e) {
    return Answer::rejected(serialize_app_error(e).dump());
  } catch (const util::JsonFieldError& e) {
    return Answer::rejected(serialize_app_error(util::to_app_error(e)).dump());
  } catch (const std::bad_alloc&) {
    // Said as such: the user can free memory and try again.
    return Answer::rejected(
        serialize_app_error(AppError::io(fmt::format("command {} ran out of memory", name), ENOMEM))
            .dump());
  } catch (const std::exception& e) {
    // Not an AppError: a fault of the body. Answered as an internal error, detail logged.
    return Answer::rejected(
        serialize_app_error(
            AppError::shell(fmt::format("command {} failed unexpectedly: {}", name, e.what())))
            .dump());
  } catch (...) {
    return Answer::rejected(
        serialize_app_error(AppError::shell(fmt::format("command {} failed unexpectedly", name)))
            .dump());
  }
}

}  // namespace dispatch_detail

void CommandRegistry::add_entry(std::string_view name, Body body,
                                const std::vector<std::string>* keys) {
  const ManifestEntry* manifest = find_manifest_entry(name);
  if (manifest == nullptr) {
    throw std::logic_error(fmt::format("command {} is not in the manifest", name));
  }
  if (keys != nullptr) {
    std::vector<std::string> declared;
    for (const auto& arg : manifest->args) declared.push_back(arg.key);
    if (declared != *keys) {
      throw std::logic_error(
          fmt::format("command {} declares the arguments [{}] but its record reads [{}]", name,
                      fmt::join(declared, ", "), fmt::join(*keys, ", ")));
    }
  }
  auto [it, inserted] =
      entries_.emplace(std::string_view(manifest->name), Entry{manifest, std::move(body)});
  if (!inserted) throw std::logic_error(fmt::format("command {} registered twice", name));
}

const CommandRegistry::Entry* CommandRegistry::find(std::string_view name) const {
  if (name.size() < kMinNameLength || name.size() > kMaxNameLength) return nullptr;
  auto it = entries_.find(name);
  return it == entries_.end() ? nullptr : &it->second;
}

std::vector<std::string_view> CommandRegistry::names() const {
  std::vector<std::string_view> out;
  out.reserve(entries_.size());
  for (const auto& [name, entry] : entries_) out.push_back(name);
  std::sort(out.begin(), out.end());
  return out;
}

namespace {

// What the call left for after its answer; its faults reach only the log.
void dispatcher_after_answer(util::AnswerScope& after, std::string_view command) {
  for (const auto& fault : after.run()) {
    log::warn(kDispatcherTarget, "work after the answer failed",
              {{"command", std::string(command)}, {"err", fault}});
  }
}

}  // namespace

struct Dispatcher::Pool {
  explicit Pool(std::size_t n) : pool(n) {}
  asio::thread_pool pool;
};

Dispatcher::Dispatcher(const CommandRegistry& registry, std::size_t workers) : registry_(registry) {
  if (workers == 0) {
    // Bodies block on the database and the network; more threads than cores keeps a slow
    // call from holding up the quick ones.
    workers = std::clamp<std::size_t>(2 * std::thread::hardware_concurrency(), 8, 64);
  }
  // Blocks of a megabyte and more (answers, the texts they are written from, a page of a
  // register) get mappings of their own, given back when freed by whichever thread frees
  // them. Left to itself, malloc raises that limit to the largest block freed so far, and
  // the arenas of the workers and of the callers then keep what the largest answers took.
  static std::once_flag own_mappings;
  std::call_once(own_mappings, [] { ::mallopt(M_MMAP_THRESHOLD, kOwnMappingBytes); });
  pool_ = std::make_unique<Pool>(workers);
}

Dispatcher::~Dispatcher() { pool_->pool.join(); }

bool Dispatcher::dispatch(App& app, std::string_view name, Payload payload, Responder respond) {
  const CommandRegistry::Entry* entry = registry_.find(name);
  if (entry == nullptr) return false;
  if (entry->manifest->kind == CommandKind::Sync) {
    util::AnswerScope after;
    respond(entry->body(app, entry->manifest->name, payload));
    dispatcher_after_answer(after, entry->manifest->name);
    return true;
  }
  asio::post(pool_->pool,
             [entry, &app, payload = std::move(payload), respond = std::move(respond)] {
               util::AnswerScope after;
               Answer answer = entry->body(app, entry->manifest->name, payload);
               const bool large = answer.json.size() >= kLargeAnswer;
               try {
                 respond(std::move(answer));
               } catch (const std::exception& e) {
                 log::error(kDispatcherTarget, "responder failed",
                            {{"command", entry->manifest->name}, {"err", e.what()}});
               }
               dispatcher_after_answer(after, entry->manifest->name);
               // The working set of a large answer was freed into this worker's arena, which
               // would keep it: every worker would come to hold its largest call's memory.
               if (large) ::malloc_trim(0);
             });
  return true;
}

}  // namespace tovanel
