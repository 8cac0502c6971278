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
    // The table is read from the source tree, so the test needs NOVRA_SOURCE_DIR. An unset or
    // empty variable ends it here, before a null pointer would go into the std::string below.
    const char* source = std::getenv("NOVRA_SOURCE_DIR");
    ASSERT_TRUE(source && *source);
    std::ifstream stream(std::string(source) + "/resources/en.lproj/Access.json");
    // With exceptions off, a file that cannot be opened or parsed gives a discarded value instead
    // of a throw. That value is not an object, so the next check covers a missing file, broken
    // JSON and a top level of another kind.
    const nlohmann::json table = nlohmann::json::parse(stream, nullptr, /*allow_exceptions=*/false);
    ASSERT_TRUE(table.is_object());

    // Looked up with no table at all, every text is its English key.
    test::TempDir empty;
    // The setting outlives this call: it has to stay until the last text is collected, and is
    // cleared afterwards for whatever runs later in the process.
    setMainResourceDirectoryForTesting(empty.path());
    std::vector<std::string> texts = {std::string(SandboxHomeAccess::kPanelMessage),
                                      std::string(SandboxApplicationsAccess::kPanelMessage)};
    // A root added to kAllGrantedRoots is checked without a change here. The other capabilities
    // and the statuses further down are named one by one, so a new one has to be added by hand.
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
        // Pointers to the four fields let one loop take them all; the texts themselves are copied
        // into the list.
        for (const std::string* text :
             {&item.title, &item.justification, &item.unlockedFeature, &item.degradation}) {
            texts.push_back(*text);
        }
    }
    setMainResourceDirectoryForTesting(std::nullopt);

    // Where the source text names the other system or its permissions, the English table words it for this
    // one.
    const std::map<std::string, std::string> reworded = {
        {"Caches and leftovers live inside your Home folder. Some protected locations may still "
         "need additional macOS permissions.",
         "Caches and leftovers live inside your Home folder. Outside it, Novra reads only what your "
         "account may read."},
        {"Allows inventorying and scanning protected locations and app data that macOS shields by "
         "default.",
         "Novra reads the folders outside your home that your account may read; folders only an "
         "administrator may read stay out of the scan."},
        {"Full Disk Access", "System Folders"},
        {"Needed to list installed apps, uninstall them, and find outdated browser versions.",
         "Needed to list installed apps, uninstall them, and tell which ones a package manager looks "
         "after."},
        {"Lets Novra read system folders that the sandbox hides. Optional — everything else keeps "
         "working without it.",
         "Outside your home, Novra reads the system folders your account may read, such as "
         "/var/cache and /opt. There is nothing to grant; folders only an administrator may read "
         "stay out of the scan."}};
    for (const std::string& text : texts) {
        const auto entry = table.find(text);
        // A missing key ends the test, because the entry is read next. A wrong wording is only
        // noted, so one run can list several.
        ASSERT_NE(entry, table.end()) << text;
        const auto shown = reworded.find(text);
        // A text without an entry in `reworded` has to map to itself. "Full Disk Access" has one,
        // so the table must show "System Folders" for it.
        EXPECT_EQ(*entry, shown == reworded.end() ? text : shown->second);
    }
}

}  // namespace
}  // namespace novra
