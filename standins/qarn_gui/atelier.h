// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#ifndef ATELIER_H
#define ATELIER_H

#include "qarn_gui_global.h"

#include <memory>

class QQmlEngine;
class AtelierPrivate;

// Stand-in for the application core. The constructor creates the process's
// QApplication, which lives as long as this object.
class QARN_GUI_EXPORT Atelier
{
public:
    Atelier(int &argc, char **argv);
    virtual ~Atelier();

    // Answers whether start-up may go on.
    bool init(QQmlEngine &engine);
    void term();

private:
    Q_DISABLE_COPY(Atelier)
    std::unique_ptr<AtelierPrivate> d;
};

#endif // ATELIER_H
