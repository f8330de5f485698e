#pragma once
// The payment commands of both sides: add_payment, delete_payment, list_payments,
// add_received_payment, delete_received_payment, list_received_payments; and the payment
// summaries: get_payment_summary, get_received_payment_summary, list_payment_summaries.
// Each passes its arguments to db/payments and answers the outcome.

#include "ipc/dispatcher.hpp"

namespace tovanel {

void register_payment_commands(CommandRegistry& registry);

}  // namespace tovanel
