#pragma once
// The cleanup catalog compiled into the application: the bytes of resources/catalog.json, embedded at
// build time, so the shipped document and the built-in one are always the same.

#include <string_view>

namespace novra {

std::string_view builtInCleanCatalogDocument();

}  // namespace novra
