// A locale compiled for a test with localedef into a folder of its own, found
// by the C library through LOCPATH: no locale need be installed, and the
// files are written in the byte order of the machine the tests are built for
// (the host's localedef may serve another architecture, under emulation).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace mvz::testing {

class CompiledLocale {
 public:
  // `name` as the environment gives it, such as "pt_BR.UTF-8": the source
  // (pt_BR) and the character map (UTF-8) are read from it. Throws
  // std::runtime_error when localedef (Debian's locales package) cannot make it.
  explicit CompiledLocale(const std::string& name);
  ~CompiledLocale();
  CompiledLocale(const CompiledLocale&) = delete;
  CompiledLocale& operator=(const CompiledLocale&) = delete;

  // The settings that put a program in this locale, whatever the test run's
  // own environment holds (LC_ALL before LANG, LANGUAGE before both).
  [[nodiscard]] std::vector<std::string> Environment() const;

 private:
  std::string name_;
  std::filesystem::path folder_;
};

}  // namespace mvz::testing
