/*
 * Builds JPEG files with chosen EXIF fields. The picture is first encoded in memory, libexif then
 * serializes the fields, and the result is spliced into the JPEG bytes before anything is written
 * to disk.
 */
#pragma once
// Writes pictures with EXIF data for the photo tests. Header-only: tests use it.

#include <libexif/exif-data.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <cstring>
#include <optional>
#include <string>

namespace novra::test {

struct ExifFields {
    std::string dateTimeOriginal;  // empty: left out
    std::string offsetTimeOriginal;
    std::string dateTime;  // IFD0
    std::optional<int> orientation;
};

// The entry's bytes come from the same ExifMem as the entry, which releases them later. The
// content takes its own reference to the entry, so the two unrefs at the end give up only the
// local ones.
inline void addExifEntry(ExifData* data, ExifIfd ifd, ExifTag tag, ExifFormat format, const void* bytes,
                         unsigned int size, unsigned long components) {
    ExifMem* memory = exif_mem_new_default();
    ExifEntry* entry = exif_entry_new_mem(memory);
    entry->data = static_cast<unsigned char*>(exif_mem_alloc(memory, size));
    std::memcpy(entry->data, bytes, size);
    entry->size = size;
    entry->tag = tag;
    entry->format = format;
    entry->components = components;
    exif_content_add_entry(data->ifd[ifd], entry);
    exif_entry_unref(entry);
    exif_mem_unref(memory);
}

// EXIF text counts its terminating zero: "abc" is stored as 4 bytes and 4 components.
inline void addExifText(ExifData* data, ExifIfd ifd, ExifTag tag, const std::string& text) {
    if (!text.empty())
        addExifEntry(data, ifd, tag, EXIF_FORMAT_ASCII, text.c_str(), text.size() + 1, text.size() + 1);
}

// `image` saved as a JPEG at `path` with an EXIF segment holding `fields`.
inline bool saveJpegWithExif(const QImage& image, const std::string& path, const ExifFields& fields) {
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "JPEG", 90)) return false;

    ExifData* data = exif_data_new();
    exif_data_set_byte_order(data, EXIF_BYTE_ORDER_INTEL);
    addExifText(data, EXIF_IFD_EXIF, EXIF_TAG_DATE_TIME_ORIGINAL, fields.dateTimeOriginal);
    addExifText(data, EXIF_IFD_EXIF, EXIF_TAG_OFFSET_TIME_ORIGINAL, fields.offsetTimeOriginal);
    addExifText(data, EXIF_IFD_0, EXIF_TAG_DATE_TIME, fields.dateTime);
    if (fields.orientation) {
        unsigned char value[2];
        // The byte order must match the one set on the data, or readers would see the two bytes
        // swapped.
        exif_set_short(value, EXIF_BYTE_ORDER_INTEL, static_cast<ExifShort>(*fields.orientation));
        addExifEntry(data, EXIF_IFD_0, EXIF_TAG_ORIENTATION, EXIF_FORMAT_SHORT, value, 2, 1);
    }
    unsigned char* exif = nullptr;
    unsigned int exifSize = 0;
    exif_data_save_data(data, &exif, &exifSize);
    exif_data_unref(data);
    if (exif == nullptr) return false;

    // The APP1 segment goes right after the start-of-image marker.
    QByteArray segment("\xFF\xE1", 2);
    // The length includes its own two bytes but not the marker, and is big-endian whatever the
    // order inside the EXIF data: 300 bytes give 302, written as 01 2E.
    const unsigned int length = exifSize + 2;
    segment.append(static_cast<char>(length >> 8)).append(static_cast<char>(length & 0xFF));
    segment.append(reinterpret_cast<const char*>(exif), static_cast<int>(exifSize));
    free(exif);
    jpeg.insert(2, segment);

    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::WriteOnly) && file.write(jpeg) == jpeg.size();
}

}  // namespace novra::test
