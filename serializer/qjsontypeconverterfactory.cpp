// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#include "qjsontypeconverterfactory.h"

// Forwards the type, JSON type and priority queries to one converter, made by the first query and
// kept.
QJsonTypeConverterFactory::QJsonTypeConverterFactory() = default;

QJsonTypeConverterFactory::~QJsonTypeConverterFactory() = default;

const QJsonTypeConverter *QJsonTypeConverterFactory::sample() const
{
    // A null result leaves the member empty, so the next query calls makeConverter() again.
    if (!cachedConverter)
        cachedConverter = makeConverter();
    // The factory keeps ownership; callers only borrow the pointer.
    return cachedConverter.data();
}

bool QJsonTypeConverterFactory::canConvert(int metaTypeId) const
{
    const auto converter = sample();
    return converter && converter->canConvert(metaTypeId);
}

QList<QJsonValue::Type> QJsonTypeConverterFactory::jsonTypes() const
{
    const auto converter = sample();
    return converter ? converter->jsonTypes() : QList<QJsonValue::Type>{};
}

int QJsonTypeConverterFactory::priority() const
{
    const auto converter = sample();
    // A real converter may also have priority 0, so 0 does not prove that none was made.
    return converter ? converter->priority() : 0;
}
