#pragma once

#include <QString>

#include <array>

namespace gildrake
{

// The text encodings a table can be read and written in: the single-byte Windows pages of the
// game's editions, and UTF-8.
enum class CodePage {
    Windows1252,
    Windows1250,
    Windows1251,
    Windows1253,
    Windows1254,
    Windows1257,
    Utf8
};

inline constexpr std::array<CodePage, 7> AllCodePages = {
    CodePage::Windows1252, CodePage::Windows1250, CodePage::Windows1251, CodePage::Windows1253,
    CodePage::Windows1254, CodePage::Windows1257, CodePage::Utf8};

// "Windows-1252", ..., "UTF-8": the name the player reads.
QString codePageName(CodePage page);

} // namespace gildrake
