#pragma once

#include <filesystem>
#include <string_view>

#include <QString>

namespace corvane {

// How names and paths read on screen. Names are raw bytes; bytes that are not
// valid UTF-8 read as U+FFFD. None of these texts may be turned back into a
// path: they are for people. Pure functions; callable from any thread.
//
// A name can hold characters that draw nothing or rearrange what follows them
// (a right-to-left override makes "invoice\u202Efdp.exe" read "invoiceexe.pdf").
// Shown names make every such character visible, so what is read is what is
// on disk:
//   - control characters show as their control pictures: a line feed as
//     U+240A "␊", a carriage return as U+240D "␍", a tab as U+2409 "␉",
//     DEL as U+2421 "␡" (any C0 control c as U+2400 + c);
//   - C1 controls, format characters (bidi controls, zero-width characters,
//     the byte order mark, the soft hyphen), line and paragraph separators
//     and blank fillers show as "<U+XXXX>"; a zero-width joiner or non-joiner
//     stays as it is between two characters of a script that needs it to
//     shape (Arabic, the Indic scripts, emoji sequences, ...);
//   - spaces at the start or end of a name show as U+2423 "␣" (other blank
//     characters there as "<U+XXXX>"), so a name of spaces is not a blank;
//   - a name holding right-to-left characters is wrapped in a left-to-right
//     isolate (U+2066 ... U+2069): it cannot reorder the text around it, and
//     its extension stays at its end in the left-to-right interface.

// The text for showing a name: in lists, titles, tabs, dialogs and messages.
QString displayName(std::string_view bytes);
// The same for a whole path: each component as a name, one isolate around all.
QString displayPath(const std::filesystem::path& path);
// The same for a name already decoded, such as a label stored as text.
QString displayText(const QString& text);

// The text for a field that edits a name or path: the same visible forms of
// control and format characters, but no marks for edge spaces and no isolate,
// so the field holds only characters the user can see and type. What is typed
// there is taken literally; callers keep the original bytes when the text
// comes back unchanged.
QString editableName(std::string_view bytes);
QString editablePath(const std::filesystem::path& path);

// The name decoded and nothing else: for matching, type look-ups by
// extension and sort keys. Never show it.
QString plainName(std::string_view bytes);

}  // namespace corvane
