#pragma once
// Text inside the program is UTF-8. The text files the program reads and writes, and the
// key codes it queues, use the Windows ANSI code page 1252; these routines convert at
// those borders.
#include <string>
#include <string_view>

// UTF-8 to Windows-1252 bytes; a character the code page lacks becomes '?'.
std::string ToAnsi(std::string_view utf8);

// Windows-1252 bytes to UTF-8; the five bytes the code page leaves undefined map to the
// control characters of the same number, as Windows does.
std::string FromAnsi(std::string_view ansi);

// Number of characters (not bytes) of a UTF-8 text.
int CharCount(std::string_view utf8);

// The text with blanks put in front until it is n characters long; never shortened.
std::string PadLeft(std::string_view utf8, int n);

// The first n characters of a UTF-8 text (the whole text when it is shorter).
std::string LeftChars(std::string_view utf8, int n);
