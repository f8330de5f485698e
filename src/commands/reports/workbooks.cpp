#include "commands/reports/workbooks.hpp"

#include <xlsxwriter.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fmt/chrono.h>
#include <fmt/format.h>

#include "db/reports/reports.hpp"
#include "error/app_error.hpp"
#include "state/app_state.hpp"
#include "util/decimal.hpp"
#include "util/export_path.hpp"
#include "util/json_record.hpp"
#include "util/no_room.hpp"
#include "util/private_file.hpp"
#include "util/text.hpp"
#include "util/xml.hpp"

namespace tovanel {
namespace {

using util::Decimal;

constexpr std::string_view kNothingToExport = "Nimic de exportat în tabel.";
constexpr const char* kDeclSheet = "Declarație";
constexpr const char* kRegisterSheet = "Registru facturi";
constexpr std::string_view kRegisterTitle = "Registru Facturi — {} ({}) · {}";
constexpr const char* kRegisterGenericTitle = "Registru Facturi e-Factura";
constexpr std::string_view kGenerated = "Generat la {} · Tovanel v1 · RO_CIUS 1.0.1";
constexpr const char* kAmountFormat = "#,##0.00";

struct DeclTable {
  std::string title;
  std::vector<std::string> columns;
  std::vector<std::vector<std::string>> rows;
};
TOVANEL_JSON_RECORD(DeclTable, title, columns, rows)

struct DeclArgs {
  std::vector<DeclTable> tables;
  std::string dest_path;
};
TOVANEL_JSON_RECORD(DeclArgs, tables, dest_path)

struct XlsxExportFilter {
  std::optional<std::string> company_id;
  std::optional<std::string> date_from;
  std::optional<std::string> date_to;
};
TOVANEL_JSON_RECORD(XlsxExportFilter, company_id, date_from, date_to)

struct WorkbooksRegisterArgs {
  XlsxExportFilter filter;
  std::string output_path;
};
TOVANEL_JSON_RECORD(WorkbooksRegisterArgs, filter, output_path)

// The sheets are XML: a character XML 1.0 forbids (U+FFFE in a partner's name) would make
// the whole workbook unopenable, so it is dropped as in every XML the program writes.
std::string xlsx_text(std::string_view text) {
  return std::string(util::strip_invalid_xml_chars(text).text());
}

void workbooks_check(lxw_error err) {
  if (err != LXW_NO_ERROR) throw AppError::xlsx(lxw_strerror(err));
}

// A workbook written row by row in constant memory into a private file beside the
// target, moved into place once saved.
class Workbook {
 public:
  explicit Workbook(const std::filesystem::path& target) : target_(target), tmp_(target) {
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    book_ = workbook_new_opt(tmp_.path().c_str(), &options);
    if (!book_) throw AppError::other("Nu s-a putut crea registrul de calcul.");
  }
  ~Workbook() {
    // Never saved: nothing is written, the scratch file goes with PrivateTempFile.
    if (book_) lxw_workbook_free(book_);
  }
  Workbook(const Workbook&) = delete;
  Workbook& operator=(const Workbook&) = delete;

  lxw_worksheet* sheet(const char* name) {
    lxw_worksheet* ws = workbook_add_worksheet(book_, name);
    if (!ws) throw AppError::xlsx("nume de foaie invalid");
    return ws;
  }
  lxw_format* format() { return workbook_add_format(book_); }

  void save() {
    errno = 0;
    const lxw_error err = workbook_close(book_);
    const int system_error = errno;
    book_ = nullptr;
    // The writer says only that its ZIP failed: a full disk is told as one.
    if (err != LXW_NO_ERROR && util::no_room(system_error)) {
      throw util::no_room_error(target_, system_error);
    }
    if (err != LXW_NO_ERROR) throw AppError::other(lxw_strerror(err));
    tmp_.commit();
  }

 private:
  std::filesystem::path target_;
  util::PrivateTempFile tmp_;
  lxw_workbook* book_ = nullptr;
};

void set_border(lxw_format* f, std::uint8_t style, std::optional<lxw_color_t> color) {
  format_set_border(f, style);
  if (color) format_set_border_color(f, *color);
}

bool plain_decimal(std::string_view t) {
  if (!t.empty() && t.front() == '-') t.remove_prefix(1);
  bool digit = false;
  bool point = false;
  for (char c : t) {
    if (c >= '0' && c <= '9') {
      digit = true;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      return false;
    }
  }
  return digit;
}

std::string write_declaration_xlsx(const std::vector<DeclTable>& tables,
                                   const std::filesystem::path& dest) {
  Workbook book(dest);
  lxw_worksheet* ws = book.sheet(kDeclSheet);
  lxw_format* title = book.format();
  format_set_bold(title);
  format_set_font_size(title, 12);
  format_set_font_color(title, 0x1E3A5F);
  lxw_format* header = book.format();
  format_set_bold(header);
  format_set_font_size(header, 10);
  format_set_font_color(header, LXW_COLOR_WHITE);
  format_set_pattern(header, LXW_PATTERN_SOLID);
  format_set_bg_color(header, 0x1E3A5F);
  set_border(header, LXW_BORDER_THIN, 0x1E3A5F);
  lxw_format* text = book.format();
  format_set_font_size(text, 10);
  set_border(text, LXW_BORDER_HAIR, 0xE5E7EB);
  lxw_format* number = book.format();
  format_set_font_size(number, 10);
  set_border(number, LXW_BORDER_HAIR, 0xE5E7EB);
  format_set_align(number, LXW_ALIGN_RIGHT);

  std::size_t widest = 1;
  for (const auto& t : tables) widest = std::max(widest, t.columns.size());
  if (widest > LXW_COL_MAX)
    throw AppError::xlsx(lxw_strerror(LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE));
  workbooks_check(worksheet_set_column(ws, 0, static_cast<lxw_col_t>(widest - 1), 20, nullptr));

  std::size_t r = 0;
  auto row_index = [](std::size_t row) {
    if (row >= LXW_ROW_MAX)
      throw AppError::xlsx(lxw_strerror(LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE));
    return static_cast<lxw_row_t>(row);
  };
  auto col_index = [](std::size_t col) {
    if (col >= LXW_COL_MAX)
      throw AppError::xlsx(lxw_strerror(LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE));
    return static_cast<lxw_col_t>(col);
  };
  for (const auto& t : tables) {
    workbooks_check(worksheet_write_string(ws, row_index(r), 0, xlsx_text(t.title).c_str(), title));
    for (std::size_t j = 0; j < t.columns.size(); ++j) {
      workbooks_check(worksheet_write_string(ws, row_index(r + 1), col_index(j),
                                             xlsx_text(t.columns[j]).c_str(), header));
    }
    for (std::size_t i = 0; i < t.rows.size(); ++i) {
      const lxw_row_t row = row_index(r + 2 + i);
      for (std::size_t j = 0; j < t.rows[i].size(); ++j) {
        const std::string& cell = t.rows[i][j];
        if (cell.empty()) {
          workbooks_check(worksheet_write_blank(ws, row, col_index(j), text));
        } else if (cell_is_plain_number(cell)) {
          workbooks_check(worksheet_write_number(ws, row, col_index(j),
                                                 std::strtod(cell.c_str(), nullptr), number));
        } else {
          workbooks_check(
              worksheet_write_string(ws, row, col_index(j), xlsx_text(cell).c_str(), text));
        }
      }
    }
    r += 2 + t.rows.size() + 1;
  }
  book.save();
  return dest.string();
}

std::string export_declaration_xlsx(const AppState&, const DeclArgs& a) {
  const auto dest = util::validate_export_path(a.dest_path);
  if (a.tables.empty()) throw AppError::validation(std::string(kNothingToExport));
  return write_declaration_xlsx(a.tables, dest);
}

struct RegisterFormats {
  lxw_format* title;
  lxw_format* subtitle;
  lxw_format* header;
  lxw_format* header_amount;
  lxw_format* text[2];  // shaded, plain
  lxw_format* code[2];
  lxw_format* amount[2];
  lxw_format* validated;
  lxw_format* rejected;
  lxw_format* status;
  lxw_format* total_label;
  lxw_format* total_amount;
};

RegisterFormats register_formats(Workbook& book) {
  RegisterFormats f{};
  f.title = book.format();
  format_set_bold(f.title);
  format_set_font_size(f.title, 14);
  format_set_font_color(f.title, 0x1E3A5F);
  f.subtitle = book.format();
  format_set_font_size(f.subtitle, 10);
  format_set_font_color(f.subtitle, 0x6B7280);
  for (auto** h : {&f.header, &f.header_amount}) {
    *h = book.format();
    format_set_bold(*h);
    format_set_font_size(*h, 10);
    format_set_font_color(*h, LXW_COLOR_WHITE);
    format_set_pattern(*h, LXW_PATTERN_SOLID);
    format_set_bg_color(*h, 0x1E3A5F);
    set_border(*h, LXW_BORDER_THIN, 0x1E3A5F);
  }
  format_set_align(f.header, LXW_ALIGN_CENTER);
  format_set_align(f.header_amount, LXW_ALIGN_RIGHT);
  for (int shade = 0; shade < 2; ++shade) {
    const lxw_color_t fill = shade == 0 ? 0xF9FAFB : LXW_COLOR_WHITE;
    for (auto* slot : {&f.text[shade], &f.code[shade], &f.amount[shade]}) {
      *slot = book.format();
      format_set_font_size(*slot, 10);
      format_set_pattern(*slot, LXW_PATTERN_SOLID);
      format_set_bg_color(*slot, fill);
      set_border(*slot, LXW_BORDER_HAIR, 0xE5E7EB);
    }
    format_set_font_name(f.code[shade], "Courier New");
    format_set_align(f.amount[shade], LXW_ALIGN_RIGHT);
    format_set_num_format(f.amount[shade], kAmountFormat);
  }
  auto status = [&](std::optional<lxw_color_t> font, std::optional<lxw_color_t> fill) {
    lxw_format* s = book.format();
    format_set_font_size(s, 10);
    if (font) format_set_font_color(s, *font);
    if (fill) {
      format_set_pattern(s, LXW_PATTERN_SOLID);
      format_set_bg_color(s, *fill);
    }
    set_border(s, LXW_BORDER_HAIR, std::nullopt);
    format_set_align(s, LXW_ALIGN_CENTER);
    return s;
  };
  f.validated = status(0x166534, 0xDCFCE7);
  f.rejected = status(0x991B1B, 0xFEE2E2);
  f.status = status(std::nullopt, std::nullopt);
  f.total_label = book.format();
  format_set_bold(f.total_label);
  format_set_font_size(f.total_label, 10);
  format_set_pattern(f.total_label, LXW_PATTERN_SOLID);
  format_set_bg_color(f.total_label, 0xF3F4F6);
  set_border(f.total_label, LXW_BORDER_THIN, 0xD1D5DB);
  f.total_amount = book.format();
  format_set_bold(f.total_amount);
  format_set_font_size(f.total_amount, 11);
  format_set_font_color(f.total_amount, 0x1E3A5F);
  format_set_pattern(f.total_amount, LXW_PATTERN_SOLID);
  format_set_bg_color(f.total_amount, 0xEFF6FF);
  set_border(f.total_amount, LXW_BORDER_MEDIUM, 0x1E3A5F);
  format_set_align(f.total_amount, LXW_ALIGN_RIGHT);
  format_set_num_format(f.total_amount, kAmountFormat);
  return f;
}

std::pair<const char*, bool> status_label(const std::string& status) {
  if (status == "DRAFT") return {"Schiță", false};
  if (status == "SUBMITTED") return {"→ Trimis", false};
  if (status == "VALIDATED") return {"✓ Validat", true};
  if (status == "REJECTED") return {"✗ Respins", true};
  if (status == "STORNED") return {"Stornat", false};
  return {nullptr, false};
}

void write_text(lxw_worksheet* ws, lxw_row_t row, lxw_col_t col, const std::string& value,
                lxw_format* format) {
  if (value.empty()) {
    workbooks_check(worksheet_write_blank(ws, row, col, format));
  } else {
    workbooks_check(worksheet_write_string(ws, row, col, xlsx_text(value).c_str(), format));
  }
}

void write_invoice_register_xlsx(const db::InvoiceRegister& reg, const std::filesystem::path& dest,
                                 const XlsxExportFilter& filter) {
  const std::size_t n = reg.rows.size();
  if (n + 7 > LXW_ROW_MAX)
    throw AppError::xlsx(lxw_strerror(LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE));
  Workbook book(dest);
  lxw_worksheet* ws = book.sheet(kRegisterSheet);
  const RegisterFormats f = register_formats(book);
  const double widths[11] = {16, 13, 13, 30, 14, 16, 14, 14, 16, 8, 14};
  for (lxw_col_t c = 0; c < 11; ++c)
    workbooks_check(worksheet_set_column(ws, c, c, widths[c], nullptr));

  const std::string title = reg.heading
                                ? fmt::format(fmt::runtime(kRegisterTitle), reg.heading->legal_name,
                                              reg.heading->cui, reg.heading->city)
                                : std::string(kRegisterGenericTitle);
  const auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
  const std::string generated =
      fmt::format(fmt::runtime(kGenerated), fmt::format("{:%d.%m.%Y %H:%M}", now));
  const std::string invoices = util::ro_count(static_cast<long long>(n), "factură", "facturi");
  std::string period;
  if (filter.date_from && filter.date_to) {
    period = fmt::format("Perioadă: {} — {} · {}", *filter.date_from, *filter.date_to, invoices);
  } else if (filter.date_from) {
    period = fmt::format("De la: {} · {}", *filter.date_from, invoices);
  } else if (filter.date_to) {
    period = fmt::format("Până la: {} · {}", *filter.date_to, invoices);
  } else {
    period = invoices;
  }
  workbooks_check(worksheet_set_row(ws, 0, 28, nullptr));
  workbooks_check(worksheet_merge_range(ws, 0, 0, 0, 10, xlsx_text(title).c_str(), f.title));
  workbooks_check(worksheet_set_row(ws, 1, 16, nullptr));
  workbooks_check(worksheet_merge_range(ws, 1, 0, 1, 10, xlsx_text(generated).c_str(), f.subtitle));
  workbooks_check(worksheet_set_row(ws, 2, 20, nullptr));
  workbooks_check(worksheet_merge_range(ws, 2, 0, 2, 10, xlsx_text(period).c_str(), f.subtitle));

  const char* headers[11] = {"Nr. Factură", "Data Emiterii", "Scadență",   "Client",
                             "CUI Client",  "Localitate",    "Net (RON)",  "TVA (RON)",
                             "Total (RON)", "Monedă",        "Status ANAF"};
  workbooks_check(worksheet_set_row(ws, 4, 22, nullptr));
  for (lxw_col_t c = 0; c < 11; ++c) {
    workbooks_check(worksheet_write_string(ws, 4, c, headers[c],
                                           c >= 6 && c <= 8 ? f.header_amount : f.header));
  }
  worksheet_freeze_panes(ws, 5, 0);

  Decimal net;
  Decimal vat;
  Decimal total;
  for (std::size_t i = 0; i < n; ++i) {
    const auto& r = reg.rows[i];
    const lxw_row_t row = static_cast<lxw_row_t>(5 + i);
    const int shade = i % 2 == 0 ? 0 : 1;
    workbooks_check(worksheet_set_row(ws, row, 18, nullptr));
    write_text(ws, row, 0, r.full_number, f.code[shade]);
    write_text(ws, row, 1, r.issue_date, f.text[shade]);
    write_text(ws, row, 2, r.due_date, f.text[shade]);
    write_text(ws, row, 3, r.customer_name, f.text[shade]);
    write_text(ws, row, 4, r.customer_cui, f.code[shade]);
    write_text(ws, row, 5, r.customer_city, f.text[shade]);
    workbooks_check(worksheet_write_number(ws, row, 6, r.net.to_double(), f.amount[shade]));
    workbooks_check(worksheet_write_number(ws, row, 7, r.vat.to_double(), f.amount[shade]));
    workbooks_check(worksheet_write_number(ws, row, 8, r.total.to_double(), f.amount[shade]));
    write_text(ws, row, 9, r.currency, f.text[shade]);
    const auto [label, coloured] = status_label(r.status);
    lxw_format* style = !coloured ? f.status : r.status == "VALIDATED" ? f.validated : f.rejected;
    write_text(ws, row, 10, label ? std::string(label) : r.status, style);
    net += r.net;
    vat += r.vat;
    total += r.total;
  }
  const lxw_row_t total_row = static_cast<lxw_row_t>(n + 6);
  workbooks_check(worksheet_set_row(ws, total_row, 22, nullptr));
  workbooks_check(worksheet_merge_range(ws, total_row, 0, total_row, 5, "TOTAL", f.total_label));
  workbooks_check(worksheet_write_number(ws, total_row, 6, net.to_double(), f.total_amount));
  workbooks_check(worksheet_write_number(ws, total_row, 7, vat.to_double(), f.total_amount));
  workbooks_check(worksheet_write_number(ws, total_row, 8, total.to_double(), f.total_amount));
  book.save();
}

void export_invoices_xlsx(const AppState& state, const WorkbooksRegisterArgs& a) {
  const auto dest = util::validate_export_path(a.output_path);
  const auto reg = db::read_invoice_register(state.pool(), a.filter.company_id, a.filter.date_from,
                                             a.filter.date_to);
  write_invoice_register_xlsx(reg, dest, a.filter);
}

}  // namespace

// An amount as the documents write one: digits, a point and two decimals, a minus before
// them where negative. No code is written so, and a sum of the column must count it.
bool amount_shaped(std::string_view t) {
  if (!t.empty() && t.front() == '-') t.remove_prefix(1);
  if (t.size() < 4 || t[t.size() - 3] != '.') return false;
  if (t.front() == '0' && t.size() > 4) return false;  // "00.50" is no amount
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (i != t.size() - 3 && (t[i] < '0' || t[i] > '9')) return false;
  }
  return true;
}

bool cell_is_plain_number(std::string_view text) {
  if (amount_shaped(text)) return true;
  if (text.empty() || text.size() > 11) return false;
  if (text != "0" && text.front() == '0') return false;
  return plain_decimal(text);
}

void register_workbook_commands(CommandRegistry& registry) {
  registry.add("export_declaration_xlsx", export_declaration_xlsx);
  registry.add("export_invoices_xlsx", export_invoices_xlsx);
}

}  // namespace tovanel
