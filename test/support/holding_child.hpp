// Another process holding something the tests need held from outside the
// program (a lock, a lease): `take` runs in a child of the test, which then
// keeps what it took until it is let go, with the object at the latest.
#pragma once

#include <sys/types.h>

#include <functional>

namespace mvz::testing {

class HoldingChild {
 public:
  // `take` runs in the child (become another user there, open, lock...) and
  // says whether it holds what it took; Held() says so once the child does.
  explicit HoldingChild(const std::function<bool()>& take);
  ~HoldingChild() { Release(); }
  HoldingChild(const HoldingChild&) = delete;
  HoldingChild& operator=(const HoldingChild&) = delete;

  [[nodiscard]] bool Held() const { return held_; }
  // Lets go: the child ends, and is waited for.
  void Release();

 private:
  pid_t pid_ = -1;
  int release_ = -1;  // the child holds on until this end is closed
  bool held_ = false;
};

}  // namespace mvz::testing
