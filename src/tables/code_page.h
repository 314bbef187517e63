#pragma once

#include <QString>

#include <array>

namespace gildrake
{

// The text encodings a table can be read and written in: the single-byte Windows pages of the
// game's editions, UTF-8, and UTF-16 in either byte order, which a file names with its BOM.
// A UTF-16 table is held as UTF-8 between reading and writing, so that every table cuts and
// compares its bytes the same way.
enum class CodePage {
    Windows1252,
    Windows1250,
    Windows1251,
    Windows1253,
    Windows1254,
    Windows1257,
    Utf8,
    Utf16Le,
    Utf16Be
};

// The pages the player can choose: a UTF-16 file says its own with its BOM.
inline constexpr std::array<CodePage, 7> ChoosableCodePages = {
    CodePage::Windows1252, CodePage::Windows1250, CodePage::Windows1251, CodePage::Windows1253,
    CodePage::Windows1254, CodePage::Windows1257, CodePage::Utf8};

constexpr bool isUtf16(CodePage page)
{
    return page == CodePage::Utf16Le || page == CodePage::Utf16Be;
}

// "Windows-1252", ..., "UTF-8", "UTF-16 LE": the name the player reads.
QString codePageName(CodePage page);

} // namespace gildrake
