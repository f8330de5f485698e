#pragma once
// Work a call leaves for after its answer: the caller is answered first, and the work runs
// on the same thread once the answer has gone. Outside an answered call it runs at once.

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tovanel::util {

// Runs `work` after the answer of the call this thread is answering, else now.
void after_answer(std::function<void()> work);

// Frees `held` after the answer, else now: a call's large working memory (thousands of
// records and their strings) took longer to free than the answer to write.
template <class T>
void let_go_after_answer(T held) {
  after_answer([kept = std::make_shared<T>(std::move(held))] {});
}

// Whether this thread is answering a call, so that work given to after_answer waits.
bool answering();

// Marks this thread as answering a call while it lives. run() does the work left so far,
// once the answer is sent; what is left undone when it ends runs then.
class AnswerScope {
 public:
  AnswerScope();
  AnswerScope(const AnswerScope&) = delete;
  AnswerScope& operator=(const AnswerScope&) = delete;
  ~AnswerScope();
  // The faults of the work that failed, in its order; a nested scope leaves the work to
  // the outer one.
  std::vector<std::string> run();
};

}  // namespace tovanel::util
