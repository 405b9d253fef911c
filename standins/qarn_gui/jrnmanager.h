// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#ifndef JRNMANAGER_H
#define JRNMANAGER_H

#include "qarn_gui_global.h"

#include <QtCore/QString>

namespace qarn {

// Stand-in for the core's journal manager.
class QARN_GUI_EXPORT JrnManager
{
public:
    // Prepares the journal of this instance below the current directory and
    // answers the instance's name.
    static QString setup_instance_sandbox();
};

} // namespace qarn

#endif // JRNMANAGER_H
