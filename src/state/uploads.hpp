#pragma once
// The invoices of this process whose upload to the tax authority, or whose settling after
// an uncertain upload, is under way. The upload holds its invoice for as long as the
// request may still be running; the reconciliation of uncertain uploads holds the invoice
// it settles and leaves alone every invoice it cannot hold, so it never resets an invoice
// whose upload may still reach the authority.
//
//   auto hold = UploadHold::take(invoice_id);
//   if (!hold) -> someone else has the invoice; touch nothing
//
// Thread safety: any thread.

#include <functional>
#include <optional>
#include <string>

namespace tovanel {

class App;

class UploadHold {
 public:
  // The hold on the invoice, or none when another holder has it.
  static std::optional<UploadHold> take(const std::string& invoice_id);
  // Whether any holder has the invoice now.
  static bool held(const std::string& invoice_id);

  UploadHold(UploadHold&& other) noexcept;
  UploadHold& operator=(UploadHold&&) = delete;
  UploadHold(const UploadHold&) = delete;
  UploadHold& operator=(const UploadHold&) = delete;
  ~UploadHold();

 private:
  explicit UploadHold(std::string invoice_id) : invoice_id_(std::move(invoice_id)) {}
  std::string invoice_id_;  // empty once moved from
};

// The settling of one invoice whose upload is in doubt, run before a resend of it: the
// authority's message list is asked as the start-up reconciliation asks it. The caller
// holds the invoice's UploadHold. Installed once by the background module; until then a
// recheck leaves the invoice as it is.
using UploadRecheck = std::function<void(App& app, const std::string& invoice_id)>;
void install_upload_recheck(UploadRecheck recheck);
void recheck_uncertain_upload(App& app, const std::string& invoice_id);

}  // namespace tovanel
