#include "commands/import/import_wave_c/dbf.hpp"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <map>
#include <mutex>

#include <fmt/format.h>

#include "util/decimal.hpp"
#include "util/iconv.hpp"
#include "util/text.hpp"

namespace tovanel {
namespace {

using util::Decimal;

constexpr const char* kShortHeader = "antetul are mai puțin de 32 de octeți";
constexpr const char* kUnknownVersion = "octetul de versiune 0x{:02x} nu este al unui tabel DBF";
constexpr const char* kBadHeaderLength = "lungimea antetului ({}) nu se potrivește cu fișierul";
constexpr const char* kBadRecordLength =
    "lungimea înregistrării ({}) este mai mică decât câmpurile";
constexpr const char* kCutDescriptor = "descrierea câmpului {} este trunchiată";
constexpr const char* kUnknownType = "câmpul {} are tipul necunoscut '{}'";
constexpr const char* kBadLength = "câmpul {} de tip '{}' are lungimea {}";
constexpr const char* kNoConversion = "codificarea {} declarată în antet nu poate fi convertită";
constexpr const char* kBadText = "câmpul {}: text invalid în codificarea {}";
constexpr const char* kDbfBadNumber = "câmpul {}: număr invalid '{}'";
constexpr const char* kDbfBadDate = "câmpul {}: dată invalidă '{}'";
constexpr const char* kBadLogical = "câmpul {}: valoare logică invalidă '{}'";
constexpr const char* kBadMemoIndex = "câmpul {}: index memo invalid '{}'";
constexpr const char* kMemoOutside = "câmpul {}: blocul memo {} este în afara fișierului memo";

// Versions whose header is the 32-byte dBase III layout with 32-byte field descriptors.
constexpr std::uint8_t kVersions[] = {0x02, 0x03, 0x30, 0x31, 0x32, 0x43, 0x63,
                                      0x83, 0x8B, 0xCB, 0xE5, 0xF5, 0xFB};

std::uint16_t le16(std::string_view b, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) |
                                    (static_cast<unsigned char>(b[at + 1]) << 8));
}
std::uint32_t le32(std::string_view b, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + i]);
  return v;
}
std::uint32_t be32(std::string_view b, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(b[at + i]);
  return v;
}
std::uint64_t le64(std::string_view b, std::size_t at) {
  std::uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + i]);
  return v;
}

// Language-driver bytes and the code page each declares, as iconv names it.
const std::map<std::uint8_t, const char*>& language_drivers() {
  static const std::map<std::uint8_t, const char*> table = {
      {0x01, "CP437"},     {0x02, "CP850"},        {0x03, "CP1252"},
      {0x04, "MACINTOSH"}, {0x08, "CP865"},        {0x09, "CP437"},
      {0x0A, "CP850"},     {0x0B, "CP437"},        {0x0D, "CP437"},
      {0x0E, "CP850"},     {0x0F, "CP437"},        {0x10, "CP850"},
      {0x11, "CP437"},     {0x12, "CP850"},        {0x13, "CP932"},
      {0x14, "CP850"},     {0x15, "CP437"},        {0x16, "CP850"},
      {0x17, "CP865"},     {0x18, "CP437"},        {0x19, "CP437"},
      {0x1A, "CP850"},     {0x1B, "CP437"},        {0x1C, "CP863"},
      {0x1D, "CP850"},     {0x1F, "CP852"},        {0x22, "CP852"},
      {0x23, "CP852"},     {0x24, "CP860"},        {0x25, "CP850"},
      {0x26, "CP866"},     {0x37, "CP850"},        {0x40, "CP852"},
      {0x4D, "CP936"},     {0x4E, "CP949"},        {0x4F, "CP950"},
      {0x50, "CP874"},     {0x57, "CP1252"},       {0x58, "CP1252"},
      {0x59, "CP1252"},    {0x64, "CP852"},        {0x65, "CP866"},
      {0x66, "CP865"},     {0x67, "CP861"},        {0x68, "KAMENICKY"},
      {0x69, "MAZOVIA"},   {0x6A, "CP737"},        {0x6B, "CP857"},
      {0x78, "CP950"},     {0x79, "CP949"},        {0x7A, "CP936"},
      {0x7B, "CP932"},     {0x7C, "CP874"},        {0x7D, "CP1255"},
      {0x7E, "CP1256"},    {0x96, "MAC-CYRILLIC"}, {0x97, "MAC-CENTRALEUROPE"},
      {0x98, "MAC-GREEK"}, {0xC8, "CP1250"},       {0xC9, "CP1251"},
      {0xCA, "CP1254"},    {0xCB, "CP1253"},
  };
  return table;
}

const char* candidate_name(Candidate c) {
  switch (c) {
    case Candidate::Cp852:
      return "CP852";
    case Candidate::Cp1250:
      return "CP1250";
    case Candidate::Utf8:
      return "UTF-8";
  }
  return "UTF-8";
}

bool iconv_knows(const char* name) {
  iconv_t cd = iconv_open("UTF-8", name);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  iconv_close(cd);
  return true;
}

bool is_single_byte(std::string_view name) {
  return name != "CP932" && name != "CP936" && name != "CP949" && name != "CP950" &&
         name != "UTF-8";
}

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

}  // namespace

// Text of one code page to UTF-8. Single-byte pages go through a table of the 256 bytes
// built once with iconv, so a large table costs one lookup per byte.
struct Table::Decoder {
  std::string name;
  bool utf8 = false;
  bool single = false;
  std::array<std::string, 256> table;
  std::array<bool, 256> defined{};

  std::optional<std::string> decode(std::string_view bytes) const {
    if (utf8) {
      if (!util::is_valid_utf8(bytes)) return std::nullopt;
      return std::string(bytes);
    }
    if (single) {
      std::string out;
      out.reserve(bytes.size() + bytes.size() / 2);
      // ASCII runs are copied whole, the other bytes looked up one by one.
      std::size_t at = 0;
      while (at < bytes.size()) {
        std::size_t end = at;
        while (end < bytes.size() && static_cast<unsigned char>(bytes[end]) < 0x80) ++end;
        out.append(bytes.substr(at, end - at));
        if (end == bytes.size()) break;
        const auto b = static_cast<unsigned char>(bytes[end]);
        if (!defined[b]) return std::nullopt;
        out += table[b];
        at = end + 1;
      }
      return out;
    }
    std::string out = util::iconv_decode(bytes, name.c_str());
    if (out.find(kReplacement) != std::string::npos) return std::nullopt;
    return out;
  }
};

namespace {

std::shared_ptr<const Table::Decoder> decoder_for(const std::string& name) {
  static std::mutex mutex;
  static std::map<std::string, std::shared_ptr<const Table::Decoder>> cache;
  std::lock_guard lock(mutex);
  if (auto it = cache.find(name); it != cache.end()) return it->second;
  auto d = std::make_shared<Table::Decoder>();
  d->name = name;
  d->utf8 = name == "UTF-8";
  d->single = is_single_byte(name);
  if (!d->utf8 && !iconv_knows(name.c_str())) return nullptr;
  if (d->single) {
    for (int b = 0x80; b < 0x100; ++b) {
      const char byte = static_cast<char>(b);
      std::string text = util::iconv_decode(std::string_view(&byte, 1), name.c_str());
      if (text.empty() || text == kReplacement) {
        // Windows-1250 leaves five bytes undefined; exports carry them as the C1 controls.
        if (name == "CP1250" && (b == 0x81 || b == 0x83 || b == 0x88 || b == 0x90 || b == 0x98)) {
          text.clear();
          util::append_utf8(text, static_cast<char32_t>(b));
        } else {
          continue;
        }
      }
      d->table[b] = std::move(text);
      d->defined[b] = true;
    }
  }
  cache.emplace(name, d);
  return d;
}

std::string decimal_text(const Decimal& d) { return d.normalize().to_string(); }

// Days since 1970-01-01 to a civil date.
void civil_from_days(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = static_cast<std::int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y += m <= 2;
}

bool valid_date(int y, int m, int d) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (y < 1 || m < 1 || m > 12 || d < 1) return false;
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return d <= kDays[m - 1] + (m == 2 && leap ? 1 : 0);
}

bool dbf_all_digits(std::string_view s) {
  for (const char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return !s.empty();
}

std::string_view strip(std::string_view s, std::string_view set) {
  while (!s.empty() && set.find(s.front()) != std::string_view::npos) s.remove_prefix(1);
  while (!s.empty() && set.find(s.back()) != std::string_view::npos) s.remove_suffix(1);
  return s;
}

constexpr std::string_view kBlanks(" \t\n\r\v\f\0", 7);

bool foxpro_version(std::uint8_t v) { return v == 0x30 || v == 0x31 || v == 0x32; }

}  // namespace

Table Table::open(std::string_view bytes, std::optional<Candidate> candidate,
                  std::optional<Memo> memo) {
  if (bytes.size() < 32) throw DbfError(kShortHeader);
  Table t;
  t.bytes_ = bytes;
  t.memo_ = memo;
  t.version_ = static_cast<std::uint8_t>(bytes[0]);
  if (std::find(std::begin(kVersions), std::end(kVersions), t.version_) == std::end(kVersions)) {
    throw DbfError(fmt::format(fmt::runtime(kUnknownVersion), t.version_));
  }
  t.record_count_ = le32(bytes, 4);
  t.header_length_ = le16(bytes, 8);
  t.record_length_ = le16(bytes, 10);
  t.language_driver_ = static_cast<std::uint8_t>(bytes[29]);
  if (t.header_length_ < 33 || t.header_length_ > bytes.size()) {
    throw DbfError(fmt::format(fmt::runtime(kBadHeaderLength), t.header_length_));
  }

  std::string code_page;
  if (candidate) {
    code_page = candidate_name(*candidate);
  } else {
    const auto& drivers = language_drivers();
    const auto it = drivers.find(t.language_driver_);
    code_page = it == drivers.end() ? "CP1252" : it->second;
  }
  t.decoder_ = decoder_for(code_page);
  if (!t.decoder_) throw DbfError(fmt::format(fmt::runtime(kNoConversion), code_page));

  std::uint32_t offset = 1;
  for (std::size_t at = 32; at < t.header_length_; at += 32) {
    if (bytes[at] == '\r' || bytes[at] == '\n') break;
    if (at + 32 > t.header_length_) {
      throw DbfError(fmt::format(fmt::runtime(kCutDescriptor), t.fields_.size() + 1));
    }
    const std::string_view d = bytes.substr(at, 32);
    Field f;
    const std::string_view raw_name = d.substr(0, std::min<std::size_t>(11, d.find('\0')));
    f.name = t.decoder_->decode(raw_name).value_or(util::lossy_utf8(raw_name));
    f.type = d[11];
    f.length = static_cast<unsigned char>(d[16]);
    if (f.type == 'C')
      f.length |= static_cast<std::uint32_t>(static_cast<unsigned char>(d[17])) << 8;
    std::optional<std::uint32_t> exact;
    switch (f.type) {
      case 'C':
      case 'V':
      case 'N':
      case 'F':
      case 'M':
      case 'G':
      case 'P':
      case '0':
        break;
      case 'I':
      case '+':
        exact = 4;
        break;
      case 'L':
        exact = 1;
        break;
      case 'D':
      case 'Y':
      case 'T':
      case '@':
      case 'O':
        exact = 8;
        break;
      case 'B':
        if (foxpro_version(t.version_)) exact = 8;
        break;
      default:
        throw DbfError(fmt::format(fmt::runtime(kUnknownType), f.name, f.type));
    }
    if (exact && f.length != *exact) {
      throw DbfError(fmt::format(fmt::runtime(kBadLength), f.name, f.type, f.length));
    }
    f.offset = offset;
    offset += f.length;
    t.fields_.push_back(std::move(f));
  }
  if (t.record_length_ < offset) {
    throw DbfError(fmt::format(fmt::runtime(kBadRecordLength), t.record_length_));
  }
  return t;
}

std::optional<Record> Table::next() {
  while (position_ < record_count_) {
    const std::size_t at = header_length_ + static_cast<std::size_t>(position_) * record_length_;
    if (at >= bytes_.size() || bytes_[at] == '\x1A' || at + record_length_ > bytes_.size()) {
      position_ = record_count_;
      return std::nullopt;
    }
    ++position_;
    if (bytes_[at] != ' ') continue;  // '*' marks a deleted record
    const std::string_view rec = bytes_.substr(at, record_length_);
    Record out(fields_.size());
    for (std::size_t i = 0; i < fields_.size(); ++i) {
      const Field& f = fields_[i];
      const std::string_view data = rec.substr(f.offset, f.length);
      Value& v = out[i];
      auto text_of = [&](std::string_view raw) {
        auto text = decoder_->decode(raw);
        if (!text) throw DbfError(fmt::format(fmt::runtime(kBadText), f.name, decoder_->name));
        return std::move(*text);
      };
      switch (f.type) {
        case 'C':
        case 'V': {
          std::string_view s = data;
          while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.remove_suffix(1);
          if (s.empty()) break;
          v.kind = Value::Kind::Character;
          v.text = text_of(s);
          break;
        }
        case 'N':
        case 'F': {
          std::string_view s = strip(strip(data, kBlanks), "*");
          if (s.empty()) break;
          std::string number(s);
          std::replace(number.begin(), number.end(), ',', '.');
          const auto d = Decimal::parse_with_exponent(number);
          if (!d)
            throw DbfError(fmt::format(fmt::runtime(kDbfBadNumber), f.name, util::lossy_utf8(s)));
          v.kind = f.type == 'N' ? Value::Kind::Numeric : Value::Kind::Float;
          v.text = decimal_text(*d);
          break;
        }
        case 'I':
        case '+':
          v.kind = Value::Kind::Integer;
          v.integer = static_cast<std::int32_t>(le32(data, 0));
          break;
        case 'Y':
          v.kind = Value::Kind::Currency;
          v.text = decimal_text(Decimal::from_scaled(static_cast<std::int64_t>(le64(data, 0)), 4));
          break;
        case 'O':
        case 'B': {
          if (f.type == 'B' && !foxpro_version(version_)) break;  // a binary memo
          const std::uint64_t bits = le64(data, 0);
          double d = 0;
          std::memcpy(&d, &bits, sizeof d);
          v.kind = Value::Kind::Double;
          v.real = d;
          break;
        }
        case 'L': {
          const char c = data[0];
          if (std::string_view("TtYy").find(c) != std::string_view::npos) {
            v.kind = Value::Kind::Logical;
            v.logical = true;
          } else if (std::string_view("FfNn").find(c) != std::string_view::npos) {
            v.kind = Value::Kind::Logical;
          } else if (c != '?' && c != ' ' && c != '\0') {
            throw DbfError(fmt::format(fmt::runtime(kBadLogical), f.name, util::lossy_utf8(data)));
          }
          break;
        }
        case 'D': {
          if (strip(data, std::string_view(" 0\0", 3)).empty()) break;
          const bool ok =
              dbf_all_digits(data) && valid_date(std::stoi(std::string(data.substr(0, 4))),
                                                 std::stoi(std::string(data.substr(4, 2))),
                                                 std::stoi(std::string(data.substr(6, 2))));
          if (!ok)
            throw DbfError(fmt::format(fmt::runtime(kDbfBadDate), f.name, util::lossy_utf8(data)));
          v.kind = Value::Kind::Date;
          v.text = std::string(data);
          break;
        }
        case 'T':
        case '@': {
          if (strip(data, " ").empty()) break;
          const std::uint32_t day = le32(data, 0);
          const std::uint32_t ms = le32(data, 4);
          if (day == 0) break;
          std::int64_t y = 0;
          unsigned m = 0;
          unsigned dd = 0;
          civil_from_days(static_cast<std::int64_t>(day) - 2440588, y, m, dd);
          const std::uint32_t secs = ms / 1000;
          v.kind = Value::Kind::DateTime;
          v.text = fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", y, m, dd, secs / 3600,
                               secs / 60 % 60, secs % 60);
          if (ms % 1000 != 0) v.text += fmt::format(".{:03}", ms % 1000);
          break;
        }
        case 'M':
        case 'G':
        case 'P': {
          std::uint64_t index = 0;
          if (data.size() == 4) {
            index = le32(data, 0);
          } else {
            const std::string_view s = strip(data, std::string_view(" \0", 2));
            if (!s.empty()) {
              if (!dbf_all_digits(s) || s.size() > 12) {
                throw DbfError(
                    fmt::format(fmt::runtime(kBadMemoIndex), f.name, util::lossy_utf8(data)));
              }
              index = std::stoull(std::string(s));
            }
          }
          if (index == 0 || !memo_ || f.type != 'M') break;  // pictures and objects are binary
          const std::string_view mb = memo_->bytes;
          auto outside = [&] {
            return DbfError(fmt::format(fmt::runtime(kMemoOutside), f.name, index));
          };
          std::string_view content;
          if (memo_->foxpro) {
            const std::uint32_t block =
                mb.size() >= 8
                    ? (static_cast<unsigned char>(mb[6]) << 8 | static_cast<unsigned char>(mb[7]))
                    : 0;
            const std::uint64_t start = index * block;
            if (block == 0 || start + 8 > mb.size()) throw outside();
            const std::uint32_t type = be32(mb, start);
            const std::uint32_t length = be32(mb, start + 4);
            if (start + 8 + length > mb.size()) throw outside();
            if (type != 1) break;  // a picture or an object, not text
            content = mb.substr(start + 8, length);
          } else if (version_ == 0x83) {
            // dBase III: the text runs to the end-of-memo mark.
            const std::uint64_t start = index * 512;
            if (start > mb.size()) throw outside();
            content = mb.substr(start);
            content = content.substr(0, content.find('\x1A'));
          } else {
            // dBase IV: a block header with the length, the header's eight bytes included.
            const std::uint64_t start = index * 512;
            if (start + 8 > mb.size()) throw outside();
            const std::uint32_t length = le32(mb, start + 4);
            if (length < 8 || start + length > mb.size()) throw outside();
            content = mb.substr(start + 8, length - 8);
            content = content.substr(0, content.find('\x1F'));
          }
          v.kind = Value::Kind::Memo;
          v.text = text_of(content);
          break;
        }
        default:
          break;  // '0': the null flags of Visual FoxPro
      }
    }
    return out;
  }
  return std::nullopt;
}

namespace {

bool romanian_letter(char32_t c) {
  switch (c) {
    case 0x00C2:
    case 0x00CE:
    case 0x00E2:
    case 0x00EE:
    case 0x0102:
    case 0x0103:
    case 0x015E:
    case 0x015F:
    case 0x0162:
    case 0x0163:
    case 0x0218:
    case 0x0219:
    case 0x021A:
    case 0x021B:
      return true;
    default:
      return false;
  }
}

std::uint64_t record_score(const Record& r) {
  std::uint64_t score = 0;
  for (const Value& v : r) {
    if (v.kind != Value::Kind::Character) continue;
    if (v.text.find(kReplacement) != std::string::npos) return 0;
    std::string_view s = v.text;
    while (!s.empty()) {
      const auto cp = util::decode_code_point(s);
      if (!cp) {
        s.remove_prefix(1);
        continue;
      }
      if (romanian_letter(cp->value)) ++score;
      s.remove_prefix(cp->size);
    }
  }
  return score;
}

std::optional<Candidate> declared_candidate(std::string_view bytes) {
  if (bytes.size() < 30) return std::nullopt;
  const auto it = language_drivers().find(static_cast<std::uint8_t>(bytes[29]));
  if (it == language_drivers().end()) return std::nullopt;
  const std::string_view name = it->second;
  if (name == "CP852") return Candidate::Cp852;
  if (name == "CP1250") return Candidate::Cp1250;
  return std::nullopt;
}

}  // namespace

std::optional<Candidate> choose_code_page(std::string_view bytes, std::optional<std::size_t> limit,
                                          const std::optional<Memo>& memo) {
  constexpr Candidate kOrder[] = {Candidate::Cp852, Candidate::Cp1250, Candidate::Utf8};
  std::array<std::uint64_t, 3> scores{};
  for (std::size_t c = 0; c < 3; ++c) {
    std::optional<Table> t;
    try {
      t = Table::open(bytes, kOrder[c], memo);
    } catch (const DbfError&) {
      continue;
    }
    std::size_t reads = 0;
    while (!limit || reads < *limit) {
      ++reads;
      try {
        auto r = t->next();
        if (!r) break;
        scores[c] += record_score(*r);
      } catch (const DbfError&) {
      }
    }
  }
  std::optional<std::size_t> best;
  for (std::size_t c = 0; c < 3; ++c) {
    if (scores[c] > 0 && (!best || scores[c] > scores[*best])) best = c;
  }
  if (!best) return std::nullopt;
  // Letters that both code pages read as Romanian (î in Windows-1250 is ţ in CP852) prove
  // nothing: the header's own code page settles it, and failing that CP852 never wins by
  // coming first.
  const std::uint64_t top = scores[*best];
  const auto declared = declared_candidate(bytes);
  if (declared && scores[static_cast<std::size_t>(*declared)] == top) return declared;
  for (std::size_t c = 0; c < 3; ++c) {
    if (scores[c] == top && kOrder[c] != Candidate::Cp852) return kOrder[c];
  }
  return kOrder[*best];
}

Table open_for_import(std::string_view bytes, const std::optional<Memo>& memo) {
  if (auto c = choose_code_page(bytes, 16, memo)) return Table::open(bytes, c, memo);
  std::size_t h = bytes.size() >= 10 ? le16(bytes, 8) : 0;
  if (h > bytes.size()) h = 0;
  bool high = false;
  for (std::size_t i = h; i < bytes.size() && !high; ++i) {
    high = static_cast<unsigned char>(bytes[i]) >= 0x80;
  }
  if (high) {
    if (auto c = choose_code_page(bytes, std::nullopt, memo)) return Table::open(bytes, c, memo);
  }
  return Table::open(bytes, std::nullopt, memo);
}

}  // namespace tovanel
