// The catalogues of the program's messages, read through gettext.
#include "mvz/system/translation.hpp"

#include <libintl.h>
#include <unistd.h>

#include <array>
#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#if !defined(MVZ_LOCALEDIR) || !defined(MVZ_LOCALEDIR_FROM_PROGRAM)
#error "MVZ_LOCALEDIR and MVZ_LOCALEDIR_FROM_PROGRAM must be defined by the build"
#endif

namespace mvz {
namespace {

constexpr const char* Domain = "mvz";

// Where the build puts the catalogues: the folder locale/ beside the
// program it builds (CMakeLists.txt, cmake/translations.cmake).
constexpr const char* BuiltBeside = "locale";

// The catalogues are installed with the program, at the same place relative
// to it whatever the prefix was at install time (a staging folder, another
// prefix). A program that was built but not installed finds the catalogues
// its build made beside it, so that `make run` and build/mvz speak the
// candidate's language as the installed program does. The configured folder
// is the way back when neither is there.
std::string CatalogueFolder() {
  std::array<char, 4096> path{};
  const ssize_t length = readlink("/proc/self/exe", path.data(), path.size() - 1);
  if (length > 0) {
    std::string programFolder(path.data(), static_cast<std::size_t>(length));
    programFolder.erase(programFolder.rfind('/') + 1);
    for (const char* relative : {MVZ_LOCALEDIR_FROM_PROGRAM, BuiltBeside}) {
      std::string folder = programFolder + relative;
      if (access(folder.c_str(), X_OK) == 0) return folder;
    }
  }
  return MVZ_LOCALEDIR;
}

}  // namespace

void StartTranslation() {
  // Only the categories the program uses: the character set of what is typed
  // and shown, and the language of the messages (the libc's own strerror()
  // texts included). Numbers keep their C form.
  std::setlocale(LC_CTYPE, "");
  std::setlocale(LC_MESSAGES, "");
  // A build's tests point at the catalogues of the build folder. Not taken
  // in a program that runs with more rights than its user's (setgid games):
  // a catalogue of someone else's choosing would give the formats.
  const char* chosen = secure_getenv("MVZ_LOCALEDIR");
  const std::string folder = chosen != nullptr && *chosen != '\0' ? chosen : CatalogueFolder();
  bindtextdomain(Domain, folder.c_str());
}

const char* Translated(const char* english) { return dgettext(Domain, english); }

std::string Formatted(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  va_list again;
  va_copy(again, arguments);
  const int length = std::vsnprintf(nullptr, 0, format, arguments);
  va_end(arguments);
  std::string text(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
  if (length > 0) std::vsnprintf(text.data(), text.size() + 1, format, again);
  va_end(again);
  return text;
}

}  // namespace mvz
