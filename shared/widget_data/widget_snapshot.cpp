/*
 * Turns a snapshot into JSON text and back, field by field under the same keys. Both directions go
 * through every field and test ok() once at the end, so a single bad value gives none rather than
 * a partial result. A key renamed on one side only makes a required field fail and an optional one
 * read as absent.
 */
#include "shared/widget_data/widget_snapshot.h"

#include "shared/widget_data/widget_json.h"

namespace novra {

using namespace widget_json;

std::optional<std::string> WidgetSnapshot::encode() const {
    FieldWriter writer;
    writer.count("freeBytes", freeBytes);
    writer.count("totalBytes", totalBytes);
    writer.count("recoverableBytes", recoverableBytes);
    writer.number("cpuPercent", cpuPercent);
    writer.number("ramPercent", ramPercent);
    writer.number("batteryPercent", batteryPercent);
    // Tests presence, not the value: a battery that is not charging still writes false.
    if (batteryIsCharging) writer.flag("batteryIsCharging", *batteryIsCharging);
    writer.numbers("cpuSamples", cpuSamples);
    writer.numbers("ramSamples", ramSamples);
    writer.date("updatedAt", updatedAt);
    if (!writer.ok()) return std::nullopt;
    return dump(writer.object());
}

std::optional<WidgetSnapshot> WidgetSnapshot::decode(std::string_view json) {
    auto document = parse(json);
    if (!document) return std::nullopt;
    FieldReader reader(*document);
    WidgetSnapshot snapshot;
    snapshot.freeBytes = reader.optional("freeBytes", count);
    snapshot.totalBytes = reader.optional("totalBytes", count);
    // Required although the struct defaults it to 0, so a writer without an estimate must still
    // send 0.
    snapshot.recoverableBytes = reader.required("recoverableBytes", count);
    snapshot.cpuPercent = reader.optional("cpuPercent", number);
    snapshot.ramPercent = reader.optional("ramPercent", number);
    snapshot.batteryPercent = reader.optional("batteryPercent", number);
    snapshot.batteryIsCharging = reader.optional("batteryIsCharging", flag);
    snapshot.cpuSamples = reader.required("cpuSamples", numbers);
    snapshot.ramSamples = reader.required("ramSamples", numbers);
    snapshot.updatedAt = reader.required("updatedAt", date);
    // Until here the snapshot may hold placeholders: a recoverableBytes of -5 was stored as 0 and
    // cleared ok().
    if (!reader.ok()) return std::nullopt;
    return snapshot;
}

}  // namespace novra
