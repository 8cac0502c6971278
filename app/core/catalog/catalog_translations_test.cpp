// Every text a catalog shows must be in every shipped string table, or that language shows English.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "app/core/ai_catalog/ai_data_catalog.h"
#include "app/core/catalog/clean_catalog.h"
#include "app/core/language/app_language.h"
#include "app/core/language/language_bundle.h"

namespace novra {
namespace {

// NOVRA_SOURCE_DIR must be set before the test runs: both catalogs and the string tables are read
// from the source tree it names.
std::string sourceResources() { return std::string(std::getenv("NOVRA_SOURCE_DIR")) + "/resources"; }

// A file that cannot be opened reads as empty text, with no error raised here.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::vector<std::string> catalogTexts() {
    std::vector<std::string> texts;
    const std::string resources = sourceResources();
    for (const CleanRule& rule : CleanCatalog::decode(readFile(resources + "/catalog.json")).rules) {
        texts.push_back(rule.title);
        texts.push_back(rule.reason);
    }
    for (const AIToolSpec& tool : AIDataCatalog::decode(readFile(resources + "/ai_catalog.json")).tools) {
        for (const AIDataItemSpec& item : tool.items) texts.push_back(item.title);
    }
    return texts;
}

TEST(CatalogTranslationsTest, EveryLanguageTranslatesEveryCatalogText) {
    const std::vector<std::string> texts = catalogTexts();
    // Keeps the test from passing for want of texts: with an empty list the loops below would find
    // nothing missing.
    ASSERT_GT(texts.size(), 200u);
    for (AppLanguage language : kAllAppLanguages) {
        if (language == AppLanguage::en) continue;  // the key is the English text
        const auto bundle = bundleForLanguage(language, sourceResources());
        // A language without a bundle ends the whole test, since the lookups below go through it.
        ASSERT_NE(bundle, nullptr) << rawValue(language);
        int missing = 0;
        for (const std::string& text : texts) {
            if (!bundle->text(text)) {
                // Prints the first three missing texts of a language and goes on counting: with 40
                // missing, three are named and the check after the loop reports 40.
                if (++missing <= 3) ADD_FAILURE() << rawValue(language) << " lacks: " << text;
            }
        }
        EXPECT_EQ(missing, 0) << rawValue(language);
    }
}

}  // namespace
}  // namespace novra
