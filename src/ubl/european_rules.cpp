#include "ubl/european_rules.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include "ubl/european_rules_table.hpp"
#include "util/decimal.hpp"

namespace tovanel::ubl {
namespace {

using util::Decimal;
using util::RoundingMode;

// The subset of XPath 2.0 the validator's tests are written in, evaluated over libxml2's
// tree. Untyped values compare as the language says (as text against text, as a number
// against a number, as a boolean against a boolean); numbers are exact decimals.

struct EvalError {};   // a test that cannot be evaluated judges nothing
struct OutOfRange {};  // a number beyond the decimal range: the assertion does not hold
struct OverBudget {};  // the document took more steps than its size allows

enum class Kind { Node, String, Untyped, Number, Boolean, Date };

struct Item {
  Kind kind = Kind::String;
  xmlNodePtr node = nullptr;
  std::string text;
  Decimal number;
  bool flag = false;
};

using Seq = std::vector<Item>;

Item node_item(xmlNodePtr n) {
  Item i;
  i.kind = Kind::Node;
  i.node = n;
  return i;
}
Item text_item(std::string text, Kind kind = Kind::String) {
  Item i;
  i.kind = kind;
  i.text = std::move(text);
  return i;
}
Item number_item(const Decimal& d) {
  Item i;
  i.kind = Kind::Number;
  i.number = d;
  return i;
}
Item bool_item(bool b) {
  Item i;
  i.kind = Kind::Boolean;
  i.flag = b;
  return i;
}

enum class Axis {
  Child,
  Attribute,
  Parent,
  Self,
  Ancestor,
  AncestorOrSelf,
  Descendant,
  DescendantOrSelf,
  FollowingSibling,
  PrecedingSibling
};

enum class Op {
  Literal,
  Context,
  Var,
  Sequence,
  Or,
  And,
  GeneralCompare,
  ValueCompare,
  Add,
  Sub,
  Mul,
  Div,
  IDiv,
  Mod,
  Negate,
  Union,
  Path,
  Step,
  Filter,
  Call,
  Every,
  Some,
  If,
  For
};

struct Expr {
  Op op = Op::Literal;
  std::string name;  // function, variable or comparison; a step's local name or "*"
  std::string uri;   // a step's namespace
  bool any_node = false, text_node = false;
  Axis axis = Axis::Child;
  bool absolute = false;  // a path from the document node
  Item literal;
  std::vector<std::unique_ptr<Expr>> kids;  // operands, steps, or a step's predicates
  std::vector<std::string> vars;            // a quantifier's variables, one per binding
  bool uses_vars = false;
  std::vector<bool> rest_uses_vars;  // for a path: whether steps i.. read a variable
};

using ExprPtr = std::unique_ptr<Expr>;

// ---- tokens ---------------------------------------------------------------------------

enum class Tok { Name, String, Number, Var, Symbol, End };

struct Token {
  Tok type;
  std::string text;
};

bool name_start(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' ||
         static_cast<unsigned char>(c) >= 0x80;
}
bool name_char(char c) { return name_start(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }

std::vector<Token> tokenize(std::string_view s) {
  std::vector<Token> out;
  std::size_t i = 0;
  while (i < s.size()) {
    const char c = s[i];
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      ++i;
    } else if (c == '\'' || c == '"') {
      std::string text;
      ++i;
      while (true) {
        if (i >= s.size()) throw EvalError{};
        if (s[i] == c) {
          if (i + 1 < s.size() && s[i + 1] == c) {
            text += c;
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        text += s[i++];
      }
      out.push_back({Tok::String, text});
    } else if ((c >= '0' && c <= '9') ||
               (c == '.' && i + 1 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '9')) {
      std::size_t j = i;
      while (j < s.size() && ((s[j] >= '0' && s[j] <= '9') || s[j] == '.')) ++j;
      out.push_back({Tok::Number, std::string(s.substr(i, j - i))});
      i = j;
    } else if (c == '$') {
      std::size_t j = i + 1;
      while (j < s.size() && name_char(s[j])) ++j;
      out.push_back({Tok::Var, std::string(s.substr(i + 1, j - i - 1))});
      i = j;
    } else if (name_start(c)) {
      std::size_t j = i;
      while (j < s.size() && name_char(s[j])) ++j;
      // A prefixed name, or a prefix with a wildcard; "::" is an axis, not a prefix.
      if (j + 1 < s.size() && s[j] == ':' && s[j + 1] != ':') {
        if (s[j + 1] == '*') {
          j += 2;
        } else if (name_start(s[j + 1])) {
          ++j;
          while (j < s.size() && name_char(s[j])) ++j;
        }
      }
      out.push_back({Tok::Name, std::string(s.substr(i, j - i))});
      i = j;
    } else {
      static constexpr std::string_view kTwo[] = {"//", "::", "..", "!=", "<=", ">="};
      std::string sym(1, c);
      for (std::string_view two : kTwo) {
        if (s.substr(i, 2) == two) sym = std::string(two);
      }
      out.push_back({Tok::Symbol, sym});
      i += sym.size();
    }
  }
  out.push_back({Tok::End, ""});
  return out;
}

// ---- parser -----------------------------------------------------------------------------

const std::map<std::string, std::string, std::less<>>& prefixes() {
  static const std::map<std::string, std::string, std::less<>> map = {
      {"cbc", "urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2"},
      {"cac", "urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2"},
      {"ubl", "urn:oasis:names:specification:ubl:schema:xsd:Invoice-2"},
      {"cn", "urn:oasis:names:specification:ubl:schema:xsd:CreditNote-2"},
  };
  return map;
}

class Parser {
 public:
  explicit Parser(std::string_view text) : tokens_(tokenize(text)) {}

  ExprPtr parse() {
    ExprPtr e = expr();
    if (peek().type != Tok::End) throw EvalError{};
    return e;
  }

 private:
  const Token& peek(std::size_t ahead = 0) const {
    return tokens_[std::min(pos_ + ahead, tokens_.size() - 1)];
  }
  bool is_symbol(std::string_view s, std::size_t ahead = 0) const {
    return peek(ahead).type == Tok::Symbol && peek(ahead).text == s;
  }
  bool is_name(std::string_view s, std::size_t ahead = 0) const {
    return peek(ahead).type == Tok::Name && peek(ahead).text == s;
  }
  void expect_symbol(std::string_view s) {
    if (!is_symbol(s)) throw EvalError{};
    ++pos_;
  }
  void expect_name(std::string_view s) {
    if (!is_name(s)) throw EvalError{};
    ++pos_;
  }

  static ExprPtr make(Op op) {
    auto e = std::make_unique<Expr>();
    e->op = op;
    return e;
  }
  static ExprPtr binary(Op op, ExprPtr a, ExprPtr b, std::string name = {}) {
    auto e = make(op);
    e->name = std::move(name);
    e->uses_vars = a->uses_vars || b->uses_vars;
    e->kids.push_back(std::move(a));
    e->kids.push_back(std::move(b));
    return e;
  }

  ExprPtr expr() {
    ExprPtr first = single();
    if (!is_symbol(",")) return first;
    auto seq = make(Op::Sequence);
    seq->uses_vars = first->uses_vars;
    seq->kids.push_back(std::move(first));
    while (is_symbol(",")) {
      ++pos_;
      seq->kids.push_back(single());
      seq->uses_vars = seq->uses_vars || seq->kids.back()->uses_vars;
    }
    return seq;
  }

  ExprPtr single() {
    if ((is_name("every") || is_name("some") || is_name("for")) && peek(1).type == Tok::Var) {
      const std::string word = peek().text;
      ++pos_;
      auto e = make(word == "every" ? Op::Every : word == "some" ? Op::Some : Op::For);
      e->uses_vars = true;
      while (true) {
        if (peek().type != Tok::Var) throw EvalError{};
        e->vars.push_back(peek().text);
        ++pos_;
        expect_name("in");
        e->kids.push_back(single());
        if (!is_symbol(",")) break;
        ++pos_;
      }
      expect_name(word == "for" ? "return" : "satisfies");
      e->kids.push_back(single());
      return e;
    }
    if (is_name("if") && is_symbol("(", 1)) {
      pos_ += 2;
      auto e = make(Op::If);
      e->kids.push_back(expr());
      expect_symbol(")");
      expect_name("then");
      e->kids.push_back(single());
      expect_name("else");
      e->kids.push_back(single());
      e->uses_vars = e->kids[0]->uses_vars || e->kids[1]->uses_vars || e->kids[2]->uses_vars;
      return e;
    }
    return or_expr();
  }

  ExprPtr or_expr() {
    ExprPtr e = and_expr();
    while (is_name("or")) {
      ++pos_;
      e = binary(Op::Or, std::move(e), and_expr());
    }
    return e;
  }

  ExprPtr and_expr() {
    ExprPtr e = comparison();
    while (is_name("and")) {
      ++pos_;
      e = binary(Op::And, std::move(e), comparison());
    }
    return e;
  }

  ExprPtr comparison() {
    ExprPtr e = additive();
    static constexpr std::string_view kGeneral[] = {"=", "!=", "<", "<=", ">", ">="};
    static constexpr std::pair<std::string_view, std::string_view> kValue[] = {
        {"eq", "="}, {"ne", "!="}, {"lt", "<"}, {"le", "<="}, {"gt", ">"}, {"ge", ">="}};
    for (std::string_view g : kGeneral) {
      if (is_symbol(g)) {
        ++pos_;
        return binary(Op::GeneralCompare, std::move(e), additive(), std::string(g));
      }
    }
    for (const auto& [word, op] : kValue) {
      if (is_name(word)) {
        ++pos_;
        return binary(Op::ValueCompare, std::move(e), additive(), std::string(op));
      }
    }
    return e;
  }

  ExprPtr additive() {
    ExprPtr e = multiplicative();
    while (is_symbol("+") || is_symbol("-")) {
      const Op op = is_symbol("+") ? Op::Add : Op::Sub;
      ++pos_;
      e = binary(op, std::move(e), multiplicative());
    }
    return e;
  }

  ExprPtr multiplicative() {
    ExprPtr e = unary();
    while (true) {
      Op op;
      if (is_symbol("*")) {
        op = Op::Mul;
      } else if (is_name("div")) {
        op = Op::Div;
      } else if (is_name("idiv")) {
        op = Op::IDiv;
      } else if (is_name("mod")) {
        op = Op::Mod;
      } else {
        return e;
      }
      ++pos_;
      e = binary(op, std::move(e), unary());
    }
  }

  ExprPtr unary() {
    if (is_symbol("-")) {
      ++pos_;
      auto e = make(Op::Negate);
      e->kids.push_back(unary());
      e->uses_vars = e->kids[0]->uses_vars;
      return e;
    }
    if (is_symbol("+")) {
      ++pos_;
      return unary();
    }
    return union_expr();
  }

  ExprPtr union_expr() {
    ExprPtr e = path();
    while (is_symbol("|") || is_name("union")) {
      ++pos_;
      e = binary(Op::Union, std::move(e), path());
    }
    return e;
  }

  bool step_starts() const {
    const Token& t = peek();
    if (t.type == Tok::Name || t.type == Tok::String || t.type == Tok::Number || t.type == Tok::Var)
      return true;
    return t.type == Tok::Symbol &&
           (t.text == "@" || t.text == "." || t.text == ".." || t.text == "*" || t.text == "(");
  }

  static ExprPtr descendant_or_self() {
    auto s = make(Op::Step);
    s->axis = Axis::DescendantOrSelf;
    s->any_node = true;
    return s;
  }

  ExprPtr path() {
    auto p = make(Op::Path);
    if (is_symbol("/")) {
      ++pos_;
      p->absolute = true;
      if (!step_starts()) return finish_path(std::move(p));
    } else if (is_symbol("//")) {
      ++pos_;
      p->absolute = true;
      p->kids.push_back(descendant_or_self());
    }
    p->kids.push_back(step());
    while (is_symbol("/") || is_symbol("//")) {
      if (is_symbol("//")) p->kids.push_back(descendant_or_self());
      ++pos_;
      p->kids.push_back(step());
    }
    if (!p->absolute && p->kids.size() == 1 && p->kids[0]->op != Op::Step)
      return std::move(p->kids[0]);
    return finish_path(std::move(p));
  }

  static ExprPtr finish_path(ExprPtr p) {
    p->rest_uses_vars.assign(p->kids.size() + 1, false);
    for (std::size_t i = p->kids.size(); i-- > 0;)
      p->rest_uses_vars[i] = p->rest_uses_vars[i + 1] || p->kids[i]->uses_vars;
    p->uses_vars = p->rest_uses_vars[0];
    return p;
  }

  void name_test(Expr& s, const std::string& qname) {
    if (qname == "*") {
      s.name = "*";
      s.uri = "*";
      return;
    }
    const auto colon = qname.find(':');
    if (colon == std::string::npos) {
      s.name = qname;
      return;
    }
    const auto it = prefixes().find(std::string_view(qname).substr(0, colon));
    if (it == prefixes().end()) throw EvalError{};
    s.uri = it->second;
    s.name = qname.substr(colon + 1);
  }

  void predicates(Expr& e) {
    while (is_symbol("[")) {
      ++pos_;
      e.kids.push_back(expr());
      e.uses_vars = e.uses_vars || e.kids.back()->uses_vars;
      expect_symbol("]");
    }
  }

  ExprPtr step() {
    if (is_symbol("..")) {
      ++pos_;
      auto s = make(Op::Step);
      s->axis = Axis::Parent;
      s->any_node = true;
      predicates(*s);
      return s;
    }
    if (is_symbol("@")) {
      ++pos_;
      auto s = make(Op::Step);
      s->axis = Axis::Attribute;
      if (is_symbol("*")) {
        ++pos_;
        name_test(*s, "*");
      } else {
        if (peek().type != Tok::Name) throw EvalError{};
        name_test(*s, peek().text);
        ++pos_;
      }
      predicates(*s);
      return s;
    }
    if (peek().type == Tok::Name && is_symbol("::", 1)) {
      static const std::map<std::string, Axis, std::less<>> kAxes = {
          {"child", Axis::Child},
          {"attribute", Axis::Attribute},
          {"parent", Axis::Parent},
          {"self", Axis::Self},
          {"ancestor", Axis::Ancestor},
          {"ancestor-or-self", Axis::AncestorOrSelf},
          {"descendant", Axis::Descendant},
          {"descendant-or-self", Axis::DescendantOrSelf},
          {"following-sibling", Axis::FollowingSibling},
          {"preceding-sibling", Axis::PrecedingSibling}};
      const auto it = kAxes.find(peek().text);
      if (it == kAxes.end()) throw EvalError{};
      pos_ += 2;
      auto s = make(Op::Step);
      s->axis = it->second;
      node_test(*s);
      predicates(*s);
      return s;
    }
    if (peek().type == Tok::Name && is_symbol("(", 1) && peek().text != "node" &&
        peek().text != "text") {
      auto call = make(Op::Call);
      call->name = peek().text;
      pos_ += 2;
      if (!is_symbol(")")) {
        while (true) {
          call->kids.push_back(single());
          call->uses_vars = call->uses_vars || call->kids.back()->uses_vars;
          if (!is_symbol(",")) break;
          ++pos_;
        }
      }
      expect_symbol(")");
      return filtered(std::move(call));
    }
    if (peek().type == Tok::Name || is_symbol("*")) {
      auto s = make(Op::Step);
      s->axis = Axis::Child;
      node_test(*s);
      predicates(*s);
      return s;
    }
    ExprPtr primary;
    if (is_symbol(".")) {
      ++pos_;
      primary = make(Op::Context);
    } else if (peek().type == Tok::String) {
      primary = make(Op::Literal);
      primary->literal = text_item(peek().text);
      ++pos_;
    } else if (peek().type == Tok::Number) {
      primary = make(Op::Literal);
      const auto d = Decimal::parse(peek().text);
      if (!d) throw EvalError{};
      primary->literal = number_item(*d);
      ++pos_;
    } else if (peek().type == Tok::Var) {
      primary = make(Op::Var);
      primary->name = peek().text;
      primary->uses_vars = true;
      ++pos_;
    } else if (is_symbol("(")) {
      ++pos_;
      if (is_symbol(")")) {
        primary = make(Op::Sequence);
      } else {
        primary = expr();
      }
      expect_symbol(")");
    } else {
      throw EvalError{};
    }
    return filtered(std::move(primary));
  }

  void node_test(Expr& s) {
    if (is_name("node") && is_symbol("(", 1) && is_symbol(")", 2)) {
      pos_ += 3;
      s.any_node = true;
      return;
    }
    if (is_name("text") && is_symbol("(", 1) && is_symbol(")", 2)) {
      pos_ += 3;
      s.text_node = true;
      return;
    }
    if (is_symbol("*")) {
      ++pos_;
      name_test(s, "*");
      return;
    }
    if (peek().type != Tok::Name) throw EvalError{};
    name_test(s, peek().text);
    ++pos_;
  }

  ExprPtr filtered(ExprPtr primary) {
    if (!is_symbol("[")) return primary;
    auto f = make(Op::Filter);
    f->uses_vars = primary->uses_vars;
    f->kids.push_back(std::move(primary));
    predicates(*f);
    return f;
  }

  std::vector<Token> tokens_;
  std::size_t pos_ = 0;
};

// ---- evaluation -------------------------------------------------------------------------

std::string_view xml_text(const xmlChar* s) {
  return s ? std::string_view(reinterpret_cast<const char*>(s)) : std::string_view();
}

std::string trimmed(std::string_view s) {
  const auto first = s.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  return std::string(s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1));
}

std::string collapsed(std::string_view s) {
  std::string out;
  bool space = false;
  for (char c : s) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      space = !out.empty();
    } else {
      if (space) out += ' ';
      space = false;
      out += c;
    }
  }
  return out;
}

std::string number_text(const Decimal& d) { return d.normalize().to_string(); }

struct Document {
  xmlDocPtr doc = nullptr;
  std::unordered_map<xmlNodePtr, std::size_t> order;
  // Every element by namespace and local name, in document order.
  std::map<std::pair<std::string, std::string>, std::vector<xmlNodePtr>> by_name;
  std::map<std::pair<const Expr*, std::size_t>, Seq> cache;
  std::size_t steps = 0, budget = 0;

  ~Document() {
    if (doc) xmlFreeDoc(doc);
  }

  void index(xmlNodePtr node) {
    // Iterative, so a deep hostile document cannot exhaust the stack.
    std::vector<xmlNodePtr> stack{node};
    while (!stack.empty()) {
      xmlNodePtr n = stack.back();
      stack.pop_back();
      order.emplace(n, order.size());
      if (n->type == XML_ELEMENT_NODE) {
        by_name[{std::string(n->ns ? xml_text(n->ns->href) : ""), std::string(xml_text(n->name))}]
            .push_back(n);
        for (xmlAttrPtr a = n->properties; a; a = a->next)
          order.emplace(reinterpret_cast<xmlNodePtr>(a), order.size());
      }
      if (n->type == XML_ELEMENT_NODE || n->type == XML_DOCUMENT_NODE) {
        std::vector<xmlNodePtr> children;
        for (xmlNodePtr c = n->children; c; c = c->next) children.push_back(c);
        stack.insert(stack.end(), children.rbegin(), children.rend());
      }
    }
  }

  void step() {
    if (++steps > budget) throw OverBudget{};
  }
};

struct Focus {
  const Item* item = nullptr;
  std::size_t position = 1, size = 1;
};

using Vars = std::vector<std::pair<std::string, Seq>>;

class Evaluator {
 public:
  explicit Evaluator(Document& d) : d_(d) {}

  Seq eval(const Expr& e, const Focus& f, Vars& vars);
  bool truth(const Seq& s) const;

 private:
  std::string string_value(xmlNodePtr n) const {
    xmlChar* content = xmlNodeGetContent(n);
    std::string text(xml_text(content));
    xmlFree(content);
    return text;
  }

  Item atomized(const Item& i) const {
    if (i.kind != Kind::Node) return i;
    return text_item(string_value(i.node), Kind::Untyped);
  }
  Seq atomize(const Seq& s) const {
    Seq out;
    out.reserve(s.size());
    for (const Item& i : s) out.push_back(atomized(i));
    return out;
  }
  std::optional<Item> optional_atom(const Seq& s) const {
    if (s.empty()) return std::nullopt;
    if (s.size() > 1) throw EvalError{};
    return atomized(s[0]);
  }
  std::string text_of(const Item& i) const {
    const Item a = atomized(i);
    switch (a.kind) {
      case Kind::Number:
        return number_text(a.number);
      case Kind::Boolean:
        return a.flag ? "true" : "false";
      default:
        return a.text;
    }
  }
  std::string string_arg(const Seq& s) const {
    if (s.empty()) return {};
    if (s.size() > 1) throw EvalError{};
    return text_of(s[0]);
  }
  // A text as xs:decimal (or, with an exponent, as the number an untyped value compares
  // as): a well-formed number too long for the decimal range is out of range, not malformed.
  static Decimal parsed(std::string_view raw, bool exponent) {
    const std::string text = trimmed(raw);
    const auto d = exponent ? Decimal::parse_with_exponent(text) : Decimal::parse(text);
    if (d) return *d;
    std::size_t i = text.starts_with('+') || text.starts_with('-') ? 1 : 0, digits = 0;
    bool point = false, ok = true;
    for (; i < text.size() && ok; ++i) {
      const char c = text[i];
      if (c >= '0' && c <= '9') {
        ++digits;
      } else if (c == '.' && !point) {
        point = true;
      } else {
        // An exponent: a sign, then digits only.
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
        ok = exponent && (c == 'e' || c == 'E') && j < text.size() &&
             text.find_first_not_of("0123456789", j) == std::string::npos;
        break;
      }
    }
    if (ok && digits > 0) throw OutOfRange{};
    throw EvalError{};
  }
  static Decimal to_number(const Item& a) {
    if (a.kind == Kind::Number) return a.number;
    if (a.kind == Kind::Untyped || a.kind == Kind::String) return parsed(a.text, true);
    throw EvalError{};
  }
  static bool to_boolean(const Item& a) {
    const std::string t = trimmed(a.text);
    if (t == "true" || t == "1") return true;
    if (t == "false" || t == "0") return false;
    throw EvalError{};
  }
  static std::string to_date(const Item& a) {
    const std::string t = trimmed(a.text);
    const auto digits = [&](std::size_t from, std::size_t n) {
      for (std::size_t i = from; i < from + n; ++i)
        if (i >= t.size() || t[i] < '0' || t[i] > '9') return false;
      return true;
    };
    if (t.size() < 10 || !digits(0, 4) || t[4] != '-' || !digits(5, 2) || t[7] != '-' ||
        !digits(8, 2))
      throw EvalError{};
    return t.substr(0, 10);
  }

  static int order_of(std::weak_ordering o) {
    return o == std::weak_ordering::less ? -1 : o == std::weak_ordering::greater ? 1 : 0;
  }
  static bool holds(int c, std::string_view op) {
    if (op == "=") return c == 0;
    if (op == "!=") return c != 0;
    if (op == "<") return c < 0;
    if (op == "<=") return c <= 0;
    if (op == ">") return c > 0;
    return c >= 0;
  }
  static bool compare_atoms(Item a, Item b, std::string_view op, bool general) {
    if (!general) {
      if (a.kind == Kind::Untyped) a.kind = Kind::String;
      if (b.kind == Kind::Untyped) b.kind = Kind::String;
    }
    if (a.kind == Kind::Untyped && b.kind == Kind::Untyped) {
      a.kind = b.kind = Kind::String;
    }
    for (int pass = 0; pass < 2; ++pass) {
      Item& u = pass == 0 ? a : b;
      const Item& other = pass == 0 ? b : a;
      if (u.kind != Kind::Untyped) continue;
      switch (other.kind) {
        case Kind::Number:
          try {
            u = number_item(to_number(u));
          } catch (const OutOfRange&) {
            // Untyped text compares as a double, whose range is wider than the decimals'.
            const double x = std::strtod(trimmed(u.text).c_str(), nullptr);
            const double y = other.number.to_double();
            const int c = x < y ? -1 : x > y ? 1 : 0;
            return holds(pass == 0 ? c : -c, op);
          }
          break;
        case Kind::Boolean:
          u = bool_item(to_boolean(u));
          break;
        case Kind::Date:
          u = text_item(to_date(u), Kind::Date);
          break;
        default:
          u.kind = Kind::String;
      }
    }
    if (a.kind != b.kind) throw EvalError{};
    switch (a.kind) {
      case Kind::Number:
        return holds(order_of(a.number <=> b.number), op);
      case Kind::Boolean:
        return holds(static_cast<int>(a.flag) - static_cast<int>(b.flag), op);
      default:
        return holds(a.text.compare(b.text), op);
    }
  }

  Seq arithmetic(Op op, const Seq& l, const Seq& r) const {
    const auto a = optional_atom(l);
    const auto b = optional_atom(r);
    if (!a || !b) return {};
    const Decimal x = to_number(*a), y = to_number(*b);
    std::optional<Decimal> result;
    switch (op) {
      case Op::Add:
        result = x.checked_add(y);
        break;
      case Op::Sub:
        result = x.checked_sub(y);
        break;
      case Op::Mul:
        result = x.checked_mul(y);
        break;
      case Op::Div:
        if (y.is_zero()) throw EvalError{};
        result = x.checked_div(y);
        break;
      case Op::IDiv:
        if (y.is_zero()) throw EvalError{};
        if (auto q = x.checked_div(y)) result = q->round_dp(0, RoundingMode::TowardZero);
        break;
      default: {
        if (y.is_zero()) throw EvalError{};
        auto q = x.checked_div(y);
        if (!q) throw EvalError{};
        auto whole = q->round_dp(0, RoundingMode::TowardZero).checked_mul(y);
        if (whole) result = x.checked_sub(*whole);
      }
    }
    if (!result) throw OutOfRange{};
    return {number_item(*result)};
  }

  Seq sorted(Seq nodes) const {
    if (nodes.size() < 2) return nodes;
    const auto rank = [&](const Item& i) {
      const auto it = d_.order.find(i.node);
      return it == d_.order.end() ? std::size_t{0} : it->second;
    };
    // Most steps already give their nodes in order.
    bool in_order = true;
    for (std::size_t i = 1; i < nodes.size() && in_order; ++i)
      in_order = rank(nodes[i - 1]) < rank(nodes[i]);
    if (in_order) return nodes;
    std::sort(nodes.begin(), nodes.end(),
              [&](const Item& a, const Item& b) { return rank(a) < rank(b); });
    nodes.erase(std::unique(nodes.begin(), nodes.end(),
                            [](const Item& a, const Item& b) { return a.node == b.node; }),
                nodes.end());
    return nodes;
  }

  bool matches(const Expr& s, xmlNodePtr n) const {
    if (s.any_node) return true;
    if (s.text_node) return n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE;
    const bool wanted_type =
        s.axis == Axis::Attribute ? n->type == XML_ATTRIBUTE_NODE : n->type == XML_ELEMENT_NODE;
    if (!wanted_type) return false;
    if (s.name == "*") return true;
    const char* name = reinterpret_cast<const char*>(n->name);
    if (!name || name[0] != s.name[0] || std::strcmp(name, s.name.c_str()) != 0) return false;
    const char* uri = n->ns ? reinterpret_cast<const char*>(n->ns->href) : "";
    return std::strcmp(uri ? uri : "", s.uri.c_str()) == 0;
  }

  void axis_nodes(const Expr& s, xmlNodePtr n, Seq& out) const {
    const auto take = [&](xmlNodePtr c) {
      d_.step();
      if (matches(s, c)) out.push_back(node_item(c));
    };
    const auto has_children = [](xmlNodePtr x) {
      return x->type == XML_ELEMENT_NODE || x->type == XML_DOCUMENT_NODE;
    };
    switch (s.axis) {
      case Axis::Child:
        if (has_children(n))
          for (xmlNodePtr c = n->children; c; c = c->next) take(c);
        break;
      case Axis::Attribute:
        if (n->type == XML_ELEMENT_NODE)
          for (xmlAttrPtr a = n->properties; a; a = a->next) take(reinterpret_cast<xmlNodePtr>(a));
        break;
      case Axis::Parent:
        if (n->parent) take(n->parent);
        break;
      case Axis::Self:
        take(n);
        break;
      case Axis::Ancestor:
      case Axis::AncestorOrSelf:
        for (xmlNodePtr p = s.axis == Axis::Ancestor ? n->parent : n; p; p = p->parent) take(p);
        break;
      case Axis::Descendant:
      case Axis::DescendantOrSelf: {
        if (s.axis == Axis::DescendantOrSelf) take(n);
        if (!has_children(n)) break;
        std::vector<xmlNodePtr> stack;
        for (xmlNodePtr c = n->last; c; c = c->prev) stack.push_back(c);
        while (!stack.empty()) {
          xmlNodePtr c = stack.back();
          stack.pop_back();
          // The abbreviation "//" only ever continues with elements or their attributes.
          if (s.any_node && c->type != XML_ELEMENT_NODE) continue;
          take(c);
          if (c->type == XML_ELEMENT_NODE)
            for (xmlNodePtr g = c->last; g; g = g->prev) stack.push_back(g);
        }
        break;
      }
      case Axis::FollowingSibling:
        if (n->type != XML_ATTRIBUTE_NODE)
          for (xmlNodePtr c = n->next; c; c = c->next) take(c);
        break;
      case Axis::PrecedingSibling:
        if (n->type != XML_ATTRIBUTE_NODE)
          for (xmlNodePtr c = n->prev; c; c = c->prev) take(c);
        break;
    }
  }

  Seq filter(const Seq& in, const Expr& e, std::size_t first_predicate, Vars& vars) {
    Seq cur = in;
    for (std::size_t p = first_predicate; p < e.kids.size(); ++p) {
      Seq next;
      for (std::size_t i = 0; i < cur.size(); ++i) {
        d_.step();
        const Focus f{&cur[i], i + 1, cur.size()};
        const Seq v = eval(*e.kids[p], f, vars);
        const bool keep = v.size() == 1 && v[0].kind == Kind::Number
                              ? v[0].number == Decimal(static_cast<std::int64_t>(i + 1))
                              : truth(v);
        if (keep) next.push_back(cur[i]);
      }
      cur = std::move(next);
    }
    return cur;
  }

  Seq step_from(const Expr& s, const Focus& f, Vars& vars) {
    if (s.op != Op::Step) return eval(s, f, vars);
    if (f.item->kind != Kind::Node) throw EvalError{};
    Seq nodes;
    axis_nodes(s, f.item->node, nodes);
    return filter(nodes, s, 0, vars);
  }

  Seq path(const Expr& e, const Focus& f, Vars& vars) {
    Seq cur;
    std::size_t i = 0;
    if (e.absolute) {
      cur.push_back(node_item(reinterpret_cast<xmlNodePtr>(d_.doc)));
      // "//name" from the document: every element of that name, read from the index (the
      // rules' predicates on such steps are never positional, so the order suffices).
      if (e.kids.size() >= 2 && e.kids[0]->axis == Axis::DescendantOrSelf &&
          e.kids[0]->kids.empty() && e.kids[1]->op == Op::Step && e.kids[1]->axis == Axis::Child &&
          !e.kids[1]->any_node && !e.kids[1]->text_node && e.kids[1]->name != "*") {
        Seq named;
        const auto it = d_.by_name.find({e.kids[1]->uri, e.kids[1]->name});
        if (it != d_.by_name.end()) {
          for (xmlNodePtr n : it->second) {
            d_.step();
            named.push_back(node_item(n));
          }
        }
        cur = filter(named, *e.kids[1], 0, vars);
        i = 2;
      }
    } else {
      if (e.kids.empty()) throw EvalError{};
      cur = step_from(*e.kids[0], f, vars);
      i = 1;
    }
    for (; i < e.kids.size(); ++i) {
      // Where the steps meet at the document or its root element, what follows is the
      // same for every context: computed once per document.
      if (cur.size() == 1 && cur[0].kind == Kind::Node && !e.rest_uses_vars[i]) {
        const xmlNodePtr n = cur[0].node;
        const int which = n == reinterpret_cast<xmlNodePtr>(d_.doc) ? 0
                          : n == xmlDocGetRootElement(d_.doc)       ? 1
                                                                    : -1;
        if (which >= 0) {
          const std::pair<const Expr*, std::size_t> key{&e, i * 2 + which};
          const auto cached = d_.cache.find(key);
          if (cached != d_.cache.end()) return cached->second;
          for (std::size_t j = i; j < e.kids.size(); ++j) cur = apply(*e.kids[j], cur, vars);
          d_.cache[key] = cur;
          return cur;
        }
      }
      cur = apply(*e.kids[i], cur, vars);
    }
    return cur;
  }

  // One step of a path from every item the steps before it gave.
  Seq apply(const Expr& step, const Seq& from, Vars& vars) {
    Seq next;
    bool nodes = true, atoms = true;
    for (std::size_t k = 0; k < from.size(); ++k) {
      if (from[k].kind != Kind::Node) throw EvalError{};
      const Focus inner{&from[k], k + 1, from.size()};
      for (Item& r : step_from(step, inner, vars)) {
        (r.kind == Kind::Node ? atoms : nodes) = false;
        next.push_back(std::move(r));
      }
    }
    if (!nodes && !atoms) throw EvalError{};
    return nodes ? sorted(std::move(next)) : next;
  }

  Seq call(const Expr& e, const Focus& f, Vars& vars);

  // The bindings of variable k onwards; true at the first witness: a body that holds for
  // "some", one that fails for "every". A "for" gathers its bodies into `out`.
  bool bind(const Expr& e, std::size_t k, const Focus& f, Vars& vars, Seq& out) {
    if (k == e.vars.size()) {
      d_.step();
      Seq body = eval(*e.kids[k], f, vars);
      if (e.op == Op::For) {
        out.insert(out.end(), body.begin(), body.end());
        return false;
      }
      return truth(body) == (e.op == Op::Some);
    }
    const Seq domain = eval(*e.kids[k], f, vars);
    for (const Item& i : domain) {
      vars.push_back({e.vars[k], {i}});
      const bool hit = bind(e, k + 1, f, vars, out);
      vars.pop_back();
      if (hit) return true;
    }
    return false;
  }

  Document& d_;
};

bool Evaluator::truth(const Seq& s) const {
  if (s.empty()) return false;
  if (s[0].kind == Kind::Node) return true;
  if (s.size() > 1) throw EvalError{};
  const Item& i = s[0];
  switch (i.kind) {
    case Kind::Boolean:
      return i.flag;
    case Kind::Number:
      return !i.number.is_zero();
    case Kind::String:
    case Kind::Untyped:
      return !i.text.empty();
    default:
      throw EvalError{};
  }
}

Seq Evaluator::eval(const Expr& e, const Focus& f, Vars& vars) {
  switch (e.op) {
    case Op::Literal:
      return {e.literal};
    case Op::Context:
      if (!f.item) throw EvalError{};
      return {*f.item};
    case Op::Var:
      for (auto it = vars.rbegin(); it != vars.rend(); ++it)
        if (it->first == e.name) return it->second;
      throw EvalError{};
    case Op::Sequence: {
      Seq out;
      for (const auto& k : e.kids) {
        Seq part = eval(*k, f, vars);
        out.insert(out.end(), part.begin(), part.end());
      }
      return out;
    }
    case Op::Or:
      return {bool_item(truth(eval(*e.kids[0], f, vars)) || truth(eval(*e.kids[1], f, vars)))};
    case Op::And:
      return {bool_item(truth(eval(*e.kids[0], f, vars)) && truth(eval(*e.kids[1], f, vars)))};
    case Op::GeneralCompare: {
      const Seq l = atomize(eval(*e.kids[0], f, vars));
      const Seq r = atomize(eval(*e.kids[1], f, vars));
      for (const Item& a : l) {
        for (const Item& b : r) {
          d_.step();
          if (compare_atoms(a, b, e.name, true)) return {bool_item(true)};
        }
      }
      return {bool_item(false)};
    }
    case Op::ValueCompare: {
      const auto a = optional_atom(eval(*e.kids[0], f, vars));
      const auto b = optional_atom(eval(*e.kids[1], f, vars));
      if (!a || !b) return {};
      return {bool_item(compare_atoms(*a, *b, e.name, false))};
    }
    case Op::Add:
    case Op::Sub:
    case Op::Mul:
    case Op::Div:
    case Op::IDiv:
    case Op::Mod:
      return arithmetic(e.op, eval(*e.kids[0], f, vars), eval(*e.kids[1], f, vars));
    case Op::Negate: {
      const auto a = optional_atom(eval(*e.kids[0], f, vars));
      if (!a) return {};
      return {number_item(-to_number(*a))};
    }
    case Op::Union: {
      Seq out = eval(*e.kids[0], f, vars);
      Seq more = eval(*e.kids[1], f, vars);
      out.insert(out.end(), more.begin(), more.end());
      for (const Item& i : out)
        if (i.kind != Kind::Node) throw EvalError{};
      return sorted(std::move(out));
    }
    case Op::Path:
      if (e.absolute && !e.uses_vars) {
        const std::pair<const Expr*, std::size_t> key{&e, static_cast<std::size_t>(-1)};
        const auto cached = d_.cache.find(key);
        if (cached != d_.cache.end()) return cached->second;
        Seq value = path(e, f, vars);
        d_.cache[key] = value;
        return value;
      }
      return path(e, f, vars);
    case Op::Step:
      return step_from(e, f, vars);
    case Op::Filter: {
      const Seq base = eval(*e.kids[0], f, vars);
      return filter(base, e, 1, vars);
    }
    case Op::Call:
      return call(e, f, vars);
    case Op::Every:
    case Op::Some:
    case Op::For: {
      Seq out;
      const bool witness = bind(e, 0, f, vars, out);
      if (e.op == Op::For) return out;
      return {bool_item(e.op == Op::Every ? !witness : witness)};
    }
    case Op::If:
      return truth(eval(*e.kids[0], f, vars)) ? eval(*e.kids[1], f, vars)
                                              : eval(*e.kids[2], f, vars);
  }
  throw EvalError{};
}

Seq Evaluator::call(const Expr& e, const Focus& f, Vars& vars) {
  const std::string& n = e.name;
  const std::size_t argc = e.kids.size();
  const auto arg = [&](std::size_t i) { return eval(*e.kids[i], f, vars); };
  const auto context_or_arg = [&]() -> Seq {
    if (argc == 0) {
      if (!f.item) throw EvalError{};
      return {*f.item};
    }
    return arg(0);
  };
  if (n == "true" && argc == 0) return {bool_item(true)};
  if (n == "false" && argc == 0) return {bool_item(false)};
  if (n == "not" && argc == 1) return {bool_item(!truth(arg(0)))};
  if (n == "boolean" && argc == 1) return {bool_item(truth(arg(0)))};
  if (n == "exists" && argc == 1) return {bool_item(!arg(0).empty())};
  if (n == "empty" && argc == 1) return {bool_item(arg(0).empty())};
  if (n == "count" && argc == 1)
    return {number_item(Decimal(static_cast<std::int64_t>(arg(0).size())))};
  if (n == "sum" && (argc == 1 || argc == 2)) {
    const Seq values = atomize(arg(0));
    if (values.empty()) return argc == 2 ? arg(1) : Seq{number_item(Decimal(0))};
    Decimal total;
    for (const Item& v : values) {
      const auto next = total.checked_add(to_number(v));
      if (!next) throw OutOfRange{};
      total = *next;
    }
    return {number_item(total)};
  }
  if (n == "distinct-values" && argc == 1) {
    Seq out;
    std::set<std::string> seen;
    for (const Item& v : atomize(arg(0))) {
      if (seen.insert(text_of(v)).second) out.push_back(v);
    }
    return out;
  }
  if (n == "normalize-space" && argc <= 1)
    return {text_item(collapsed(string_arg(context_or_arg())))};
  if (n == "string" && argc <= 1) return {text_item(string_arg(context_or_arg()))};
  if (n == "string-length" && argc <= 1) {
    const std::string s = string_arg(context_or_arg());
    std::int64_t chars = 0;
    for (unsigned char c : s) chars += (c & 0xC0) != 0x80;
    return {number_item(Decimal(chars))};
  }
  if (n == "upper-case" && argc == 1) {
    std::string s = string_arg(arg(0));
    for (char& c : s)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return {text_item(std::move(s))};
  }
  if ((n == "contains" || n == "starts-with" || n == "ends-with" || n == "substring-after" ||
       n == "substring-before") &&
      argc == 2) {
    const std::string a = string_arg(arg(0)), b = string_arg(arg(1));
    if (n == "contains") return {bool_item(a.find(b) != std::string::npos)};
    if (n == "starts-with") return {bool_item(a.starts_with(b))};
    if (n == "ends-with") return {bool_item(a.ends_with(b))};
    const auto at = a.find(b);
    if (at == std::string::npos) return {text_item("")};
    return {text_item(n == "substring-after" ? a.substr(at + b.size()) : a.substr(0, at))};
  }
  if (n == "substring" && (argc == 2 || argc == 3)) {
    const std::string s = string_arg(arg(0));
    const auto whole = [&](std::size_t i) {
      const auto a = optional_atom(arg(i));
      if (!a) throw EvalError{};
      const auto v = (to_number(*a) + Decimal::from_scaled(5, 1)).round_dp(0, RoundingMode::Floor);
      return v.to_int64().value_or(0);
    };
    // Characters, not bytes: the positions count code points.
    std::vector<std::string> chars;
    for (std::size_t i = 0; i < s.size();) {
      std::size_t len = 1;
      while (i + len < s.size() && (static_cast<unsigned char>(s[i + len]) & 0xC0) == 0x80) ++len;
      chars.push_back(s.substr(i, len));
      i += len;
    }
    const std::int64_t start = whole(1);
    const std::int64_t end =
        argc == 3 ? start + whole(2) : static_cast<std::int64_t>(chars.size()) + 1;
    std::string out;
    for (std::int64_t p = 1; p <= static_cast<std::int64_t>(chars.size()); ++p)
      if (p >= start && p < end) out += chars[static_cast<std::size_t>(p - 1)];
    return {text_item(std::move(out))};
  }
  if (n == "concat" && argc >= 2) {
    std::string out;
    for (std::size_t i = 0; i < argc; ++i) out += string_arg(arg(i));
    return {text_item(std::move(out))};
  }
  if ((n == "name" || n == "local-name") && argc <= 1) {
    const Seq s = context_or_arg();
    if (s.empty()) return {text_item("")};
    if (s.size() > 1 || s[0].kind != Kind::Node) throw EvalError{};
    const xmlNodePtr node = s[0].node;
    if (node->type != XML_ELEMENT_NODE && node->type != XML_ATTRIBUTE_NODE) return {text_item("")};
    std::string name(xml_text(node->name));
    if (n == "name" && node->ns && node->ns->prefix)
      name = std::string(xml_text(node->ns->prefix)) + ":" + name;
    return {text_item(std::move(name))};
  }
  if ((n == "round" || n == "abs" || n == "floor" || n == "ceiling") && argc == 1) {
    const auto a = optional_atom(arg(0));
    if (!a) return {};
    const Decimal v = to_number(*a);
    if (n == "abs") return {number_item(v.abs())};
    if (n == "floor") return {number_item(v.round_dp(0, RoundingMode::Floor))};
    if (n == "ceiling") return {number_item(v.round_dp(0, RoundingMode::Ceiling))};
    const auto half = v.checked_add(Decimal::from_scaled(5, 1));
    if (!half) throw OutOfRange{};
    return {number_item(half->round_dp(0, RoundingMode::Floor))};
  }
  if (n == "xs:decimal" && argc == 1) {
    const auto a = optional_atom(arg(0));
    if (!a) return {};
    if (a->kind == Kind::Number) return {*a};
    if (a->kind == Kind::Boolean) return {number_item(Decimal(a->flag ? 1 : 0))};
    return {number_item(parsed(a->text, false))};
  }
  if (n == "xs:date" && argc == 1) {
    const auto a = optional_atom(arg(0));
    if (!a) return {};
    return {text_item(to_date(*a), Kind::Date)};
  }
  throw EvalError{};
}

// ---- the rules ----------------------------------------------------------------------------

struct Compiled {
  std::vector<ExprPtr> contexts;  // null where the stylesheet's own pattern cannot be read
  std::vector<ExprPtr> tests;
};

const Compiled& compiled() {
  static const Compiled c = [] {
    Compiled out;
    const auto parse = [](const char* text) -> ExprPtr {
      try {
        return Parser(text).parse();
      } catch (const EvalError&) {
        return nullptr;
      }
    };
    for (std::size_t i = 0; i < kEuropeanContextCount; ++i)
      out.contexts.push_back(parse(kEuropeanContexts[i].selection));
    for (std::size_t i = 0; i < kEuropeanRuleCount; ++i)
      out.tests.push_back(parse(kEuropeanRules[i].test));
    return out;
  }();
  return c;
}

// What the check may spend per node of the document: far above what any invoice needs,
// low enough that a hostile file stops within a second or two.
constexpr std::size_t kStepsPerNode = 100;
constexpr std::size_t kStepsAtLeast = 2'000'000;

}  // namespace

std::vector<NationalFinding> check_european_rules(std::string_view xml, std::size_t* steps) {
  std::vector<NationalFinding> out;
  Document d;
  d.doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, "UTF-8",
                        XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_HUGE);
  if (!d.doc || !xmlDocGetRootElement(d.doc)) return out;
  d.index(reinterpret_cast<xmlNodePtr>(d.doc));
  d.budget = std::max(kStepsAtLeast, d.order.size() * kStepsPerNode);

  const Compiled& rules = compiled();
  Evaluator ev(d);
  std::set<std::pair<std::string, std::string>> seen;
  // A node is judged within each pattern by the first context that matches it.
  std::map<int, std::unordered_set<xmlNodePtr>> judged;
  try {
    std::size_t r = 0;
    for (std::size_t c = 0; c < kEuropeanContextCount; ++c) {
      const std::size_t first = r;
      while (r < kEuropeanRuleCount && kEuropeanRules[r].context == static_cast<int>(c)) ++r;
      if (!rules.contexts[c]) continue;
      Seq nodes;
      Vars vars;
      const Item root = node_item(reinterpret_cast<xmlNodePtr>(d.doc));
      try {
        nodes = ev.eval(*rules.contexts[c], Focus{&root, 1, 1}, vars);
      } catch (const EvalError&) {
        continue;
      }
      auto& taken = judged[kEuropeanContexts[c].pattern];
      for (const Item& node : nodes) {
        if (node.kind != Kind::Node || !taken.insert(node.node).second) continue;
        for (std::size_t i = first; i < r; ++i) {
          const AuthorityRule& rule = kEuropeanRules[i];
          if (!rules.tests[i]) continue;
          bool holds = false;
          try {
            holds = ev.truth(ev.eval(*rules.tests[i], Focus{&node, 1, 1}, vars));
          } catch (const EvalError&) {
            vars.clear();
            continue;
          } catch (const OutOfRange&) {
            vars.clear();
            holds = false;  // the assertion fails, the report stays silent
          }
          if (holds != rule.report) continue;
          if (seen.emplace(rule.id, rule.text).second) out.push_back({rule.id, rule.text});
        }
      }
    }
  } catch (const OverBudget&) {
    out.push_back({"", std::string(kEuropeanRulesStopped)});
  }
  if (steps) *steps = d.steps;
  return out;
}

}  // namespace tovanel::ubl
