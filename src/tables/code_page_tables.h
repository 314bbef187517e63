/*
 * Declares one 128-entry UTF-16 table for each single-byte page of CodePage; extern keeps one copy
 * however many files include it.
 */
#pragma once

#include <array>

namespace gildrake::codec
{

extern const std::array<char16_t, 128> Windows1252High;
extern const std::array<char16_t, 128> Windows1250High;
extern const std::array<char16_t, 128> Windows1251High;
extern const std::array<char16_t, 128> Windows1253High;
extern const std::array<char16_t, 128> Windows1254High;
extern const std::array<char16_t, 128> Windows1257High;

} // namespace gildrake::codec
