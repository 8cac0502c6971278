#pragma once
// The reason a removal was refused, as a person reads it: the safety policy writes its reasons in one fixed
// wording, which the history keeps as it is; on screen each known reason is shown in the interface language.

#include <QString>
#include <string_view>

namespace novra {

// `stored` in the interface language when it is one of the safety policy's reasons (a reason that names a
// folder keeps the folder, and a reason given for a link's target is told as such); any other text, such as
// an error of the system, as it is.
QString refusalReasonText(std::string_view stored);

}  // namespace novra
