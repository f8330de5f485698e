#pragma once
// A command's answer kept while the books stay unchanged (db/pool/kept_answers.hpp), for the
// reads that depend on nothing else: not on the clock, the user or a setting outside the file.

#include <functional>
#include <string>

#include "db/pool/pool.hpp"
#include "ipc/json_text.hpp"
#include "util/json.hpp"

namespace tovanel {

// `read()`'s answer as text, or the one kept under `key` (the command and every argument).
// An answer whose text cannot be written (dump() refuses it) is not kept, and answered as a
// tree, so the refusal is the dispatcher's as for any command.
JsonText kept_answer(db::Pool& pool, const util::Json& key,
                     const std::function<util::Json()>& read);

}  // namespace tovanel
