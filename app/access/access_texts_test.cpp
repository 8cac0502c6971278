// Every text the access layer shows is a key of its shipped English string table, so no lookup falls
// through untranslated because of a spelling difference between the code and the tables.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>

#include "app/access/permissions/permission_catalogue.h"
#include "app/access/roots/capability.h"
#include "app/access/roots/granted_root_store.h"
#include "app/access/sandbox/sandbox_applications_access.h"
#include "app/access/sandbox/sandbox_home_access.h"
#include "app/core/language/localized.h"
#include "tests/support/temp_dir.h"

namespace novra {
namespace {

TEST(AccessTextsTest, EveryTextIsInTheEnglishTable) {
    const char* source = std::getenv("NOVRA_SOURCE_DIR");
    ASSERT_TRUE(source && *source);
    std::ifstream stream(std::string(source) + "/resources/en.lproj/Access.json");
    const nlohmann::json table = nlohmann::json::parse(stream, nullptr, /*allow_exceptions=*/false);
    ASSERT_TRUE(table.is_object());

    // Looked up with no table at all, every text is its English key.
    test::TempDir empty;
    setMainResourceDirectoryForTesting(empty.path());
    std::vector<std::string> texts = {std::string(SandboxHomeAccess::kPanelMessage),
                                      std::string(SandboxApplicationsAccess::kPanelMessage)};
    for (GrantedRoot root : kAllGrantedRoots) {
        texts.emplace_back(GrantedRootStore::panelMessage(root));
        texts.push_back(Capability::root(root).title());
        texts.push_back(Capability::root(root).explanation());
    }
    for (const Capability& capability :
         {Capability::container(), Capability::home(), Capability::fullDisk()}) {
        texts.push_back(capability.title());
        texts.push_back(capability.explanation());
    }
    for (PermissionStatus status : {PermissionStatus::granted, PermissionStatus::denied,
                                    PermissionStatus::indeterminate, PermissionStatus::notApplicable}) {
        texts.push_back(localizedTitle(status));
    }
    for (const PermissionItem& item : PermissionItem::all()) {
        for (const std::string* text :
             {&item.title, &item.justification, &item.unlockedFeature, &item.degradation}) {
            texts.push_back(*text);
        }
    }
    setMainResourceDirectoryForTesting(std::nullopt);

    // Where the source text names the other system, the English table words it for this one.
    const std::map<std::string, std::string> reworded = {
        {"Caches and leftovers live inside your Home folder. Some protected locations may still need "
         "additional macOS permissions.",
         "Caches and leftovers live inside your Home folder. Some protected locations may still need "
         "additional system permissions."},
        {"Allows inventorying and scanning protected locations and app data that macOS shields by default.",
         "Allows inventorying and scanning protected locations and app data that the system shields by "
         "default."}};
    for (const std::string& text : texts) {
        const auto entry = table.find(text);
        ASSERT_NE(entry, table.end()) << text;
        const auto shown = reworded.find(text);
        EXPECT_EQ(*entry, shown == reworded.end() ? text : shown->second);
    }
}

}  // namespace
}  // namespace novra
