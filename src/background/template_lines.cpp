#include "background/template_lines.hpp"

#include <limits>
#include <stdexcept>

#include "core/log.hpp"
#include "db/invoices/lines.hpp"
#include "util/vat_rate_table.hpp"

namespace tovanel::background {
namespace {

using util::Decimal;
using util::RoundingMode;

constexpr std::string_view kTemplateLinesTarget = "zelvoran_desktop_lib::background::recurring";
constexpr const char* kDefaultName = "Servicii";
constexpr const char* kDefaultUnit = "BUC";
constexpr const char* kDefaultCategory = "S";

Decimal template_lines_round2(const Decimal& d) {
  return d.round_dp(2, RoundingMode::HalfAwayFromZero);
}

std::optional<std::string> string_key(const util::Json& line, const char* key) {
  if (!line.is_object()) return std::nullopt;
  auto it = line.find(key);
  if (it == line.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// A string that parses as a decimal, else a JSON number, else the default.
Decimal decimal_key(const util::Json& line, const char* key, std::int64_t fallback) {
  if (!line.is_object()) return fallback;
  auto it = line.find(key);
  if (it == line.end()) return fallback;
  if (it->is_string()) {
    if (auto d = Decimal::parse(it->get_ref<const std::string&>())) return *d;
  }
  if (it->is_number()) {
    if (auto d = Decimal::from_double(it->get<double>())) return *d;
  }
  return fallback;
}

// The line's VAT rate, or none when the line is dropped (logged here).
std::optional<Decimal> vat_rate_of(const util::Json& line, std::string_view template_id) {
  const util::Json* value = nullptr;
  if (line.is_object()) {
    auto it = line.find("vatRate");
    if (it != line.end()) value = &*it;
  }
  const bool whole =
      value != nullptr &&
      (value->is_number_integer() &&
       (value->is_number_unsigned()
            ? value->get<std::uint64_t>() <=
                  static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
            : true));
  if (whole) {
    const auto rate = value->get<std::int64_t>();
    if (!util::is_accepted_vat_percent(rate)) {
      log::warn(kTemplateLinesTarget,
                "Recurring invoice: invalid VAT rate in template, skipping line",
                {{"template_id", std::string(template_id)}, {"vat_rate", std::to_string(rate)}});
      return std::nullopt;
    }
    return Decimal(rate);
  }
  if (value == nullptr || !value->is_string()) {
    log::warn(kTemplateLinesTarget, "Recurring invoice: missing vatRate in template line, skipping",
              {{"template_id", std::string(template_id)}});
    return std::nullopt;
  }
  auto parsed = Decimal::parse(value->get_ref<const std::string&>());
  if (!parsed) {
    log::warn(kTemplateLinesTarget,
              "Recurring invoice: unparseable VAT rate in template, skipping line",
              {{"template_id", std::string(template_id)}});
    return std::nullopt;
  }
  auto whole_rate = parsed->round_dp(0, RoundingMode::HalfAwayFromZero).to_int64();
  if (!whole_rate || !util::is_accepted_vat_percent(*whole_rate)) {
    log::warn(kTemplateLinesTarget,
              "Recurring invoice: invalid VAT rate in template, skipping line",
              {{"template_id", std::string(template_id)}, {"vat_rate", parsed->to_string()}});
    return std::nullopt;
  }
  return *parsed;
}

}  // namespace

std::vector<util::Json> parse_template_lines(std::string_view lines_json) {
  util::Json parsed;
  try {
    parsed = util::Json::parse(lines_json.begin(), lines_json.end());
  } catch (const util::Json::exception& e) {
    throw std::invalid_argument(e.what());
  }
  if (!parsed.is_array())
    throw std::invalid_argument(std::string("expected a JSON array, found ") + parsed.type_name());
  return std::vector<util::Json>(parsed.begin(), parsed.end());
}

Decimal percent_of_product(const Decimal& product) {
  const Decimal quotient = product / 100;
  if (quotient.scale() <= product.scale())
    return quotient.rescale(product.scale(), RoundingMode::HalfAwayFromZero);
  return quotient.rescale(product.scale() + 2, RoundingMode::HalfAwayFromZero);
}

TemplateLinesResult read_template_lines(const std::vector<util::Json>& values,
                                        std::string_view template_id, std::string_view issue_date) {
  TemplateLines out;
  Decimal net_sum;
  Decimal vat_sum;
  for (const auto& value : values) {
    TemplateLine line;
    auto name = string_key(value, "name");
    auto description = string_key(value, "description");
    line.name = name ? *name : description ? *description : kDefaultName;
    line.description = description;
    line.unit = string_key(value, "unit").value_or(kDefaultUnit);
    line.vat_category = string_key(value, "vatCategory").value_or(kDefaultCategory);
    const Decimal quantity = decimal_key(value, "quantity", 1);
    const Decimal unit_price = decimal_key(value, "unitPrice", 0);

    auto rate = vat_rate_of(value, template_id);
    if (!rate) continue;
    if (db::check_vat_rate_for_date(issue_date, rate->to_double())) return RateBlocked{*rate};
    const Decimal effective = line.vat_category == "S" ? *rate : Decimal(0);

    const Decimal net = template_lines_round2(quantity * unit_price);
    const Decimal vat = template_lines_round2(percent_of_product(net * effective));
    const Decimal total = net + vat;
    line.quantity = template_lines_round2(quantity).to_string();
    line.unit_price = template_lines_round2(unit_price).to_string();
    line.vat_rate = template_lines_round2(effective).to_string();
    line.subtotal_amount = net.to_string();
    line.vat_amount = vat.to_string();
    line.total_amount = total.to_string();
    net_sum += net;
    vat_sum += vat;
    out.lines.push_back(std::move(line));
  }
  if (out.lines.empty()) return NoValidLines{};
  // Each rate's VAT from its base, as on invoices entered by hand.
  std::vector<db::LineVat> shares;
  shares.reserve(out.lines.size());
  for (const auto& line : out.lines) {
    shares.push_back({line.vat_category == "S", *Decimal::parse(line.vat_rate),
                      *Decimal::parse(line.subtotal_amount), *Decimal::parse(line.vat_amount)});
  }
  vat_sum = db::apportion_rate_vat(shares);
  for (std::size_t i = 0; i < out.lines.size(); ++i) {
    TemplateLine& line = out.lines[i];
    if (shares[i].vat == *Decimal::parse(line.vat_amount)) continue;
    line.vat_amount = shares[i].vat.to_string();
    line.total_amount = (shares[i].subtotal + shares[i].vat).to_string();
  }
  out.subtotal_amount = template_lines_round2(net_sum).to_string();
  out.vat_amount = template_lines_round2(vat_sum).to_string();
  out.total_amount = template_lines_round2(net_sum + vat_sum).to_string();
  return out;
}

}  // namespace tovanel::background
