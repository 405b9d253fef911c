<?xml version="1.0" encoding="utf-8"?>
<!-- SPDX-License-Identifier: MIT -->
<!-- SPDX-FileCopyrightText: 2026 Tavrel Technology -->
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>MainWindow</name>
    <message>
        <source>Version %1 (stand-in application core)</source>
        <translation>Version %1 (stand-in application core)</translation>
    </message>
</context>
</TS>
