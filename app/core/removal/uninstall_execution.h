#pragma once
// The uninstall of one of the desktop's applications by the coordinator: SafeActionCoordinator::uninstall
// is defined in uninstall_execution.cpp; the rules of what belongs to an application are in
// uninstall_desktop_rules.h.

#include "app/core/removal/uninstall_desktop_rules.h"
