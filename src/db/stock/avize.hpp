#pragma once
// Delivery notes: a draft numbered per series, issued once (goods out of stock, revenue on
// 418 with the VAT held on 4428, in lei), then tied to the invoice issued on its basis.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/pool/pool.hpp"

namespace tovanel::db {

struct Aviz {
  std::string id;
  std::string company_id;
  std::string contact_id;
  std::string series;
  std::int64_t number = 0;
  std::string full_number;
  std::string aviz_date;
  std::optional<std::string> transport_means;
  std::optional<std::string> driver_name;
  std::optional<std::string> vehicle_plate;
  std::optional<std::string> destination;
  std::string status;
  std::optional<std::string> invoice_id;
  std::optional<std::string> gestiune_id;
  std::string currency;
  std::optional<double> exchange_rate;
  std::string subtotal_amount;
  std::string vat_amount;
  std::string total_amount;
  std::optional<std::string> notes;
  std::int64_t created_at = 0;
  std::int64_t updated_at = 0;
};

struct AvizLine {
  std::string id;
  std::string aviz_id;
  std::int64_t position = 0;
  std::optional<std::string> product_id;
  std::string name;
  std::optional<std::string> description;
  std::string quantity;
  std::string unit;
  std::string unit_price;
  std::string vat_rate;
  std::string vat_category;
  std::string subtotal_amount;
  std::string vat_amount;
  std::string total_amount;
  std::string revenue_kind;
};

struct AvizWithLines {
  Aviz aviz;
  std::vector<AvizLine> lines;
};

struct CreateAvizLineInput {
  std::optional<std::string> product_id;
  std::string name;
  std::optional<std::string> description;
  double quantity = 0;
  std::string unit;
  double unit_price = 0;
  double vat_rate = 0;
  std::string vat_category;
  std::optional<std::string> revenue_kind;
};

struct CreateAvizInput {
  std::string company_id;
  std::string contact_id;
  std::string series;
  std::string aviz_date;
  std::optional<std::string> transport_means;
  std::optional<std::string> driver_name;
  std::optional<std::string> vehicle_plate;
  std::optional<std::string> destination;
  std::optional<std::string> gestiune_id;
  std::optional<std::string> currency;
  std::optional<double> exchange_rate;
  std::optional<std::string> notes;
  std::vector<CreateAvizLineInput> lines;
};

struct IssuedAviz {
  Aviz aviz;
  std::optional<std::string> warning;  // the stock went negative
};

Aviz fetch_aviz(Connection& conn, std::string_view aviz_id, std::string_view company_id);
std::vector<AvizLine> fetch_aviz_lines(Connection& conn, std::string_view aviz_id);

AvizWithLines create_aviz(Pool& pool, const CreateAvizInput& input);
AvizWithLines get_aviz(Pool& pool, std::string_view company_id, std::string_view aviz_id);
std::vector<Aviz> list_avize(Pool& pool, std::string_view company_id);
IssuedAviz issue_aviz(Pool& pool, std::string_view company_id, std::string_view aviz_id);
Aviz convert_aviz_to_invoice(Pool& pool, std::string_view company_id, std::string_view aviz_id,
                             std::string_view invoice_id);

}  // namespace tovanel::db
