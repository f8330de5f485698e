#pragma once
// The pool's name alone, for the headers above the data layer that only pass a pool along.

namespace tovanel::db {
class Pool;
}  // namespace tovanel::db
