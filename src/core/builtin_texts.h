#pragma once

#include <span>

// The built-in English texts: what the text table holds before a language
// file is applied. Order matters only where a key appears twice (the later
// text stays).
struct TBuiltinText
{
    const char16_t* key;
    const char16_t* text;
};

std::span<const TBuiltinText> BuiltinEnglishTexts();
