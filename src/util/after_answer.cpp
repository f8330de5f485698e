#include "util/after_answer.hpp"

#include <exception>

namespace tovanel::util {
namespace {

thread_local int t_answer_scopes = 0;
thread_local std::vector<std::function<void()>> t_after_answer;

}  // namespace

bool answering() { return t_answer_scopes > 0; }

void after_answer(std::function<void()> work) {
  if (t_answer_scopes > 0) {
    t_after_answer.push_back(std::move(work));
  } else {
    work();
  }
}

AnswerScope::AnswerScope() { ++t_answer_scopes; }

AnswerScope::~AnswerScope() {
  try {
    run();
  } catch (...) {
    // A destructor must not throw; the work's own faults are caught in run().
  }
  --t_answer_scopes;
}

std::vector<std::string> AnswerScope::run() {
  std::vector<std::string> faults;
  if (t_answer_scopes != 1) return faults;
  // Work may leave more work; each piece is taken off before it runs.
  while (!t_after_answer.empty()) {
    auto work = std::move(t_after_answer.front());
    t_after_answer.erase(t_after_answer.begin());
    try {
      work();
    } catch (const std::exception& e) {
      faults.emplace_back(e.what());
    } catch (...) {
      faults.emplace_back("unknown fault");
    }
  }
  return faults;
}

}  // namespace tovanel::util
