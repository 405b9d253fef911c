// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

// Built against the installed Korvex only: a gadget, a registered container and an exception
// thrown inside the library and caught here.
#include <qjsonserializer.h>

#include <QtCore/qcoreapplication.h>

#include <cstdio>

class Entry
{
    Q_GADGET
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QList<int> counts MEMBER counts)
public:
    QString name;
    QList<int> counts;
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);

    QJsonSerializer serializer;
    const QByteArray json = serializer.serializeTo(Entry{QStringLiteral("pear"), {1, 2, 3}});
    if (json != R"({"counts":[1,2,3],"name":"pear"})") {
        std::fprintf(stderr, "written: %s\n", json.constData());
        return 1;
    }
    const Entry back = serializer.deserializeFrom<Entry>(json);
    if (back.name != QLatin1String("pear") || back.counts != QList<int>{1, 2, 3}) {
        std::fprintf(stderr, "read back wrong\n");
        return 1;
    }

    serializer.setValidationFlags(QJsonSerializer::StrictBasicTypes);
    try {
        serializer.deserializeFrom<Entry>(R"({"counts":["1"],"name":"x"})");
    } catch (const QJsonDeserializationException &e) {
        std::printf("%s\n", e.what());
        return 0;
    }
    std::fprintf(stderr, "no exception for a string in a list of int\n");
    return 1;
}

#include "use_korvex.moc"
