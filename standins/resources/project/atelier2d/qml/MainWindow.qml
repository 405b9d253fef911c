// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

import QtQuick
import QtQuick.Window

Window {
    id: mainWindow
    width: 800
    height: 600
    visible: true
    title: Qt.application.name + " " + Qt.application.version
    color: "#1f2630"

    Item {
        anchors.fill: parent
        rotation: QT_QUICK_ROTATE_SCREEN

        Column {
            anchors.centerIn: parent
            spacing: 12

            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: Qt.application.name
                color: "#f0f3f6"
                font.pixelSize: 40
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: qsTr("Version %1 (stand-in application core)").arg(Qt.application.version)
                color: "#9fb0c0"
                font.pixelSize: 18
            }
        }
    }
}
