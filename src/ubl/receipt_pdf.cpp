#include "ubl/receipt_pdf.hpp"

#include <cairo.h>

#include <string>
#include <string_view>
#include <vector>

#include <cairo-pdf.h>
#include <fmt/format.h>

#include "error/app_error.hpp"
#include "ubl/generator.hpp"
#include "ubl/pdf_fonts.hpp"
#include "ubl/words.hpp"
#include "util/dates.hpp"
#include "util/decimal.hpp"
#include "util/text.hpp"

namespace tovanel::ubl {
namespace {

using util::Decimal;
using util::RoundingMode;

constexpr double kReceiptPdfPtPerMm = 72.0 / 25.4;
constexpr double kPageWidthMm = 210;
constexpr double kPageHeightMm = 148;

cairo_status_t receipt_pdf_append_bytes(void* closure, const unsigned char* data,
                                        unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

class Sheet {
 public:
  Sheet(std::string* out, const PdfFonts& fonts) : fonts_(fonts) {
    surface_ = cairo_pdf_surface_create_for_stream(receipt_pdf_append_bytes, out,
                                                   kPageWidthMm * kReceiptPdfPtPerMm,
                                                   kPageHeightMm * kReceiptPdfPtPerMm);
    cairo_pdf_surface_set_metadata(surface_, CAIRO_PDF_METADATA_TITLE, "Chitanță");
    cr_ = cairo_create(surface_);
  }
  ~Sheet() {
    if (cr_) cairo_destroy(cr_);
    if (surface_) cairo_surface_destroy(surface_);
  }
  Sheet(const Sheet&) = delete;
  Sheet& operator=(const Sheet&) = delete;

  // Positions in millimetres from the bottom-left corner; y is the baseline.
  void text(double x_mm, double y_mm, const std::string& text, bool bold, double size) {
    if (text.empty() || !util::is_valid_utf8(text)) return;
    cairo_set_font_face(cr_, bold ? fonts_.bold : fonts_.regular);
    cairo_set_font_size(cr_, size);
    cairo_move_to(cr_, x_mm * kReceiptPdfPtPerMm, (kPageHeightMm - y_mm) * kReceiptPdfPtPerMm);
    cairo_show_text(cr_, text.c_str());
  }
  // The text in lines no wider than `width_mm`: broken at spaces, and inside a word (an
  // amount in words is one) too long for a line.
  std::vector<std::string> wrap(const std::string& text, double width_mm, bool bold, double size) {
    std::vector<std::string> lines;
    if (!util::is_valid_utf8(text)) return lines;
    cairo_set_font_face(cr_, bold ? fonts_.bold : fonts_.regular);
    cairo_set_font_size(cr_, size);
    auto fits = [&](const std::string& t) {
      cairo_text_extents_t extents;
      cairo_text_extents(cr_, t.c_str(), &extents);
      return extents.x_advance / kReceiptPdfPtPerMm <= width_mm;
    };
    std::string current;
    std::size_t pos = 0;
    while (pos < text.size()) {
      std::size_t end = text.find(' ', pos);
      if (end == std::string::npos) end = text.size();
      const std::string word = text.substr(pos, end - pos);
      pos = end + 1;
      const std::string joined = current.empty() ? word : current + " " + word;
      if (fits(joined)) {
        current = joined;
        continue;
      }
      if (!current.empty()) lines.push_back(std::move(current));
      current.clear();
      std::string_view rest = word;
      while (!rest.empty()) {
        const auto cp = util::decode_code_point(rest);
        const std::size_t n = cp ? cp->size : 1;
        const std::string next = current + std::string(rest.substr(0, n));
        if (!current.empty() && !fits(next)) {
          lines.push_back(std::move(current));
          current.clear();
        }
        current += std::string(rest.substr(0, n));
        rest.remove_prefix(n);
      }
    }
    if (!current.empty()) lines.push_back(std::move(current));
    return lines;
  }
  void line(double x1_mm, double x2_mm, double y_mm) {
    cairo_move_to(cr_, x1_mm * kReceiptPdfPtPerMm, (kPageHeightMm - y_mm) * kReceiptPdfPtPerMm);
    cairo_line_to(cr_, x2_mm * kReceiptPdfPtPerMm, (kPageHeightMm - y_mm) * kReceiptPdfPtPerMm);
    cairo_stroke(cr_);
  }
  // Empty when the document was written; else the writer's text.
  std::string finish() {
    cairo_destroy(cr_);
    cr_ = nullptr;
    cairo_surface_finish(surface_);
    const cairo_status_t status = cairo_surface_status(surface_);
    if (status != CAIRO_STATUS_SUCCESS) return cairo_status_to_string(status);
    return {};
  }

 private:
  const PdfFonts& fonts_;
  cairo_surface_t* surface_ = nullptr;
  cairo_t* cr_ = nullptr;
};

}  // namespace

std::string receipt_amount_text(const Decimal& amount) {
  const std::string fixed = amount.to_string_fixed(2, RoundingMode::HalfAwayFromZero);
  const std::size_t point = fixed.find('.');
  std::string whole = fixed.substr(0, point);
  const std::string cents = point == std::string::npos ? "00" : fixed.substr(point + 1);
  std::string sign;
  if (!whole.empty() && whole.front() == '-') {
    sign = "-";
    whole.erase(0, 1);
  }
  std::string grouped;
  for (std::size_t i = 0; i < whole.size(); ++i) {
    if (i > 0 && (whole.size() - i) % 3 == 0) grouped += '.';
    grouped += whole[i];
  }
  return sign + grouped + "," + cents;
}

std::string render_receipt_pdf(const db::Receipt& receipt, const db::Company& company,
                               const std::optional<std::string>& payer_contact_name,
                               const std::optional<std::string>& invoice_full_number) {
  const PdfFonts& fonts = pdf_fonts();
  if (!fonts.regular || !fonts.bold) throw AppError::pdf(fonts.error);
  const Decimal amount = Decimal::parse(receipt.amount).value_or(Decimal());

  std::string out;
  {
    Sheet page(&out, fonts);
    page.text(15, 133, company.legal_name, true, 11);
    page.text(15, 127.5, "CUI: " + printed_company_code(company), false, 8.5);
    page.text(15, 123, company.address + ", " + company.city + ", " + company.country, false, 8.5);
    page.text(15, 115.5, fmt::format("CHITANȚĂ Nr. {}-{}", receipt.series, receipt.number), true,
              18);
    page.text(15, 108, "Data: " + util::iso_to_ro_dot_date(receipt.issue_date), false, 9.5);
    page.line(15, 195, 102);
    const std::string payer =
        receipt.payer_name ? *receipt.payer_name : payer_contact_name.value_or("—");
    page.text(15, 97.5, "Am primit de la: " + payer, true, 9.5);
    // A large amount spells long: the words wrap within the page's margins.
    const std::vector<std::string> sum_lines =
        page.wrap(fmt::format("Suma: {} {} ({}).", receipt_amount_text(amount), receipt.currency,
                              amount_in_currency_words(amount, receipt.currency)),
                  kPageWidthMm - 30, true, 11);
    double y = 91;
    for (std::size_t i = 0; i < sum_lines.size(); ++i) {
      if (i > 0) y -= 5;
      page.text(15, y, sum_lines[i], true, 11);
    }
    y -= 6.5;
    if (invoice_full_number) {
      page.text(15, y, "Contravaloare factură: " + *invoice_full_number, false, 9.5);
      y -= 5.5;
    }
    if (receipt.notes && !util::trim(*receipt.notes).empty()) {
      page.text(15, y, "Observații: " + *receipt.notes, false, 8.5);
      y -= 5.5;
    }
    page.line(15, 195, y - 4);
    page.text(15, y - 11.5, "Casier / Plătitor:", false, 8.5);
    page.text(115, y - 11.5, "Primitor / Semnătură:", false, 8.5);
    page.line(15, 75, y - 21);
    page.line(115, 175, y - 21);
    const std::string failure = page.finish();
    if (!failure.empty()) throw AppError::pdf(failure);
  }
  return out;
}

}  // namespace tovanel::ubl
