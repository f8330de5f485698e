#include "state/uploads.hpp"

#include <mutex>
#include <set>

namespace tovanel {
namespace {

std::mutex g_uploads_mutex;
std::set<std::string> g_held;
UploadRecheck g_recheck;  // guarded by g_mutex

}  // namespace

std::optional<UploadHold> UploadHold::take(const std::string& invoice_id) {
  std::lock_guard lock(g_uploads_mutex);
  if (!g_held.insert(invoice_id).second) return std::nullopt;
  return UploadHold(invoice_id);
}

bool UploadHold::held(const std::string& invoice_id) {
  std::lock_guard lock(g_uploads_mutex);
  return g_held.count(invoice_id) > 0;
}

UploadHold::UploadHold(UploadHold&& other) noexcept : invoice_id_(std::move(other.invoice_id_)) {
  other.invoice_id_.clear();
}

UploadHold::~UploadHold() {
  if (invoice_id_.empty()) return;
  std::lock_guard lock(g_uploads_mutex);
  g_held.erase(invoice_id_);
}

void install_upload_recheck(UploadRecheck recheck) {
  std::lock_guard lock(g_uploads_mutex);
  g_recheck = std::move(recheck);
}

void recheck_uncertain_upload(App& app, const std::string& invoice_id) {
  UploadRecheck recheck;
  {
    std::lock_guard lock(g_uploads_mutex);
    recheck = g_recheck;
  }
  if (recheck) recheck(app, invoice_id);
}

}  // namespace tovanel
