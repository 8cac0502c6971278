/*
 * Generates a folder of test pictures whose file names record the scene each one shows, runs the
 * photo analyzer over it and scores the groups against those names. makeFolder writes numbered
 * families in parallel through makeFamily; a folder already there is used as it stands.
 * runPhotosAnalysisCommand times the listing and the analysis separately, then compares names
 * through pictureOf to count right pairs for precision and recall. The group names also feed a
 * digest, so that two runs can be compared by one string.
 */
#include "bench/photos_analysis_command.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <QCryptographicHash>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <map>
#include <set>
#include <string_view>

#include "app/finders/photos/photo_library_analyzer.h"
#include "bench/bench_clock.h"
#include "platform/async/work_pool.h"
#include "platform/photos/folder_photo_library.h"
#include "platform/photos/photo_library_access.h"
#include "platform/photos/photo_test_scenes.h"
#include "platform/preferences/preference_store.h"

namespace novra {
namespace {

namespace stdfs = std::filesystem;

// Slots in a family, numbered 0 to 6 in makeFamily; a picture's number is k * 7 + slot, so the two
// must change together.
constexpr int kFamily = 7;
constexpr std::int64_t kFirstDate = 1'600'000'000;

// Sets both file times to a given second, so that dates do not depend on when the threads wrote
// the files.
bool dated(const std::string& path, std::int64_t seconds) {
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    return utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

// One family: the files of family `k` that fall below `count`; false when one could not be written.
bool makeFamily(const std::string& folder, std::int64_t k, std::int64_t count, std::int64_t families) {
    const std::string scene = folder + "/s" + std::to_string(k);
    const std::string shot = folder + "/w" + std::to_string(k);
    const std::int64_t first = k * kFamily;
    // Families start 600 seconds apart and their last screenshot comes 360 seconds in, so apart
    // from the late copies they do not overlap.
    const std::int64_t date = kFirstDate + k * 600;
    const QImage picture = test::drawScene(static_cast<unsigned>(k + 1), 1600, 1200);
    const auto save = [&](std::int64_t slot, const std::string& path, const QImage& image, int quality,
                          std::int64_t when) {
        // A slot at or past count passes as saved, so the last family may be short: with a count
        // of 10, family 1 starts at 7 and writes only slots 0 to 2.
        if (first + slot >= count) return true;
        return image.save(QString::fromStdString(path), nullptr, quality) && dated(path, when);
    };
    // The chain stops at the first failure. Slot 4 is left for afterwards because it copies the
    // finished file of slot 0 instead of encoding the picture again.
    bool saved =
        save(0, scene + ".jpg", picture, 92, date) && save(1, scene + "-q55.jpg", picture, 55, date + 60) &&
        save(2, scene + "-half.jpg", picture.scaled(800, 600, Qt::KeepAspectRatio, Qt::SmoothTransformation),
             85, date + 120) &&
        save(3, scene + "-soft.jpg",
             picture.scaled(400, 300, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                 .scaled(1600, 1200, Qt::KeepAspectRatio, Qt::SmoothTransformation),
             90, date + 180) &&
        save(5, shot + "-a.png", test::drawScreenshot(static_cast<unsigned>(1000 + k), 300, 1600, 1200), -1,
             date + 300) &&
        save(6, shot + "-b.png", test::drawScreenshot(static_cast<unsigned>(2000 + k), 316, 1600, 1200), -1,
             date + 360);
    if (saved && first + 4 < count) {
        std::error_code error;
        stdfs::copy_file(scene + ".jpg", scene + "-copy.jpg", stdfs::copy_options::overwrite_existing, error);
        // Dated after every other picture, so that no window of comparisons holds it and its original.
        saved = !error && dated(scene + "-copy.jpg", kFirstDate + (families + 1) * 600 + k * 60);
    }
    return saved;
}

bool makeFolder(const std::string& folder, std::int64_t count) {
    // Everything is written under a temporary name and renamed at the end, so a run cut short does
    // not leave a folder that the command would take as complete. Leftovers of such a run are
    // removed first.
    const std::string partial = folder + ".partial";
    std::error_code error;
    stdfs::remove_all(partial, error);
    stdfs::create_directories(partial, error);
    if (error) return false;
    // Rounds up, so that a remainder gets a family: 10 pictures give 16 / 7 = 2.
    const std::int64_t families = (count + kFamily - 1) / kFamily;
    std::atomic<bool> failed{false};
    parallelFor(WorkPool::defaultThreadCount(), static_cast<std::size_t>(families), [&](std::size_t k) {
        if (!makeFamily(partial, static_cast<std::int64_t>(k), count, families)) failed = true;
    });
    if (failed) return false;
    stdfs::rename(partial, folder, error);
    return !error;
}

// `text` as a JSON string; the generated names are plain, but a folder of one's own may not be.
std::string jsonString(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            // Room for the backslash, the u, four digits and the terminator. The unsigned char
            // test above keeps UTF-8 bytes, negative where char is signed, out of this branch.
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// The scene a copy shows ("s12" for s12-q55.jpg), or the file's own name for a screenshot.
std::string pictureOf(const std::string& path) {
    const std::string name = stdfs::path(path).filename().string();
    if (name.front() != 's') return name;
    // s12.jpg has no hyphen, so find gives npos and the dot ends the name; s12-q55.jpg ends at the
    // hyphen.
    return name.substr(0, std::min(name.find('-'), name.find('.')));
}

}  // namespace

int runPhotosAnalysisCommand(const std::vector<std::string>& arguments) {
    std::int64_t count = 2002;
    std::vector<std::string> rest = arguments;
    // The flag may stand before or after COUNT. Only its first occurrence is removed, so a second
    // one is read as COUNT and refused.
    const auto listGroups = std::find(rest.begin(), rest.end(), "--groups");
    const bool printGroups = listGroups != rest.end();
    if (printGroups) rest.erase(listGroups);
    if (rest.size() > 1) {
        std::fprintf(stderr, "usage: novra-bench photos-analysis [COUNT] [--groups]\n");
        return 2;
    }
    if (rest.size() == 1) {
        try {
            // stoll throws on text that does not start with a number and on overflow; both become
            // 0, which the check below refuses.
            count = std::stoll(rest[0]);
        } catch (const std::exception&) {
            count = 0;
        }
        if (count < 1) {
            std::fprintf(stderr, "novra-bench photos-analysis: COUNT must be a positive number\n");
            return 2;
        }
    }
    // The count is in the name, so each size has its own folder and later runs skip the
    // generation.
    const std::string folder = "/tmp/novra-bench-photos-" + std::to_string(count);
    if (!stdfs::is_directory(folder) && !makeFolder(folder, count)) {
        std::fprintf(stderr, "novra-bench photos-analysis: cannot make %s\n", folder.c_str());
        return 1;
    }

    MemoryPreferenceStore preferences;
    preferences.set(PhotoLibraryAccess::kPreferenceKey, "authorized");
    const FolderPhotoLibrary library(preferences, folder, nullptr);
    // The listing alone (dates, sizes in pixels and bytes), which the analysis does first, one file after
    // another.
    const auto listingStart = std::chrono::steady_clock::now();
    const std::size_t listed = library.fetchImageAssets().size();
    const std::chrono::duration<double> listingSeconds = std::chrono::steady_clock::now() - listingStart;
    PhotoLibraryAnalyzer analyzer(library);
    const double processorStart = processorSeconds();
    const auto start = std::chrono::steady_clock::now();
    const PhotoAnalysisResult result = analyzer.analyze().value;
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    const double processor = processorSeconds() - processorStart;

    std::map<std::string, std::int64_t> copiesOfPicture;
    for (const auto& entry : stdfs::directory_iterator(folder))
        ++copiesOfPicture[pictureOf(entry.path().string())];
    std::int64_t copyPairs = 0;
    // A full family has five files of one scene, so 5 * 4 / 2 = 10 pairs; a screenshot stands
    // alone under its own name and adds none. The default 2,002 pictures make 286 families and
    // 2,860 pairs.
    for (const auto& [picture, copies] : copiesOfPicture) copyPairs += copies * (copies - 1) / 2;

    std::int64_t duplicatesGroups = 0, duplicatePairs = 0, rightPairs = 0, screenshots = 0;
    std::set<std::string> groupNames;
    std::string groupList;
    for (const PhotoGroup& group : result.groups) {
        std::vector<std::string> names;
        for (const PhotoSample& member : group.members)
            names.push_back(stdfs::path(member.id).filename().string());
        // Sorted so that the digest does not depend on the order of members within a group.
        std::sort(names.begin(), names.end());
        std::string name(rawValue(group.kind));
        for (const std::string& member : names) name += " " + member;
        groupNames.insert(name);
        groupList += std::string(groupList.empty() ? "" : ", ") + "[" + jsonString(rawValue(group.kind));
        for (const std::string& member : names) groupList += ", " + jsonString(member);
        groupList += "]";
        if (group.kind != PhotoGroupKind::duplicates) continue;
        ++duplicatesGroups;
        // A group of s1.jpg, s1-q55.jpg and w1-a.png adds three pairs, one of them right, and one
        // screenshot.
        for (std::size_t i = 0; i < group.members.size(); ++i) {
            if (pictureOf(group.members[i].id).front() != 's') ++screenshots;
            for (std::size_t j = i + 1; j < group.members.size(); ++j) {
                ++duplicatePairs;
                if (pictureOf(group.members[i].id) == pictureOf(group.members[j].id)) ++rightPairs;
            }
        }
    }
    QCryptographicHash digest(QCryptographicHash::Sha256);
    // The set yields names in sorted order, so the order of groups does not matter either. The + 1
    // takes in each string's terminating zero, which marks where one name ends and the next
    // begins.
    for (const std::string& name : groupNames) digest.addData(QByteArrayView(name.data(), name.size() + 1));

    // With no pairs to divide by, precision or recall prints as 1. The temporary strings behind
    // the %s arguments live until printf returns.
    std::printf(
        "{\"pictures\": %lld, \"listed\": %zu, \"listingSeconds\": %.3f, \"analyzed\": %lld, \"seconds\": "
        "%.3f, \"processorSeconds\": %.3f, \"groups\": %zu, "
        "\"duplicatesGroups\": %lld, \"duplicatePairs\": %lld, \"rightPairs\": %lld, \"copyPairs\": %lld, "
        "\"precision\": %.4f, \"recall\": %.4f, \"screenshotsInDuplicates\": %lld, \"groupsDigest\": "
        "\"%s\"%s}\n",
        static_cast<long long>(count), listed, listingSeconds.count(),
        static_cast<long long>(result.analyzedCount), seconds.count(), processor, result.groups.size(),
        static_cast<long long>(duplicatesGroups), static_cast<long long>(duplicatePairs),
        static_cast<long long>(rightPairs), static_cast<long long>(copyPairs),
        duplicatePairs > 0 ? static_cast<double>(rightPairs) / static_cast<double>(duplicatePairs) : 1.0,
        copyPairs > 0 ? static_cast<double>(rightPairs) / static_cast<double>(copyPairs) : 1.0,
        static_cast<long long>(screenshots), digest.result().toHex().constData(),
        printGroups ? (", \"groupList\": [" + groupList + "]").c_str() : "");
    return 0;
}

}  // namespace novra
