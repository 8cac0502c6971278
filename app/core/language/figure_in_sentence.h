#pragma once
// Sizes and counts put into a sentence. A figure such as "606 KB" mixes digits with a unit in Latin
// letters; inside a right-to-left sentence the bidirectional algorithm would draw it "KB 606". Each
// figure is therefore wrapped in FIRST STRONG ISOLATE (U+2068) … POP DIRECTIONAL ISOLATE (U+2069): it
// keeps its own direction and reads as one unit in a sentence of either direction. The marks take no
// room when drawn.

#include <cstdint>
#include <string>
#include <string_view>

#include "app/core/language/app_language.h"

namespace novra {

inline constexpr std::string_view kFirstStrongIsolate = "\u2068";
inline constexpr std::string_view kPopDirectionalIsolate = "\u2069";

// `figure` between the isolation marks; an empty figure stays empty.
std::string isolatedFigure(std::string_view figure);

// `formatByteCount(bytes)` isolated: a size to put into a sentence.
std::string byteCountInSentence(std::int64_t bytes);

// What separates the figures of one phrase ("3 items, 2 MB"): ", ", or the Arabic comma "، " in Arabic.
std::string figureSeparator(AppLanguage language);

// A name or path that came from outside (a file's or a folder's name) as a line shows it. Its own
// direction controls (embeddings, overrides, isolates and their ends, U+202A…U+202E, U+2066…U+2069) are
// shown as U+FFFD instead of acting: a name is drawn in the order its characters are stored, so
// "\u202Egpj.EXE.zip" never passes for a picture. `isolatedName` also puts it between the isolation
// marks so it turns no text around it; `isolatedPath` between LEFT-TO-RIGHT ISOLATE (U+2066) and the
// pop mark, since a path reads left to right in every language.
std::string withInertDirectionControls(std::string_view name);
std::string isolatedName(std::string_view name);
std::string isolatedPath(std::string_view path);

// `text` without the isolation marks, for comparing a shown text with plain words.
std::string withoutIsolationMarks(std::string_view text);

}  // namespace novra
