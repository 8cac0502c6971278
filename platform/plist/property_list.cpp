/*
 * Turns the bytes of a property list into a Value tree that owns all its data. The first bytes
 * choose the path: "bplist" input is scanned for NUL characters and then goes to libplist's binary
 * reader, while other input is tried as XML and after that as text. Whatever libplist builds is
 * copied node by node and then freed, so no libplist pointer outlives a call. Failure at any depth
 * gives an empty result for the whole list, never a partial one.
 */
#include "platform/plist/property_list.h"

#include <fcntl.h>
#include <plist/plist.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>

#include "platform/fs/whole_file.h"
#include "platform/plist/text_property_list.h"

namespace novra::plist {
namespace {

// Freeing a root node frees its whole tree, so only the root may have an owner; the nodes that
// convert visits are borrowed from it.
struct NodeDeleter {
    void operator()(plist_t node) const { plist_free(node); }
};
using NodePtr = std::unique_ptr<void, NodeDeleter>;

// libplist nests as deep as the input does; refuse more than any real document needs.
constexpr int kMaxDepth = 512;

// Copies `node` and everything below it. A null node counts as a failure, which is also how a list
// that libplist could not parse is reported. The root has depth 0, and each array or dictionary
// adds one for its children, which bounds the recursion and so the stack it uses.
std::optional<Value> convert(plist_t node, int depth) {
    if (node == nullptr || depth > kMaxDepth) {
        return std::nullopt;
    }
    switch (plist_get_node_type(node)) {
        case PLIST_STRING: {
            std::uint64_t length = 0;
            const char* text = plist_get_string_ptr(node, &length);
            // Built from the reported length, not up to the first NUL.
            return text == nullptr ? Value(std::string()) : Value(std::string(text, length));
        }
        case PLIST_BOOLEAN: {
            std::uint8_t flag = 0;
            plist_get_bool_val(node, &flag);
            return Value(flag != 0);
        }
        case PLIST_UINT: {
            std::uint64_t number = 0;
            plist_get_uint_val(node, &number);
            // The bits are kept, so a number above the signed range turns negative: 2^64 - 1
            // becomes -1.
            return Value(static_cast<std::int64_t>(number));
        }
        case PLIST_UID: {
            std::uint64_t number = 0;
            plist_get_uid_val(node, &number);
            // A UID becomes a plain integer; the result no longer shows that it was one.
            return Value(static_cast<std::int64_t>(number));
        }
        case PLIST_REAL: {
            double number = 0;
            plist_get_real_val(node, &number);
            return Value(number);
        }
        case PLIST_DATE: {
            std::int32_t seconds = 0;
            std::int32_t microseconds = 0;
            plist_get_date_val(node, &seconds, &microseconds);
            // The two parts are joined as fractional seconds: 5 s and 250000 microseconds give
            // 5.25.
            return Value(dateFromSecondsSince2001(seconds + microseconds / 1e6));
        }
        case PLIST_DATA: {
            std::uint64_t length = 0;
            const char* bytes = plist_get_data_ptr(node, &length);
            Data data;
            if (bytes != nullptr) {
                data.bytes.assign(reinterpret_cast<const std::uint8_t*>(bytes),
                                  reinterpret_cast<const std::uint8_t*>(bytes) + length);
            }
            return Value(std::move(data));
        }
        case PLIST_ARRAY: {
            Array elements;
            const std::uint32_t count = plist_array_get_size(node);
            elements.reserve(count);
            for (std::uint32_t i = 0; i < count; ++i) {
                std::optional<Value> element = convert(plist_array_get_item(node, i), depth + 1);
                if (!element) {
                    return std::nullopt;
                }
                elements.push_back(std::move(*element));
            }
            return Value(std::move(elements));
        }
        case PLIST_DICT: {
            Dictionary pairs;
            plist_dict_iter iterator = nullptr;
            plist_dict_new_iter(node, &iterator);
            while (true) {
                char* key = nullptr;
                plist_t item = nullptr;
                plist_dict_next_item(node, iterator, &key, &item);
                // libplist marks the end of the dictionary with a null key or item. Freeing a null
                // key does nothing.
                if (key == nullptr || item == nullptr) {
                    std::free(key);
                    break;
                }
                std::string keyText(key);
                std::free(key);
                std::optional<Value> value = convert(item, depth + 1);
                if (!value) {
                    // The iterator is a separate allocation that the root does not own, so this
                    // early return has to free it as well as the normal end does.
                    std::free(iterator);
                    return std::nullopt;
                }
                pairs.set(std::move(keyText), std::move(*value));
            }
            std::free(iterator);
            return Value(std::move(pairs));
        }
        default:
            return std::nullopt;
    }
}

// Reads `count` bytes, highest first: 01 02 gives 1 * 256 + 2 = 258. Beyond 8 bytes the highest
// would be shifted out; the callers pass 8 at most.
std::uint64_t bigEndian(const unsigned char* bytes, std::size_t count) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < count; ++i) value = (value << 8) | bytes[i];
    return value;
}

// libplist stops the process (a failed assertion) when it is asked for a dictionary key holding a NUL
// character, which a binary list can carry. Such lists are refused before libplist reads them: any text
// object with a NUL counts, as no real list has one. Anything malformed here is left for libplist to
// refuse.
bool binaryListHasTextWithNul(std::string_view bytes) {
    constexpr std::size_t kTrailerSize = 32;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t size = bytes.size();
    if (size < 8 + kTrailerSize) return false;
    const unsigned char* trailer = data + size - kTrailerSize;
    const std::size_t offsetSize = trailer[6];
    const std::uint64_t objectCount = bigEndian(trailer + 8, 8);
    const std::uint64_t tableOffset = bigEndian(trailer + 24, 8);
    // The order matters: the offset size is known not to be 0 before it divides, and the table is
    // known to start before the trailer before the subtraction, which could wrap otherwise.
    // Dividing avoids the overflow that objectCount * offsetSize could have. With 100 bytes, a
    // table at 60 and 1-byte offsets, at most (100 - 32 - 60) / 1 = 8 objects are accepted.
    if (offsetSize < 1 || offsetSize > 8 || tableOffset > size - kTrailerSize ||
        objectCount > (size - kTrailerSize - tableOffset) / offsetSize)
        return false;
    for (std::uint64_t i = 0; i < objectCount; ++i) {
        const std::uint64_t offset = bigEndian(data + tableOffset + i * offsetSize, offsetSize);
        if (offset >= size) continue;
        const unsigned kind = data[offset] >> 4;  // 5: ASCII text, 6: UTF-16 text, 7: UTF-8 text
        if (kind < 5 || kind > 7) continue;
        std::uint64_t length = data[offset] & 0xF;
        std::size_t start = offset + 1;
        // For example 5F 10 12: the low half F says that a length follows, 10 is an integer of 2^0
        // = 1 byte, and 12 is the length 18, so the text starts 3 bytes after the object does.
        if (length == 0xF) {  // the length follows as an integer object
            if (start >= size || data[start] >> 4 != 1) continue;
            const std::size_t lengthSize = std::size_t{1} << (data[start] & 0xF);
            if (lengthSize > 8 || lengthSize > size - start - 1) continue;
            length = bigEndian(data + start + 1, lengthSize);
            start += 1 + lengthSize;
        }
        const std::size_t unit = kind == 6 ? 2 : 1;
        // The length counts characters, and UTF-16 ones take two bytes each. `start` is at most
        // `size` here, so the subtraction cannot wrap.
        if (length > (size - start) / unit) continue;
        for (std::uint64_t j = 0; j < length; ++j) {
            const unsigned char* character = data + start + j * unit;
            // A UTF-16 character is NUL only when both its bytes are 0; "K" is 00 4B and passes.
            // With one-byte characters both tests look at the same byte.
            if (character[0] == 0 && character[unit - 1] == 0) return true;
        }
    }
    return false;
}

std::optional<Value> parseWithLibplist(std::string_view bytes, bool binary) {
    if (binary && binaryListHasTextWithNul(bytes)) {
        return std::nullopt;
    }
    plist_t root = nullptr;
    // Loses nothing, as parsePropertyList sends only input whose size fits 32 bits.
    const auto length = static_cast<std::uint32_t>(bytes.size());
    if (binary) {
        plist_from_bin(bytes.data(), length, &root);
    } else {
        plist_from_xml(bytes.data(), length, &root);
    }
    NodePtr owner(root);
    return convert(root, 0);
}

}  // namespace

std::optional<Value> parsePropertyList(std::string_view bytes) {
    if (bytes.empty()) {
        return std::nullopt;
    }
    // libplist takes 32-bit lengths; bigger input is left to the text parser, which has no such limit.
    const bool fitsLibplist = bytes.size() <= std::numeric_limits<std::uint32_t>::max();
    // There is no fallback for binary input: a damaged binary list is refused, not tried as text.
    if (bytes.starts_with("bplist")) {
        return fitsLibplist ? parseWithLibplist(bytes, true) : std::nullopt;
    }
    if (fitsLibplist) {
        // Input that is no XML and XML holding something convert refuses both go on to the text
        // parser.
        if (std::optional<Value> value = parseWithLibplist(bytes, false)) {
            return value;
        }
    }
    return parseTextPropertyList(bytes);
}

std::optional<Value> readPropertyListFile(const std::string& path) {
    std::optional<std::string> content = fs::readWholeFile(path);
    if (!content) {
        return std::nullopt;
    }
    return parsePropertyList(*content);
}

}  // namespace novra::plist
