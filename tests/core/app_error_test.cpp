#include "error/app_error.hpp"

#include <gtest/gtest.h>

namespace tovanel {
namespace {

TEST(AppError, NotFoundIsCompleteInItself) {
  EXPECT_EQ(AppError::not_found().display_text(), "Înregistrare inexistentă");
}

}  // namespace
}  // namespace tovanel
