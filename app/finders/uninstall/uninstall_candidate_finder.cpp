/*
 * Gathers what an uninstall of one application would cover and returns it as a list sorted by
 * path. candidates() builds a Search, which tells whether an identifier is also in use elsewhere,
 * and a Collection, which works in four steps: the bundle, the user's leftovers, the group
 * containers and the system items. The identifiers have to be read before those steps, because
 * reading them also fills the set that the sharing tests compare against. The last three steps
 * drop duplicates first, then hand what exists to add(), which measures it and appends it with its
 * reason and, where one applies, a protection text.
 */
#include "app/finders/uninstall/uninstall_candidate_finder.h"

#include <algorithm>
#include <memory>
#include <system_error>
#include <unordered_map>

#include "app/core/apps/application_index.h"
#include "app/core/apps/bundle_identifier.h"
#include "app/core/language/localized.h"
#include "app/core/model/sort_candidates_by_path.h"
#include "app/core/safety/path_policy.h"
#include "app/core/text/lowercase.h"
#include "platform/fs/entry_info.h"
#include "platform/fs/path_rules.h"

namespace novra {
namespace {

// The first six texts say why an item is listed; the last three fill protectionReason, which stays
// empty for an item that may be selected. They pass through localized() where they are used, so
// code in this file picks between the constants and does not compare translated text.
constexpr std::string_view kBundleReason = "Selected app bundle";
constexpr std::string_view kExactReason = "Leftover identified by exact bundle identifier";
constexpr std::string_view kEmbeddedReason = "Leftover from an extension or helper bundled in the app";
constexpr std::string_view kGroupReason = "App Group declared by the app itself (code signature)";
constexpr std::string_view kReceiptReason = "Package (.pkg) installation receipt for this app";
constexpr std::string_view kSystemReason = "System file linked to the app";
constexpr std::string_view kSiblingText = "Data shared with another installed app (sibling guard)";
constexpr std::string_view kGroupSiblingText = "App Group shared with another installed app (sibling guard)";
constexpr std::string_view kSystemOnlyText = "Only macOS can remove this — it lives outside your home folder";

// An entry that cannot be examined counts as absent: the error is dropped and the item is left out
// of the list, so one unreadable path does not end the search.
bool exists(const std::string& path) {
    std::error_code error;
    return fs::entryInfo(path, error).has_value();
}

struct UserLeftover {
    std::string path;
    std::string derivedFrom;             // the identifier it was found under
    std::optional<std::string> entryID;  // the name that matched a name test
};

// Entries in the order they were first inserted, looked up by key: the final sort is stable, so an
// order that does not depend on hashing keeps the result the same from run to run.
template <typename Value>
class OrderedMap {
public:
    // The pointer leads into the vector, so it is good only until the next insert, which may move
    // the values. Null means the key is unknown.
    Value* find(const std::string& key) {
        auto found = index_.find(key);
        return found == index_.end() ? nullptr : &values_[found->second];
    }
    // Call it only for a key that find() does not know. With a known key the index would keep its
    // old position while the value was still appended, and values() would then show the item
    // twice.
    void insert(const std::string& key, Value value) {
        // The size before the append is the position the new value is about to get: 0 for the
        // first entry, 1 for the second.
        index_.emplace(key, values_.size());
        values_.push_back(std::move(value));
    }
    const std::vector<Value>& values() const { return values_; }

private:
    std::unordered_map<std::string, std::size_t> index_;
    std::vector<Value> values_;
};

// One call's view of the selected application and its caches.
class Search {
public:
    // The inventory and the locator are held by reference and must outlive the search. The path is
    // standardised once here, so later comparisons only need to standardise the other side.
    Search(const InstalledApplication& application, const std::vector<InstalledApplication>& installed,
           const UninstallCandidateFinder::ApplicationLocator& locate)
        : installed_(installed),
          locate_(locate),
          path_(fs::standardizePath(application.url)),
          prefix_(path_ + "/") {}

    const std::string& applicationPath() const { return path_; }

    // Whether another installed copy, or a bundle registered outside this one, carries `identifier`.
    bool sharedWithAnotherApp(const std::string& identifier) {
        // The same identifier is asked about for many leftovers and system items, and an answer
        // costs a pass over the inventory and a locator call, so it is kept for the length of one
        // call.
        if (auto cached = siblingCache_.find(identifier); cached != siblingCache_.end()) {
            return cached->second;
        }
        bool otherCopy = false;
        for (const InstalledApplication& other : installed_) {
            // The inventory may list the selected application itself, so an equal identifier
            // counts only at a different path. Without the path test an application would be found
            // to share its data with itself.
            if (other.bundleID == identifier && fs::standardizePath(other.url) != path_) {
                otherCopy = true;
                break;
            }
        }
        bool registeredElsewhere = false;
        for (const std::string& url : locate_(identifier)) {
            const std::string registered = fs::standardizePath(url);
            // The prefix ends in a slash, so for /apps/Example.app a helper at
            // /apps/Example.app/Contents/Helper.app is inside, while /apps/Example.app2 is not and
            // makes the identifier shared.
            if (registered != path_ && !registered.starts_with(prefix_)) {
                registeredElsewhere = true;
                break;
            }
        }
        const bool shared = otherCopy || registeredElsewhere;
        siblingCache_.emplace(identifier, shared);
        return shared;
    }

private:
    const std::vector<InstalledApplication>& installed_;
    const UninstallCandidateFinder::ApplicationLocator& locate_;
    std::string path_;
    std::string prefix_;
    std::unordered_map<std::string, bool> siblingCache_;
};

// The groups of a signing identity that are safe to turn into paths.
std::vector<std::string> safeGroups(const std::optional<CodeSigningIdentity>& identity) {
    std::vector<std::string> groups;
    if (identity) {
        for (const std::string& group : identity->applicationGroups) {
            if (isSafeDottedIdentifier(group)) {
                groups.push_back(group);
            }
        }
    }
    return groups;
}

using Finder = UninstallCandidateFinder;

// One call's collection: what it was asked about, the candidates made so far, and how each is made.
class Collection {
public:
    // The application must have a bundle identifier, because the optional is dereferenced here;
    // candidates() returns early when there is none. The references must stay valid for the whole
    // collection. bundleShared_ is set from bundleID_, so that member has to remain declared
    // before it.
    Collection(const InstalledApplication& application, const std::vector<InstalledApplication>& installed,
               const std::string& home, Search& search, const Finder::Clock& clock,
               const ScanControl& control)
        : application_(application),
          installed_(installed),
          home_(home),
          library_(fs::appendingPathComponent(home, "Library")),
          bundleID_(*application.bundleID),
          search_(search),
          clock_(clock),
          control_(control),
          siblingText_(localized(kSiblingText)),
          bundleShared_(search.sharedWithAnotherApp(bundleID_)) {}

    // The application's own identifier when valid, then those of its embedded bundles.
    std::vector<std::string> identifiers() {
        std::vector<std::string> identifiers;
        // The application's own identifier goes first, and later steps let the first identifier
        // claim a path. An item that both it and an extension would name is therefore credited to
        // the application. When it is invalid, the embedded identifiers are still searched.
        if (isValidBundleIdentifier(bundleID_)) identifiers.push_back(bundleID_);
        for (const std::string& embedded :
             Finder::embeddedBundleIDs(application_.url, bundleID_, control_.stopToken())) {
            identifiers.push_back(embedded);
        }
        // isShared() reads this set to tell the application's own names from those of others, so
        // this method has to run before addUserLeftovers().
        ownIdentifiers_ = std::set<std::string>(identifiers.begin(), identifiers.end());
        return identifiers;
    }

    void addBundle() {
        // The bundle is added without a protection text even when a second copy is installed: the
        // copy shares the data, not this bundle.
        if (exists(search_.applicationPath())) add(application_.url, kBundleReason, false, std::nullopt);
    }

    // The user's leftovers: a fixed place goes to the first identifier naming it; an entry found by a
    // name test replaces a fixed-place entry for the same path, never another name-test entry.
    void addUserLeftovers(const std::vector<std::string>& identifiers) {
        const bool caseSensitive = Finder::isCaseSensitiveVolume(home_);
        // Paths are compared in standard form, and in lower case where the home's volume ignores
        // case. There, Caches/com.Example.app and Caches/com.example.app are one folder and must
        // give one candidate, or its size would be counted twice.
        auto keyOf = [&](const std::string& path) {
            std::string standardized = fs::standardizePath(path);
            return caseSensitive ? standardized : unicodeLowercased(standardized);
        };
        const std::string& applicationPath = search_.applicationPath();
        const std::string applicationKey =
            caseSensitive ? applicationPath : unicodeLowercased(applicationPath);

        OrderedMap<UserLeftover> leftovers;
        auto addNamed = [&](const Finder::NamedItem& item, const std::string& identifier) {
            const std::string key = keyOf(item.path);
            // A leftover that resolves to the application's own path is skipped, since addBundle()
            // has already handled it.
            if (key == applicationKey) return;
            UserLeftover leftover{item.path, identifier, item.name};
            if (UserLeftover* existing = leftovers.find(key)) {
                // The name-test entry wins because it carries entryID, which lets isShared() check
                // the name found on disk as well as the identifier that led to it. For the entry
                // com.example.app.share found under com.example.app, both are checked.
                if (!existing->entryID) *existing = std::move(leftover);
                return;
            }
            leftovers.insert(key, std::move(leftover));
        };
        for (const std::string& identifier : identifiers) {
            std::vector<std::string> fixedPlaces = Finder::exactLibraryLeftovers(identifier, library_);
            for (std::string& path : Finder::exactHomeDataLeftovers(identifier, home_)) {
                fixedPlaces.push_back(std::move(path));
            }
            for (const std::string& path : fixedPlaces) {
                const std::string key = keyOf(path);
                if (key != applicationKey && !leftovers.find(key)) {
                    leftovers.insert(key, UserLeftover{path, identifier, std::nullopt});
                }
            }
            for (const Finder::NamedItem& item : Finder::prefixedContainerEntries(identifier, library_))
                addNamed(item, identifier);
            for (const Finder::NamedItem& item : Finder::userLaunchAgentLeftovers(identifier, library_))
                addNamed(item, identifier);
        }

        for (const UserLeftover& leftover : leftovers.values()) {
            // The fixed places are built from the identifier alone and many may not exist, so the
            // disk is asked only now, once for each distinct path.
            if (!exists(leftover.path)) continue;
            add(leftover.path, leftover.derivedFrom == bundleID_ ? kExactReason : kEmbeddedReason, false,
                isShared(leftover) ? std::optional(siblingText_) : std::nullopt);
        }
    }

    // Application-group containers the signature declares; a group another application declares too is
    // shared.
    void addGroupContainers(const Finder::SigningLookup& signing) {
        const std::vector<std::string> groups = safeGroups(signing(application_.url));
        // Leaving here spares reading the signature of the other installed applications when there
        // is no group to compare.
        if (groups.empty()) return;
        const std::string groupSiblingText = localized(kGroupSiblingText);
        std::set<std::string> otherGroups;
        for (const InstalledApplication& other : installed_) {
            // The selected application's own inventory entry is passed over; otherwise every group
            // it declares would look shared.
            if (fs::standardizePath(other.url) == search_.applicationPath()) continue;
            if (std::optional<CodeSigningIdentity> identity = signing(other.url))
                otherGroups.insert(identity->applicationGroups.begin(), identity->applicationGroups.end());
        }
        const std::string standardHome = fs::standardizePath(home_);
        // The set removes groups declared twice and fixes their order. A stop request ends this
        // loop only: the system items are still listed afterwards.
        for (const std::string& group : std::set<std::string>(groups.begin(), groups.end())) {
            if (control_.stopRequested()) break;
            const std::string container =
                fs::appendingPathComponent(fs::appendingPathComponent(library_, "Group Containers"), group);
            // A declared group often has no folder, and a media library's folder is left out
            // altogether rather than listed with a protection text.
            if (!exists(container) || isMediaLibraryPath(fs::standardizePath(container), standardHome))
                continue;
            // When the bundle identifier itself is in use elsewhere, the groups count as shared
            // even if no other signature names them, because the other copy would use the same
            // containers.
            const bool shared = bundleShared_ || otherGroups.contains(group);
            add(container, kGroupReason, false, shared ? std::optional(groupSiblingText) : std::nullopt);
        }
    }

    // System items: the first identifier naming a path keeps it. None can be removed without administrator
    // rights, so each is listed with a reason that keeps it out of the selection.
    void addSystemItems(const std::vector<std::string>& identifiers, const std::string& root) {
        OrderedMap<std::pair<std::string, std::string>> items;
        for (const std::string& identifier : identifiers) {
            // The application's name is passed with each identifier, so an item matched by name
            // turns up once per identifier. The lookup below keeps it under the first, which is
            // the application's own when valid.
            for (const std::string& path : Finder::systemLeftovers(identifier, application_.name, root)) {
                const std::string key = fs::standardizePath(path);
                if (!items.find(key)) items.insert(key, {path, identifier});
            }
        }
        const std::string systemOnlyText = localized(kSystemOnlyText);
        for (const auto& [path, identifier] : items.values()) {
            if (!exists(path)) continue;
            const bool shared = bundleShared_ || search_.sharedWithAnotherApp(identifier);
            // Receipts are recognised by their parent folder. Testing only the end of that path
            // works under any root: <root>/private/var/db/receipts/com.example.app.pkg.bom has a
            // parent ending in /var/db/receipts.
            const bool isReceipt =
                fs::standardizePath(fs::deletingLastPathComponent(path)).ends_with("/var/db/receipts");
            // Sharing takes precedence over the system-only text, so the reader learns of the
            // other application first; either way the item has a protection text.
            add(path, isReceipt ? kReceiptReason : kSystemReason, true,
                shared ? siblingText_ : systemOnlyText);
        }
    }

    // Empties the collection, so it is called once, after the last step.
    std::vector<Candidate> take() { return std::move(result_); }

private:
    // Tests run from cheap to costly: the stored answer for the bundle, then cached lookups, then
    // the comparison that needs the identifiers inside every other installed bundle. Viewer.app's
    // container com.example.app.viewer, found under com.example.app, is caught by its entry name,
    // since an installed application elsewhere carries exactly that identifier.
    bool isShared(const UserLeftover& leftover) {
        if (bundleShared_) return true;
        if (leftover.derivedFrom != bundleID_ && search_.sharedWithAnotherApp(leftover.derivedFrom))
            return true;
        if (leftover.entryID && *leftover.entryID != leftover.derivedFrom &&
            isValidBundleIdentifier(*leftover.entryID) && search_.sharedWithAnotherApp(*leftover.entryID))
            return true;
        // A name another installed application, or a bundle inside one, answers to more closely.
        return belongsToAnotherApplication(leftover.derivedFrom, ownIdentifiers_, otherApplications()) ||
               (leftover.entryID &&
                belongsToAnotherApplication(*leftover.entryID, ownIdentifiers_, otherApplications()));
    }

    // The identifiers of the other installed applications and of the bundles they carry, read once.
    const std::set<std::string>& otherApplications() {
        // The optional tells "not read yet" from "read and empty", so an inventory without other
        // applications is not walked again for each leftover.
        if (!otherApplications_) {
            otherApplications_.emplace();
            for (const InstalledApplication& other : installed_) {
                if (fs::standardizePath(other.url) == search_.applicationPath()) continue;
                if (other.bundleID && isValidBundleIdentifier(*other.bundleID))
                    otherApplications_->insert(*other.bundleID);
                otherApplications_->merge(identifiersWithinBundle(other.url));
            }
        }
        return *otherApplications_;
    }

    void add(std::string path, std::string_view reason, bool requiresAdmin,
             std::optional<std::string> protection) {
        // Identity and size are both taken from the path before it is moved into the candidate
        // below; moving it earlier would leave them nothing to look up.
        std::optional<fs::EntryIdentity> identity = fs::entryIdentity(path);
        std::optional<std::int64_t> size = Finder::measuredSize(path, clock_, control_.stopToken());
        control_.addItems(1);
        // An unknown size adds 0 to the progress, but the candidate keeps it as absent, so that it
        // is not mistaken for an empty item.
        control_.addBytes(size.value_or(0));
        result_.push_back(Candidate{.id = Uuid::random(),
                                    .path = std::move(path),
                                    .sizeInBytes = size,
                                    .category = CleanCategoryID::applicationsUninstall(),
                                    .reason = localized(reason),
                                    .risk = RiskLevel::moderate,
                                    .isRebuildable = false,
                                    .requiresAdmin = requiresAdmin,
                                    .removalMode = RemovalMode::trash,
                                    .protectionReason = std::move(protection),
                                    .identity = identity});
    }

    const InstalledApplication& application_;
    const std::vector<InstalledApplication>& installed_;
    const std::string& home_;
    const std::string library_;
    const std::string& bundleID_;
    Search& search_;
    const Finder::Clock& clock_;
    const ScanControl& control_;
    const std::string siblingText_;
    const bool bundleShared_;
    std::set<std::string> ownIdentifiers_;
    std::optional<std::set<std::string>> otherApplications_;
    std::vector<Candidate> result_;
};

}  // namespace

ScanResult<std::vector<Candidate>> UninstallCandidateFinder::candidates(
    const InstalledApplication& application, const std::vector<InstalledApplication>& installed,
    const std::string& home, const std::string& root, const ApplicationLocator& locate,
    const SigningLookup& signing, const Clock& clock, ScanControl control) {
    control.setStage(ScanStage::collecting);
    // This check also guards Collection, whose constructor dereferences the identifier.
    if (control.stopRequested() || !application.bundleID || application.bundleID->empty()) {
        return control.finish(std::vector<Candidate>{});
    }

    // The defaults: one index of the standard application folders, built on the first lookup.
    std::shared_ptr<ApplicationIndex> index;
    // The lambda refers to index and home in this frame, so the locator must not outlive the call.
    // The first lookup comes as soon as Collection is built, when it asks whether the bundle
    // identifier is shared.
    const ApplicationLocator locator = locate ? locate : ApplicationLocator([&](std::string_view identifier) {
        if (!index) index = std::make_shared<ApplicationIndex>(standardApplicationFolders(home));
        return index->urlsForBundleID(identifier);
    });
    const SigningLookup signingLookup = signing ? signing : SigningLookup(readCodeSigningIdentity);

    Search search(application, installed, locator);
    Collection collection(application, installed, home, search, clock, control);
    // The steps below depend on this call having filled the own-identifier set; their order also
    // decides which of two candidates with the same path comes first after the stable sort.
    const std::vector<std::string> identifiers = collection.identifiers();
    collection.addBundle();
    collection.addUserLeftovers(identifiers);
    collection.addGroupContainers(signingLookup);
    collection.addSystemItems(identifiers, root);

    std::vector<Candidate> result = collection.take();
    sortCandidatesByPath(result);
    return control.finish(std::move(result));
}

}  // namespace novra
