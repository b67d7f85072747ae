import QtQuick

Rectangle {
    id: root
    required property QtObject backend
    implicitWidth: 260
    implicitHeight: column.implicitHeight + 28
    radius: 18
    color: "#fbeddc"
    border.color: "#dfba92"

    // The countdowns tick only while the panel is on screen.
    Timer {
        interval: 1000
        repeat: true
        running: root.Window.window !== null && root.Window.window.visible
        onTriggered: root.backend.refresh()
    }

    Column {
        id: column
        x: 16
        y: 14
        width: root.width - 32
        spacing: 6
        Text {
            text: root.backend.heading
            font.pixelSize: 11
            font.weight: Font.DemiBold
            color: "#744a33"
        }
        Repeater {
            model: root.backend.lines
            Text {
                required property string modelData
                width: column.width
                elide: Text.ElideRight
                text: modelData
                font.pixelSize: 14
                color: "#362b27"
            }
        }
    }
}
