// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#ifndef QTPROMISE_QPROMISEHELPERS_H
#define QTPROMISE_QPROMISEHELPERS_H

#include "qpromise.h"

namespace QtPromise {

// A promise fulfilled with value; a promise given as value is returned as it is.
template<typename T>
auto resolve(T &&value)
{
    using V = std::decay_t<T>;
    if constexpr (QtPromisePrivate::PromiseTraits<V>::isPromise)
        return V(std::forward<T>(value));
    else
        return QPromise<V>::resolve(std::forward<T>(value));
}

inline QPromise<void> resolve()
{
    return QPromise<void>::resolve();
}

template<typename T>
auto all(const QVector<QPromise<T>> &promises)
{
    return QPromise<T>::all(promises);
}

} // namespace QtPromise

#endif // QTPROMISE_QPROMISEHELPERS_H
