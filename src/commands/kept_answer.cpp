#include "commands/kept_answer.hpp"

#include <optional>

#include "db/pool/kept_answers.hpp"

namespace tovanel {
namespace {
struct Unwritable {};
}  // namespace

JsonText kept_answer(db::Pool& pool, const util::Json& key,
                     const std::function<util::Json()>& read) {
  std::optional<util::Json> tree;
  try {
    return JsonText::written(pool.kept_answers().answer(key.dump(), [&] {
      util::Json value = read();
      try {
        return value.dump();
      } catch (const util::Json::exception&) {
        tree = std::move(value);
        throw Unwritable{};
      }
    }));
  } catch (const Unwritable&) {
    return JsonText::of_tree(std::move(*tree));
  }
}

}  // namespace tovanel
