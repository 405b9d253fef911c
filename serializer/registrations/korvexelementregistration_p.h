// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#ifndef KORVEXELEMENTREGISTRATION_P_H
#define KORVEXELEMENTREGISTRATION_P_H

//
//  W A R N I N G
//  -------------
//
// This file is not part of the Korvex API. It exists for the library's own registration
// units and may change without notice.
//

#include <korvexcontainerconversions.h>

namespace KorvexPrivate {

// Which container kinds an element type gets.
enum class RegistrationForm {
    Full,          // list, stack, queue, set, then the four map kinds
    WithoutList,   // as Full, but QList<QString> is Qt's own QStringList
    SequencesOnly, // list, stack, queue
    MapsAndSet,    // multi-map, map, multi-hash, hash, set
};

template <typename T>
void registerMapKinds()
{
    registerMultiMapKind<T>();
    registerMapKind<T>();
    registerMultiHashKind<T>();
    registerHashKind<T>();
}

// The sequence kinds are chained: once Qt refuses one (somebody registered it first), the
// element type's later kinds are left to whoever did.
template <typename T, RegistrationForm Form>
void registerElementConverters()
{
    registerElementType<T>();

    if constexpr (Form == RegistrationForm::Full || Form == RegistrationForm::WithoutList) {
        if constexpr (Form == RegistrationForm::Full) {
            if (!registerListKind<T>())
                return;
        }
        if (!registerStackKind<T>() || !registerQueueKind<T>() || !registerSetKind<T>())
            return;
        registerMapKinds<T>();
    } else if constexpr (Form == RegistrationForm::SequencesOnly) {
        if (registerListKind<T>() && registerStackKind<T>())
            registerQueueKind<T>();
    } else {
        registerMapKinds<T>();
        registerSetKind<T>();
    }
}

} // namespace KorvexPrivate

#endif // KORVEXELEMENTREGISTRATION_P_H
