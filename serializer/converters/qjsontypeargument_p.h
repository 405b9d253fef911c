// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#ifndef QJSONTYPEARGUMENT_P_H
#define QJSONTYPEARGUMENT_P_H

//
//  W A R N I N G
//  -------------
//
// This file is not part of the Korvex API. It exists for the library's converters and may
// change without notice.
//

#include <qjsonlookup_p.h>

#include <QtCore/qbytearray.h>
#include <QtCore/qlist.h>
#include <QtCore/qmetatype.h>
#include <QtCore/qregularexpression.h>
#include <QtCore/qstring.h>

#include <charconv>
#include <cstring>

namespace KorvexPrivate {

// canConvert() runs on the first lookup of a type in every serializer, and again after any
// type name changed: a serializer remembers that no built-in converter takes a type only until
// then. Every type-name pattern ends in '>', which is cheap to look for.
inline bool matchesTypePattern(const QRegularExpression &pattern, const QByteArray &typeName)
{
    if (!typeName.endsWith('>'))
        return false;
    return pattern.match(QString::fromUtf8(typeName)).hasMatch();
}

//! The meta-type named by the pattern's first capture in \a typeName; 0 when it names none.
inline int typeArgument(const QRegularExpression &pattern, const QByteArray &typeName)
{
    const QRegularExpressionMatch match = pattern.match(QString::fromUtf8(typeName));
    if (!match.hasMatch())
        return QMetaType::UnknownType;
    return QMetaType::fromName(match.captured(1).toUtf8().trimmed()).id();
}

//! The meta-types of the comma-separated list in the pattern's first capture in \a typeName;
//! empty when the pattern does not match. A plain split: a member type whose name holds a
//! comma yields several parts that name no type (id 0).
inline QList<int> typeArguments(const QRegularExpression &pattern, const QByteArray &typeName)
{
    const QRegularExpressionMatch match = pattern.match(QString::fromUtf8(typeName));
    if (!match.hasMatch())
        return {};
    const auto parts = match.capturedView(1).split(u',');
    QList<int> types;
    types.reserve(parts.size());
    for (const auto &part : parts)
        types.append(QMetaType::fromName(part.toUtf8().trimmed()).id());
    return types;
}

//! The name the converters' failure messages give for \a typeId: Qt's own, empty for an id
//! that names no type (QMetaType(id) would warn about it).
inline QByteArray registeredTypeName(int typeId)
{
    if (!QMetaType::isRegistered(typeId))
        return {};
    return QByteArray(QMetaType(typeId).name());
}

//! What \a compute answers for \a typeId, remembered per thread by \a pattern while the
//! type names stay as they are; answers of 0 are asked again, the type may be registered later.
template <typename Compute>
inline int memoizedSubtype(const QRegularExpression &pattern, int typeId, Compute compute)
{
    TypeArgumentMemo &memo = threadData().typeArguments;
    if (const int known = memo.find(&pattern, typeId))
        return known;
    const int answer = compute();
    memo.insert(&pattern, typeId, answer);
    return answer;
}

// The hints "[0]" to "[4095]" in one static block, built once.
class IndexHints
{
public:
    static constexpr int count = 4096;

    IndexHints()
    {
        char *out = m_text;
        for (int i = 0; i < count; ++i) {
            m_start[i] = int(out - m_text);
            *out++ = '[';
            out = std::to_chars(out, m_text + sizeof m_text, i).ptr;
            *out++ = ']';
        }
        m_start[count] = int(out - m_text);
    }

    QByteArray hint(int index) const
    {
        return QByteArray::fromRawData(m_text + m_start[index], m_start[index + 1] - m_start[index]);
    }

private:
    char m_text[count * 6];
    int m_start[count + 1];
};

//! The trace hint of a sequence element: "[" index "]"; no allocation for the first 4096.
inline QByteArray indexHint(qsizetype index)
{
    static const IndexHints hints;
    if (index < IndexHints::count)
        return hints.hint(int(index));
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, index).ptr;
    const qsizetype length = qsizetype(end - digits);
    QByteArray hint(length + 2, Qt::Uninitialized);
    char *out = hint.data();
    out[0] = '[';
    std::memcpy(out + 1, digits, size_t(length));
    out[length + 1] = ']';
    return hint;
}

} // namespace KorvexPrivate

#endif // QJSONTYPEARGUMENT_P_H
