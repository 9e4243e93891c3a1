/*
 * Builds one locale with localedef into a fresh test folder and hands out the settings that lead a
 * program to it; the folder goes with the object, which must therefore outlive those programs.
 */
#include "compiled_locale.hpp"

#include <sys/wait.h>

#include <bit>
#include <cstdlib>
#include <stdexcept>

#include "test_folders.hpp"

namespace mvz::testing {

CompiledLocale::CompiledLocale(const std::string& name) : name_(name), folder_(MakeTestFolder("locale")) {
  const auto dot = name.find('.');
  if (dot == std::string::npos) throw std::runtime_error("a locale name with its character map: " + name);
  const char* byteOrder = std::endian::native == std::endian::big ? "--big-endian" : "--little-endian";
  // For pt_BR.UTF-8 the dot is at 5: -i gets pt_BR, -f gets UTF-8, and the output keeps the full
  // name.
  const std::string command = "localedef " + std::string(byteOrder) + " -i " + name.substr(0, dot) + " -f " +
                              name.substr(dot + 1) + " '" + (folder_ / name).string() + "' >/dev/null 2>&1";
  const int status = std::system(command.c_str());
  // localedef warns (status 1) about gaps in a character map yet writes the locale.
  if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) > 1 || !std::filesystem::exists(folder_ / name)) {
    // A constructor that throws runs no destructor, so the folder is removed here.
    RemoveTestFolder(folder_);
    throw std::runtime_error("localedef could not make " + name + " (Debian's locales package is needed)");
  }
}

CompiledLocale::~CompiledLocale() { RemoveTestFolder(folder_); }

std::vector<std::string> CompiledLocale::Environment() const {
  return {"LOCPATH=" + folder_.string(), "LC_ALL=" + name_, "LANG=" + name_, "LANGUAGE="};
}

}  // namespace mvz::testing
