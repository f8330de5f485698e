#include "util/json.hpp"

#include <string>
#include <unordered_set>
#include <utility>

#include "util/text.hpp"

namespace tovanel::util {
namespace {

constexpr int kJsonMaxDepth = 512;
constexpr std::size_t kShownTextLength = 64;

std::string json_describe(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return value.get<bool>() ? "boolean `true`" : "boolean `false`";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
      return "integer `" + value.dump() + "`";
    case Json::value_t::number_float:
      return "floating point `" + value.dump() + "`";
    case Json::value_t::string: {
      // Shortened: the text may be long, and it ends up in the log.
      const auto& text = value.get_ref<const std::string&>();
      Json shown = truncate_code_points(text, kShownTextLength);
      return "string " + shown.dump(-1, ' ', false, Json::error_handler_t::replace);
    }
    case Json::value_t::array:
      return "array";
    case Json::value_t::object:
      return "object";
    case Json::value_t::binary:
      return "bytes";
    case Json::value_t::discarded:
      break;
  }
  return "no value";
}

// nlohmann prefixes its messages with "[json.exception.parse_error.101] "; the prefix
// says nothing to a reader of the log.
std::string strip_exception_prefix(const char* what) {
  std::string_view text(what);
  if (text.starts_with("[json.exception.")) {
    auto end = text.find("] ");
    if (end != std::string_view::npos) text.remove_prefix(end + 2);
  }
  return std::string(text);
}

// Tracks the open containers while parsing, to refuse repeated keys and to say where.
class DuplicateKeyCheck {
 public:
  bool operator()(int depth, Json::parse_event_t event, Json& parsed) {
    switch (event) {
      case Json::parse_event_t::object_start:
      case Json::parse_event_t::array_start:
        if (depth > kJsonMaxDepth) throw AppError::json("JSON nested too deeply");
        begin_element();
        frames_.push_back(Frame{event == Json::parse_event_t::object_start, {}, {}, 0});
        break;
      case Json::parse_event_t::object_end:
      case Json::parse_event_t::array_end:
        frames_.pop_back();
        break;
      case Json::parse_event_t::key: {
        Frame& frame = frames_.back();
        auto key = parsed.get<std::string>();
        if (!frame.keys.insert(key).second) {
          auto where = path();
          where.push_back(key);
          throw JsonFieldError(JsonFieldError::Kind::Duplicate, "duplicate field `" + key + "`",
                               std::move(where));
        }
        frame.current_key = std::move(key);
        break;
      }
      case Json::parse_event_t::value:
        begin_element();
        break;
    }
    return true;
  }

 private:
  struct Frame {
    bool is_object;
    std::unordered_set<std::string> keys;
    std::string current_key;
    std::size_t next_index;
  };

  void begin_element() {
    if (!frames_.empty() && !frames_.back().is_object) ++frames_.back().next_index;
  }

  // The path of the innermost open object, as the record readers would name it.
  std::vector<std::string> path() const {
    std::vector<std::string> out;
    for (std::size_t i = 0; i + 1 < frames_.size(); ++i) {
      const Frame& frame = frames_[i];
      out.push_back(frame.is_object ? frame.current_key
                                    : "[" + std::to_string(frame.next_index - 1) + "]");
    }
    return out;
  }

  std::vector<Frame> frames_;
};

std::string join_path(const std::vector<std::string>& path) {
  std::string out;
  for (const auto& part : path) {
    if (!out.empty() && !part.starts_with('[')) out += '.';
    out += part;
  }
  return out;
}

}  // namespace

JsonFieldError::JsonFieldError(Kind kind, std::string detail, std::vector<std::string> path)
    : std::runtime_error(""), kind_(kind), detail_(std::move(detail)), path_(std::move(path)) {
  rebuild();
}

JsonFieldError JsonFieldError::missing(std::string_view key) {
  return JsonFieldError(Kind::Missing, "missing field `" + std::string(key) + "`",
                        {std::string(key)});
}

JsonFieldError JsonFieldError::wrong_type(const Json& actual, std::string_view expected) {
  return JsonFieldError(Kind::WrongType, "invalid type: " + json_describe(actual) + ", expected " +
                                             std::string(expected));
}

JsonFieldError JsonFieldError::bad_value(std::string detail) {
  return JsonFieldError(Kind::BadValue, std::move(detail));
}

std::string JsonFieldError::path_text() const { return join_path(path_); }

void JsonFieldError::prepend_key(std::string_view key) {
  path_.insert(path_.begin(), std::string(key));
  rebuild();
}

void JsonFieldError::prepend_index(std::size_t index) {
  path_.insert(path_.begin(), "[" + std::to_string(index) + "]");
  rebuild();
}

void JsonFieldError::rebuild() {
  // A missing or repeated field's own key is already in the detail; name only its object.
  auto shown = path_;
  if ((kind_ == Kind::Missing || kind_ == Kind::Duplicate) && !shown.empty()) shown.pop_back();
  message_ = detail_;
  if (!shown.empty()) message_ += " at `" + join_path(shown) + "`";
}

Json parse_json(std::string_view text) {
  DuplicateKeyCheck check;
  try {
    return Json::parse(text.begin(), text.end(), std::ref(check));
  } catch (const Json::parse_error& e) {
    throw AppError::json(strip_exception_prefix(e.what()));
  }
}

namespace json_detail {

void expect_object(const Json& value) {
  if (!value.is_object()) throw JsonFieldError::wrong_type(value, "an object");
}

void throw_from_foreign_reader(const Json& value) {
  try {
    throw;
  } catch (const JsonFieldError&) {
    throw;
  } catch (const Json::exception& e) {
    throw JsonFieldError::bad_value("invalid value: " + json_describe(value) + ": " +
                                    strip_exception_prefix(e.what()));
  } catch (const AppError& e) {
    throw JsonFieldError::bad_value("invalid value: " + json_describe(value) + ": " + e.text());
  } catch (const std::exception& e) {
    throw JsonFieldError::bad_value("invalid value: " + json_describe(value) + ": " + e.what());
  }
}

std::string integer_name(bool is_signed, std::size_t bytes) {
  return std::string(is_signed ? "a " : "an unsigned ") + std::to_string(bytes * 8) +
         "-bit integer";
}

void throw_out_of_range(const Json& value, const std::string& expected) {
  throw JsonFieldError::bad_value("invalid value: " + json_describe(value) + ", expected " +
                                  expected);
}

const Json* find_member(const Json& object, std::string_view key) {
  for (const auto& [name, value] : object.get_ref<const Json::object_t&>()) {
    if (name == key) return &value;
  }
  return nullptr;
}

}  // namespace json_detail

AppError to_app_error(const JsonFieldError& error) { return AppError::json(error.what()); }

}  // namespace tovanel::util
