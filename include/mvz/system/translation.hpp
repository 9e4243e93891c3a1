// The program's own messages in the language of the candidate's locale: the
// options' texts, the standard-error lines and their advice, the notices. The
// quiz's screens are never translated; they stay as they are in every locale.
//
// A message is written in English and passed through Translated() where it
// is used; `make messages` collects every such text into po/mvz.pot and
// merges it into the catalogues (po/*.po). A text that a catalogue does not
// hold yet is shown in English.
#pragma once

#include <string>

namespace mvz {

// Sets the messages' language from the locale (LC_MESSAGES, and LANGUAGE as
// gettext reads it) and binds the catalogues, once, at the start of main().
// Without it every message stays in English (the in-process tests).
void StartTranslation();

// `english` in the language of the messages, or `english` itself when no
// catalogue holds it. The text returned lives as long as the program.
[[gnu::format_arg(1)]] const char* Translated(const char* english);

// printf formatting into a string; the format is usually a Translated text,
// whose arguments a translation may take in another order ("%2$s ... %1$s").
[[gnu::format(printf, 1, 2)]] std::string Formatted(const char* format, ...);

}  // namespace mvz
