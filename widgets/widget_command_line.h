#pragma once
// The command line of novra-widgets:
//   novra-widgets [--show KIND FAMILY]...        the widgets on the desktop (Status small and Space
//                                                medium when none is named)
//   novra-widgets --render KIND FAMILY OUT.png   draws one widget into a PNG file and exits
//       [--now SECONDS]                          dated this many seconds after 1970 instead of now
//       [--mode tinted]                          in the tinted rendering instead of full colour
// KIND is NovraStatus or NovraSpace, FAMILY small, medium or large.

#include <optional>
#include <string>
#include <vector>

#include "widgets/widget_host.h"

namespace novra {

struct WidgetCommandLine {
    std::vector<WidgetSpec> show;
    std::optional<WidgetSpec> render;
    std::string renderPath;
    std::optional<double> now;
    WidgetRenderingMode mode = WidgetRenderingMode::fullColor;
};

// None, with `error` set, for arguments it does not understand.
std::optional<WidgetCommandLine> parseWidgetCommandLine(const std::vector<std::string>& arguments,
                                                        std::string& error);

}  // namespace novra
