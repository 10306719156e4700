#pragma once

namespace devbench {

// What the team mirror did for one update: once it has failed for most of the files asked of it
// (and for a few at least, so one missing file does not decide), it is not asked again and the
// rest come from the vendor straight away.
class MirrorHealth {
 public:
  void Served() { ++served_; }
  // Counts a file the mirror could not give; true only the moment the mirror is given up.
  bool Failed() {
    ++failed_;
    if (givenUp_ || failed_ < kFewestFailures || failed_ <= served_) return false;
    givenUp_ = true;
    return true;
  }
  bool GivenUp() const { return givenUp_; }
  int FailedFiles() const { return failed_; }

 private:
  static constexpr int kFewestFailures = 4;
  int served_ = 0;
  int failed_ = 0;
  bool givenUp_ = false;
};

}  // namespace devbench
