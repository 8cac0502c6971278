#pragma once
// One category of a Clean scan as its review shows it: the catalog rule and the candidates found for it.
// The review lists these; the widget data sums them.

#include <utility>
#include <vector>

#include "app/core/catalog/clean_rule.h"
#include "app/core/model/candidate.h"

namespace novra {

using CleanCategoryGroup = std::pair<CleanRule, std::vector<Candidate>>;

}  // namespace novra
