/*
 * Keeps preferences as one JSON object per file, mirrored in memory. A store loads its file when
 * constructed, answers reads by converting the stored JSON at each call, and normally writes the
 * entire document after a change, through a temporary file renamed into place. Dates, raw bytes
 * and text that is not UTF-8 have no JSON form, so they travel as one-member objects with a $ key.
 * A file that is no JSON object is moved aside, while one that cannot be read raises an error. Two
 * process-wide suites open their stores on first use and fall back when that fails.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <new>
#include <nlohmann/json.hpp>
#include <random>
#include <stdexcept>
#include <system_error>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/env/user_account.h"
#include "platform/fs/unique_fd.h"
#include "platform/fs/whole_file.h"
#include "platform/log/logger.h"
#include "platform/preferences/preference_store.h"

namespace novra {

namespace {

using Json = nlohmann::json;

// Deeper values read as absent; this also keeps the recursive conversion and serialisation far from
// the stack's limit whatever a file holds.
constexpr std::size_t kMaxNesting = 64;
// A system_clock time point holds nanoseconds in 64 bits: about ±9.2e9 s around 1970.
constexpr double kMaxDateSeconds = 9.0e9;

const Logger& preferencesLog() {
    // A function-local static, so the logger is built on first use and only once even with several
    // threads.
    static const Logger logger("com.novra.app", "preferences");
    return logger;
}

std::string errnoText(int error) { return std::error_code(error, std::generic_category()).message(); }

PreferenceStoreError failure(const std::string& what, const std::string& path, int error) {
    return PreferenceStoreError(what + " " + path + ": " + errnoText(error));
}

// --- base64 (standard alphabet, padded; decoding accepts nothing else) ---

constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Packs three bytes into 24 bits and cuts them into four 6-bit digits. A short last group is
// filled up with zero bits and marked by =: the single byte 4D gives the digits 19 and 16, hence
// TQ==.
std::string base64Encode(const std::uint8_t* bytes, std::size_t size) {
    std::string out;
    // Rounds up to whole groups: 4 bytes need (4 + 2) / 3 * 4 = 8 characters.
    out.reserve((size + 2) / 3 * 4);
    for (std::size_t i = 0; i < size; i += 3) {
        std::uint32_t chunk = std::uint32_t(bytes[i]) << 16;
        if (i + 1 < size) chunk |= std::uint32_t(bytes[i + 1]) << 8;
        if (i + 2 < size) chunk |= bytes[i + 2];
        out += kBase64Alphabet[(chunk >> 18) & 63];
        out += kBase64Alphabet[(chunk >> 12) & 63];
        out += i + 1 < size ? kBase64Alphabet[(chunk >> 6) & 63] : '=';
        out += i + 2 < size ? kBase64Alphabet[chunk & 63] : '=';
    }
    return out;
}

int base64Digit(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// Malformed text gives nullopt, whereas an empty string is valid and decodes to no bytes.
std::optional<PreferenceData> base64Decode(const std::string& text) {
    if (text.size() % 4 != 0) return std::nullopt;
    std::size_t padding = 0;
    // The length is a non-zero multiple of four here, so the second-last character exists.
    if (!text.empty() && text.back() == '=') padding = text[text.size() - 2] == '=' ? 2 : 1;
    PreferenceData out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        bool last = i + 4 == text.size();
        std::uint32_t chunk = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            // An = counts as padding only in the final places of the last group; elsewhere
            // base64Digit() refuses it.
            bool padded = last && k >= 4 - padding;
            int digit = padded ? 0 : base64Digit(text[i + k]);
            if (digit < 0) return std::nullopt;
            chunk = (chunk << 6) | std::uint32_t(digit);
        }
        out.push_back(std::uint8_t(chunk >> 16));
        // Padded places added only zero bits, so their bytes are left out: TQ== makes the chunk
        // 0x4D0000 and yields just 4D.
        if (!last || padding < 2) out.push_back(std::uint8_t(chunk >> 8));
        if (!last || padding < 1) out.push_back(std::uint8_t(chunk));
    }
    return out;
}

// Decides in toJson() whether text may go out as a plain JSON string. It must not accept what the
// JSON writer rejects, because the writer is set to replace such bytes and would change the value.
bool isValidUtf8(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size()) {
        auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        std::size_t length = 0;
        std::uint32_t codePoint = 0;
        if ((lead & 0xE0) == 0xC0)
            length = 2, codePoint = lead & 0x1F;
        else if ((lead & 0xF0) == 0xE0)
            length = 3, codePoint = lead & 0x0F;
        else if ((lead & 0xF8) == 0xF0)
            length = 4, codePoint = lead & 0x07;
        else
            return false;
        if (i + length > text.size()) return false;
        for (std::size_t k = 1; k < length; ++k) {
            auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            codePoint = (codePoint << 6) | (next & 0x3F);
        }
        // A value that would have fitted a shorter form is refused: C0 80 spells 0 in two bytes.
        bool overlong = (length == 2 && codePoint < 0x80) || (length == 3 && codePoint < 0x800) ||
                        (length == 4 && codePoint < 0x10000);
        if (overlong || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) return false;
        i += length;
    }
    return true;
}

// --- conversions between the document and values ---

// Whole seconds and the fraction are converted apart, and the fraction rounded, so that a date read
// from the file is written back as the same number (the plain conversions truncate through one large
// double, which turns 1700000000.25 into 1700000000.2499998).
double dateToSeconds(Date date) {
    auto sinceEpoch = date.time_since_epoch();
    // Floor instead of truncation keeps the fraction from going negative before 1970: -0.25 s
    // splits into -1 and 0.75.
    auto whole = std::chrono::floor<std::chrono::seconds>(sinceEpoch);
    auto fraction = std::chrono::duration_cast<std::chrono::nanoseconds>(sinceEpoch - whole);
    return static_cast<double>(whole.count()) + static_cast<double>(fraction.count()) / 1e9;
}

// The caller has to bound the number first, as fromWrapper() does with kMaxDateSeconds, or the
// conversion to clock ticks can overflow.
Date dateFromSeconds(double seconds) {
    double whole = std::floor(seconds);
    // Rounding may give a full 1000000000, which the addition below carries into the next second.
    auto nanoseconds = std::llround((seconds - whole) * 1e9);
    return Date(std::chrono::duration_cast<Date::duration>(
        std::chrono::seconds(static_cast<std::int64_t>(whole)) + std::chrono::nanoseconds(nanoseconds)));
}

Json wrapper(const char* kind, Json inner) {
    Json object = Json::object();
    object[kind] = std::move(inner);
    return object;
}

// The counterpart of fromJson(). An infinite or NaN double is the exception: it becomes null,
// which reads back as absent.
Json toJson(const PreferenceValue& stored) {
    return std::visit(
        [](const auto& v) -> Json {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, std::int64_t>) {
                return Json(v);
            } else if constexpr (std::is_same_v<T, double>) {
                return std::isfinite(v) ? Json(v) : Json(nullptr);
            } else if constexpr (std::is_same_v<T, std::string>) {
                // Other bytes go through base64, so that they survive the round trip exactly.
                if (isValidUtf8(v)) return Json(v);
                return wrapper("$string",
                               base64Encode(reinterpret_cast<const std::uint8_t*>(v.data()), v.size()));
            } else if constexpr (std::is_same_v<T, PreferenceArray>) {
                // Started as an array, since a default Json is null and an empty array would then
                // be stored as null.
                Json array = Json::array();
                for (const auto& element : v) array.push_back(toJson(element));
                return array;
            } else if constexpr (std::is_same_v<T, PreferenceData>) {
                return wrapper("$data", base64Encode(v.data(), v.size()));
            } else {
                // A further alternative in the value type stops the build here until it gets a
                // branch of its own.
                static_assert(std::is_same_v<T, Date>);
                return wrapper("$date", dateToSeconds(v));
            }
        },
        stored.value);
}

// Understands objects only in the form toJson() writes, one member under a known $ key. Any other
// object reads as absent.
std::optional<PreferenceValue> fromWrapper(const Json& object) {
    if (object.size() != 1) return std::nullopt;
    auto entry = object.begin();
    const Json& inner = entry.value();
    if (entry.key() == "$date" && inner.is_number()) {
        double seconds = inner.get<double>();
        if (!std::isfinite(seconds) || std::fabs(seconds) > kMaxDateSeconds) return std::nullopt;
        return PreferenceValue(dateFromSeconds(seconds));
    }
    if (!inner.is_string()) return std::nullopt;
    // Decoded before the key is looked at, as both remaining kinds hold base64.
    auto bytes = base64Decode(inner.get_ref<const std::string&>());
    if (!bytes) return std::nullopt;
    if (entry.key() == "$data") return PreferenceValue(std::move(*bytes));
    if (entry.key() == "$string") return PreferenceValue(std::string(bytes->begin(), bytes->end()));
    return std::nullopt;
}

// `depth` counts the arrays around the value. One element that cannot be converted makes its whole
// array absent, so a caller does not get a list with gaps.
std::optional<PreferenceValue> fromJson(const Json& json, std::size_t depth) {
    switch (json.type()) {
        case Json::value_t::boolean:
            return PreferenceValue(json.get<bool>());
        case Json::value_t::number_integer:
            return PreferenceValue(json.get<std::int64_t>());
        // The JSON parser stores non-negative integers as unsigned, so ordinary positive numbers
        // come through here. 9223372036854775807 still fits; one more is refused, not wrapped to a
        // negative number.
        case Json::value_t::number_unsigned: {
            auto number = json.get<std::uint64_t>();
            if (number > std::uint64_t(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
            return PreferenceValue(static_cast<std::int64_t>(number));
        }
        case Json::value_t::number_float:
            return PreferenceValue(json.get<double>());
        case Json::value_t::string:
            return PreferenceValue(json.get<std::string>());
        case Json::value_t::array: {
            // The outermost array has depth 0, so 64 nested arrays convert and a 65th does not.
            if (depth >= kMaxNesting) return std::nullopt;
            PreferenceArray array;
            array.reserve(json.size());
            for (const auto& element : json) {
                auto converted = fromJson(element, depth + 1);
                if (!converted) return std::nullopt;
                array.push_back(std::move(*converted));
            }
            return PreferenceValue(std::move(array));
        }
        case Json::value_t::object:
            return fromWrapper(json);
        // null lands here, including the one toJson() writes for a number that is not finite.
        default:
            return std::nullopt;
    }
}

// Walks without recursion, so a hostile file cannot exhaust the stack here.
bool nestedDeeperThan(const Json& root, std::size_t limit) {
    // Nodes still to visit, each with its depth; the root counts as 0.
    std::vector<std::pair<const Json*, std::size_t>> pending{{&root, 0}};
    while (!pending.empty()) {
        // Copied out, because pop_back() destroys the entry.
        auto [json, depth] = pending.back();
        pending.pop_back();
        if (depth > limit) return true;
        if (json->is_structured())
            for (const auto& child : *json) pending.emplace_back(&child, depth + 1);
    }
    return false;
}

// --- the file ---

std::string folderOf(const std::string& path) {
    // /a/b gives /a, /a gives / and a bare name gives the current folder.
    auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
    auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Climbs to the first folder that exists and creates the missing ones on the way back. The climb
// stops at / or the current folder, which folderOf() returns unchanged.
void makeFolders(const std::string& folder) {
    struct stat info {};
    if (stat(folder.c_str(), &info) == 0) {
        if (!S_ISDIR(info.st_mode)) throw failure("not a folder:", folder, ENOTDIR);
        return;
    }
    if (errno != ENOENT) throw failure("cannot look at", folder, errno);
    std::string parent = folderOf(folder);
    if (parent != folder) makeFolders(parent);
    // EEXIST is accepted, since another process may have made the folder after the stat() above.
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) throw failure("cannot create", folder, errno);
}

// write() may take only part of the text, so it is repeated from where it stopped; a call
// interrupted by a signal is tried again.
void writeAll(int fd, const std::string& text, const std::string& path) {
    std::size_t written = 0;
    while (written < text.size()) {
        ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw failure("cannot write", path, errno);
        written += static_cast<std::size_t>(n);
    }
}

// Replaces the file in one step. Until the rename the old file stays untouched, so a failed write
// costs only the temporary file. That one is created in the same folder because a rename cannot
// cross file systems.
void writeDocument(const std::string& path, const Json& document) {
    std::string folder = folderOf(path);
    makeFolders(folder);
    // Keys are expected to be UTF-8 (values that are not are wrapped); replacing keeps a stray key
    // from making the whole file unwritable.
    std::string text = document.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";

    std::random_device random;
    std::string temporary;
    UniqueFd fd;
    for (int attempt = 0; !fd.valid() && attempt < 16; ++attempt) {
        // Sixteen hex digits and the final NUL take 17 of the 20 bytes.
        char suffix[20];
        std::snprintf(suffix, sizeof suffix, "%08x%08x", random(), random());
        temporary = folder + "/." + nameOf(path) + ".tmp-" + suffix;
        // O_EXCL makes the call fail when the name is taken, and only that failure leads to
        // another attempt.
        fd.reset(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
        if (!fd.valid() && errno != EEXIST) throw failure("cannot create", temporary, errno);
    }
    if (!fd.valid()) throw failure("cannot create a temporary file for", path, EEXIST);

    try {
        // The umask may only narrow the mode; make it exactly 0600 whatever it is.
        if (fchmod(fd.get(), 0600) != 0) throw failure("cannot set the mode of", temporary, errno);
        writeAll(fd.get(), text, temporary);
        // Flushed before the rename, so that a crash cannot leave the final name on a file whose
        // contents never reached the disk.
        if (fsync(fd.get()) != 0) throw failure("cannot flush", temporary, errno);
        // Closed by hand: a failed close can mean the data never reached the disk.
        if (::close(fd.release()) != 0) throw failure("cannot close", temporary, errno);
        if (std::rename(temporary.c_str(), path.c_str()) != 0) throw failure("cannot replace", path, errno);
    } catch (...) {
        // Closes the descriptor if an earlier step threw; after a failed close or rename it has
        // already been released.
        fd.reset();
        ::unlink(temporary.c_str());
        throw;
    }
    // Makes the rename itself durable; a failure here loses nothing already written.
    if (const UniqueFd folderFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)); folderFd.valid())
        fsync(folderFd.get());
}

// Moves the file aside without replacing an earlier corrupt copy; returns the new name.
std::string setAside(const std::string& path) {
    // The time has whole seconds only, so another file set aside within the same second needs the
    // -2, -3 and so on added below.
    std::string base = path + ".corrupt-" + std::to_string(static_cast<long long>(std::time(nullptr)));
    for (int attempt = 1; attempt <= 100; ++attempt) {
        std::string target = attempt == 1 ? base : base + "-" + std::to_string(attempt);
        if (renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return target;
        if (errno == EEXIST) continue;
        if (errno != EINVAL && errno != ENOSYS) throw failure("cannot set aside", path, errno);
        // File systems without RENAME_NOREPLACE: a hard link refuses an existing name just the same.
        if (::link(path.c_str(), target.c_str()) == 0) {
            ::unlink(path.c_str());
            return target;
        }
        // A taken name sends the link back for the next suffix as well.
        if (errno != EEXIST) throw failure("cannot set aside", path, errno);
    }
    throw failure("cannot set aside", path, EEXIST);
}

// The outcomes callers handle themselves; other failures leave readFile() as exceptions.
enum class FileState { read, missing, oversized };

// Returns empty text for a missing or oversized file too, so `state` has to be looked at before
// the text. Other failures throw, which keeps a file that merely cannot be read now from being
// taken for an empty one and overwritten.
std::string readFile(const std::string& path, FileState& state) {
    state = FileState::read;
    std::error_code error;
    std::optional<std::string> text = fs::readWholeFile(path, error, JsonPreferenceStore::kMaxFileBytes);
    if (text) return std::move(*text);
    if (error == std::errc::no_such_file_or_directory) {
        state = FileState::missing;
        return {};
    }
    if (error == std::errc::file_too_large) {
        state = FileState::oversized;
        return {};
    }
    if (error == std::errc::invalid_argument) throw failure("not a regular file:", path, EINVAL);
    throw failure("cannot read", path, error.value());
}

// The parsed object of a file that could be read; none when it is no JSON object.
std::optional<Json> parseDocument(const std::string& text, const std::string& path) {
    try {
        // With exceptions off, bad syntax gives a discarded value, and so does an empty file.
        // Running out of memory still throws and is caught below.
        Json document = Json::parse(text, nullptr, /*allow_exceptions=*/false);
        if (document.is_discarded() || !document.is_object()) return std::nullopt;
        for (auto it = document.begin(); it != document.end();) {
            // One level more than the array limit, because the innermost of 64 arrays may hold a
            // wrapper: its object is then at depth 64 and the content at 65.
            if (nestedDeeperThan(it.value(), kMaxNesting + 1)) {
                preferencesLog().error("Preference \"" + it.key() +
                                       "\" is nested too deeply and was dropped");
                // erase() returns the iterator behind the removed member; the old one is no longer
                // valid.
                it = document.erase(it);
            } else {
                ++it;
            }
        }
        return document;
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    // A file within the cap that still cannot be held is not known to be corrupt: it stays where it is.
    throw failure("cannot read", path, ENOMEM);
}

// The file's object; `aside` names where a file that could not be used was moved.
Json loadDocument(const std::string& path, std::optional<std::string>& aside) {
    FileState state = FileState::read;
    const std::string text = readFile(path, state);
    // Normal on a first start. The file appears with the first change that is written.
    if (state == FileState::missing) return Json::object();
    if (state == FileState::oversized) {
        // Moved before the empty document is returned, as the next change would otherwise replace
        // the only copy. If the move fails, its exception ends the load.
        aside = setAside(path);
        preferencesLog().error("Preference file far larger than any real one set aside as " + *aside);
        return Json::object();
    }
    std::optional<Json> document = parseDocument(text, path);
    if (!document) {
        aside = setAside(path);
        preferencesLog().error("Unreadable preference file set aside as " + *aside);
        return Json::object();
    }
    return std::move(*document);
}

}  // namespace

// The mutex guards the document and the three flags. `path` and `setAsideAs` are filled in by the
// constructor and left alone afterwards, which is what lets their accessors return references
// without locking.
struct JsonPreferenceStore::State {
    std::string path;
    mutable std::mutex mutex;
    // An object at all times, since loadDocument() returns nothing else; lookup and assignment by
    // key depend on it.
    Json document = Json::object();
    // False from a failed reload until one succeeds.
    bool writable = true;
    bool inMemoryOnly = false;
    // Notes that a change came in while inMemoryOnly was set, so that writeToFileAgain() knows
    // whether there is anything to write.
    bool changedInMemoryOnly = false;
    std::optional<std::string> setAsideAs;

    // Call with the mutex held and the change already in the document. A failed write is logged
    // and not passed on; as each write covers the whole document, the change goes out with the
    // next one that succeeds.
    void persistLocked() {
        if (inMemoryOnly) changedInMemoryOnly = true;
        if (!writable || inMemoryOnly) return;
        try {
            writeDocument(path, document);
        } catch (const PreferenceStoreError& error) {
            preferencesLog().error("Could not write " + path +
                                   ", changes kept in memory only: " + error.what());
        }
    }
};

// Throws PreferenceStoreError when the file cannot be read, or when an unusable one cannot be
// moved aside; openFileStore() turns that into a fallback.
JsonPreferenceStore::JsonPreferenceStore(std::string filePath) : state_(std::make_unique<State>()) {
    state_->path = std::move(filePath);
    state_->document = loadDocument(state_->path, state_->setAsideAs);
}

JsonPreferenceStore::~JsonPreferenceStore() = default;

std::optional<PreferenceValue> JsonPreferenceStore::value(const std::string& key) const {
    std::lock_guard lock(state_->mutex);
    auto it = state_->document.find(key);
    if (it == state_->document.end()) return std::nullopt;
    // Converted at each read, so a member fromJson() cannot interpret reads as absent and yet
    // stays in the document when the file is rewritten.
    return fromJson(*it, 0);
}

void JsonPreferenceStore::set(const std::string& key, PreferenceValue value) {
    // Done before locking, so that other threads do not wait for the conversion.
    Json converted = toJson(value);
    std::lock_guard lock(state_->mutex);
    state_->document[key] = std::move(converted);
    state_->persistLocked();
}

void JsonPreferenceStore::remove(const std::string& key) {
    std::lock_guard lock(state_->mutex);
    // Removing a key that is not there does not cause a write.
    if (state_->document.erase(key) == 0) return;
    state_->persistLocked();
}

const std::string& JsonPreferenceStore::filePath() const { return state_->path; }

const std::optional<std::string>& JsonPreferenceStore::setAsideAs() const { return state_->setAsideAs; }

void JsonPreferenceStore::keepInMemoryOnly() {
    std::lock_guard lock(state_->mutex);
    // From here on changes reach only the document, and reload() does nothing, until
    // writeToFileAgain() is called.
    state_->inMemoryOnly = true;
}

void JsonPreferenceStore::writeToFileAgain() {
    std::lock_guard lock(state_->mutex);
    if (!state_->inMemoryOnly) return;
    // Cleared ahead of persistLocked(), which would otherwise return without writing.
    state_->inMemoryOnly = false;
    // Reads and clears the note in one step; without a change the file is not touched.
    if (!std::exchange(state_->changedInMemoryOnly, false)) return;
    state_->persistLocked();
}

void JsonPreferenceStore::reload() {
    std::lock_guard lock(state_->mutex);
    // Reading the file now would throw away the changes held in memory.
    if (state_->inMemoryOnly) return;
    try {
        // A local name, because setAsideAs() hands out a reference to the member without the lock
        // and the member must not change under it.
        std::optional<std::string> aside;
        // If loading throws, nothing is assigned and the previous document stays in use.
        state_->document = loadDocument(state_->path, aside);
        state_->writable = true;
    } catch (const PreferenceStoreError& error) {
        // What the file now holds is unknown, so a later change must not write the older document
        // over it.
        state_->writable = false;
        preferencesLog().error(std::string("Preferences not reloaded, changes kept in memory only: ") +
                               error.what());
    }
}

// Takes a snapshot and leaves the file where it is: unlike loadDocument(), it sets nothing aside.
// A missing file gives an empty store and an unusable one nullptr. Changes to the returned store
// do not reach the file.
std::shared_ptr<PreferenceStore> readPreferenceFile(const std::string& filePath) {
    try {
        FileState state = FileState::read;
        const std::string text = readFile(filePath, state);
        auto store = std::make_shared<MemoryPreferenceStore>();
        if (state == FileState::missing) return store;
        if (state == FileState::oversized) return nullptr;
        std::optional<Json> document = parseDocument(text, filePath);
        if (!document) return nullptr;
        for (const auto& [key, stored] : document->items()) {
            // A member that does not convert is left out and does not fail the whole file.
            if (auto value = fromJson(stored, 0)) store->set(key, std::move(*value));
        }
        return store;
    } catch (const PreferenceStoreError&) {
        return nullptr;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// --- the process-wide suites ---

namespace {

// A path of slashes alone becomes empty. The callers append a part that begins with a slash, so a
// home of / leads to /.config/novra.
std::string withoutTrailingSlashes(std::string path) {
    while (!path.empty() && path.back() == '/') path.pop_back();
    return path;
}

// One process-wide set of preferences, opened on first use. The mutex covers the other members and
// is held while the store is opened, so two threads cannot open the same suite twice.
struct Suite {
    std::mutex mutex;
    std::shared_ptr<PreferenceStore> store;
    // The file of the store, when it could not be used as it was.
    std::optional<UnusablePreferenceFile> unusable;
    // Stores swapped out stay alive, so references handed out earlier never dangle.
    std::vector<std::shared_ptr<PreferenceStore>> retired;

    // `next` may be null, which makes the following access open the file store again.
    void replace(std::shared_ptr<PreferenceStore> next) {
        std::lock_guard lock(mutex);
        if (store) retired.push_back(std::move(store));
        store = std::move(next);
        unusable.reset();
    }
};

// Never destroyed: other objects may still use the preferences while the process exits.
Suite& standardSuite() {
    static auto* suite = new Suite;
    return *suite;
}

Suite& groupSuite() {
    static auto* suite = new Suite;
    return *suite;
}

// The store of `fileName`, or null when its file cannot be used; `unusable` then names the file, or names
// it and where it was set aside when the store starts empty after moving it away.
std::shared_ptr<PreferenceStore> openFileStore(const std::string& fileName,
                                               std::optional<UnusablePreferenceFile>& unusable) {
    std::string folder = preferencesDirectory();
    // `unusable` stays unset in this case, as there is no file to report.
    if (folder.empty()) {
        preferencesLog().error("No home folder; preferences \"" + fileName + "\" kept in memory only");
        return nullptr;
    }
    const std::string path = folder + "/" + fileName;
    try {
        auto store = std::make_shared<JsonPreferenceStore>(path);
        // The store can be used but starts empty, so the moved file is reported along with it.
        if (store->setAsideAs()) unusable = UnusablePreferenceFile{path, store->setAsideAs()};
        return store;
    } catch (const PreferenceStoreError& error) {
        preferencesLog().error(std::string("Preferences file unusable: ") + error.what());
    } catch (const std::bad_alloc&) {
        preferencesLog().error("Preferences file unusable: not enough memory for " + fileName);
    }
    // Reached from both handlers; the empty second member means that no new name is known for the
    // file.
    unusable = UnusablePreferenceFile{path, std::nullopt};
    return nullptr;
}

std::shared_ptr<PreferenceStore> standardStore() {
    Suite& suite = standardSuite();
    std::lock_guard lock(suite.mutex);
    if (!suite.store) suite.store = openFileStore("standard.json", suite.unusable);
    // Kept in the suite like a file store, so the next call does not try the file again.
    if (!suite.store) suite.store = std::make_shared<MemoryPreferenceStore>();
    return suite.store;
}

}  // namespace

std::string preferencesDirectory() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // A relative path is ignored, since its meaning would change with the current folder.
    if (config && config[0] == '/') return withoutTrailingSlashes(config) + "/novra";
    const char* home = std::getenv("HOME");
    std::optional<std::string> folder;
    if (home && home[0] == '/')
        folder = home;
    else
        folder = passwordDatabaseHomeDirectory();
    // The empty result tells openFileStore() to do without a file.
    if (!folder || folder->front() != '/') return {};
    return withoutTrailingSlashes(*folder) + "/.config/novra";
}

// The reference outlives the temporary shared_ptr because the suite goes on holding the store,
// first in `store` and after a swap in `retired`.
PreferenceStore& standardPreferences() { return *standardStore(); }

PreferenceStore& groupPreferences() {
    Suite& suite = groupSuite();
    std::lock_guard lock(suite.mutex);
    if (!suite.store) suite.store = openFileStore("group.veltrano.Novra.json", suite.unusable);
    // Falls back to sharing the standard store. This takes the standard mutex while the group one
    // is held, so code that holds the standard mutex must not ask for the group one, or the two
    // could deadlock.
    if (!suite.store) suite.store = standardStore();
    return *suite.store;
}

std::vector<UnusablePreferenceFile> unusablePreferenceFiles() {
    std::vector<UnusablePreferenceFile> files;
    // Locks one suite at a time and opens nothing, so a suite that has not been used yet adds no
    // entry.
    for (Suite* suite : {&standardSuite(), &groupSuite()}) {
        std::lock_guard lock(suite->mutex);
        if (suite->unusable) files.push_back(*suite->unusable);
    }
    return files;
}

void setStandardPreferencesForTesting(std::shared_ptr<PreferenceStore> store) {
    // This also clears the record of an unusable file, which belonged to the store swapped out.
    standardSuite().replace(std::move(store));
}

void setGroupPreferencesForTesting(std::shared_ptr<PreferenceStore> store) {
    groupSuite().replace(std::move(store));
}

}  // namespace novra
