#pragma once
// What the photo analysis knows about one photo, and one measured likeness between two photos.
// Plain values: the grouping rules read them, the photo library analyzer makes them.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/fs/entry_info.h"
#include "platform/time/date.h"

namespace novra {

struct PhotoSample {
    std::string id;                    // the photo library's local identifier
    std::optional<Date> creationDate;  // absent when the library has none
    std::int64_t pixelWidth = 0;       // full-size photo
    std::int64_t pixelHeight = 0;
    bool isFavorite = false;
    double sharpness = 0;  // laplacianVariance of a grey thumbnail; +infinity when not measured
    std::optional<float> aestheticScore;  // absent when not computed
    bool isUtility = false;               // false when no aesthetics result exists
    std::int64_t byteSize = 0;            // of the stored photo; 0 when unknown
    // The file as the analysis read it: a deletion leaves a picture put in its place or rewritten alone.
    // Absent when the library does not know it.
    std::optional<fs::EntryIdentity> identity;

    friend bool operator==(const PhotoSample&, const PhotoSample&) = default;
};

// `a` and `b` index the sample list; a smaller `distance` means more alike.
struct PhotoEdge {
    std::int64_t a = 0;
    std::int64_t b = 0;
    double distance = 0;

    friend bool operator==(const PhotoEdge&, const PhotoEdge&) = default;
};

}  // namespace novra

// Both hash every field in order; an optional feeds 0 when absent, else 1 and the value (the identity its
// device, inode and kind).
template <>
struct std::hash<novra::PhotoSample> {
    std::size_t operator()(const novra::PhotoSample& sample) const noexcept;
};

template <>
struct std::hash<novra::PhotoEdge> {
    std::size_t operator()(const novra::PhotoEdge& edge) const noexcept;
};
