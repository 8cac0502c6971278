#pragma once
// Where the widget documents live: the keys of the application-group suite that the application writes
// and the desktop widgets read.

namespace novra {

inline constexpr char kWidgetSnapshotKey[] = "com.novra.widgetSnapshot";
inline constexpr char kWidgetFreeHistoryKey[] = "com.novra.widgetFreeHistory";
inline constexpr char kWidgetFactsKey[] = "com.novra.widgetFacts";
// A counter the application raises after each change of the documents; the widgets redraw when it moves,
// so they never draw a change that is only half written.
inline constexpr char kWidgetReloadRequestKey[] = "com.novra.widgetReloadRequest";

}  // namespace novra
