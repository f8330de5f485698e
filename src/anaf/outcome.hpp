#pragma once
// The result of a call to the tax authority: its value, or a failure that the caller may
// expect (a ready failure text, a transport failure). Commands turn a failure text into
// AppError::other; nothing here throws for an expected failure.
//
//   Outcome<std::string> index = upload(...);
//   if (!index) return Failure{index.error()};
//   use(*index);

#include <string>
#include <utility>
#include <variant>

namespace tovanel::anaf {

// A failure value of type E, for constructing an Outcome: `return Failure{text};`.
template <class E = std::string>
struct Failure {
  E error;
};
template <class E>
Failure(E) -> Failure<E>;
Failure(const char*)->Failure<std::string>;

template <class T, class E = std::string>
class Outcome {
 public:
  Outcome(T value) : v_(std::in_place_index<0>, std::move(value)) {}
  template <class F>
  Outcome(Failure<F> failure) : v_(std::in_place_index<1>, E(std::move(failure.error))) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() { return std::get<0>(v_); }
  const T& value() const { return std::get<0>(v_); }
  T& operator*() { return value(); }
  const T& operator*() const { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  E& error() { return std::get<1>(v_); }
  const E& error() const { return std::get<1>(v_); }

 private:
  std::variant<T, E> v_;
};

// An outcome without a value.
struct Done {};
template <class E = std::string>
using Status = Outcome<Done, E>;

}  // namespace tovanel::anaf
