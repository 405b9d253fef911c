// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#include "korvexregistertypes.h"

#include <korvexelementregistrations_p.h>
#include <qjsonchronodurationconverter.h>

#include <QtCore/qcoreapplication.h>

namespace {

// Constant-initialised, so it is false before any static initialiser of the library runs.
bool typesRegistered = false;

// This source is linked first, so the hook is the library's first static initialiser. When a
// core application object exists already, Qt calls the entry right here, before the library's
// other statics are built; the registrations use none of them.
struct StartUpHook
{
    StartUpHook() { qAddPreRoutine(korvexRegisterTypes); }
};
const StartUpHook startUpHook;

} // namespace

void korvexRegisterTypes()
{
    if (typesRegistered)
        return;
    // Set first: a later call must not retry what Qt refused now.
    typesRegistered = true;
    for (const auto registerElementConverters : KorvexPrivate::elementRegistrations)
        registerElementConverters();
    // The duration converter asks for these ids on every lookup, and the first request
    // registers the type and its declared name: done here, Qt's type registry is not written
    // to while conversions run on several threads.
    qMetaTypeId<std::chrono::nanoseconds>();
    qMetaTypeId<std::chrono::microseconds>();
    qMetaTypeId<std::chrono::milliseconds>();
    qMetaTypeId<std::chrono::seconds>();
    qMetaTypeId<std::chrono::minutes>();
    qMetaTypeId<std::chrono::hours>();
}
