import QtQuick

Rectangle {
    id: root
    required property QtObject backend
    implicitWidth: 260
    implicitHeight: 48
    radius: 18
    color: "#fbeddc"
    border.color: "#dfba92"

    TextInput {
        id: input
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        verticalAlignment: TextInput.AlignVCenter
        font.pixelSize: 15
        color: "#362b27"
        focus: true
        onAccepted: root.backend.submit(text)
        Keys.onEscapePressed: root.backend.dismiss()

        Text {
            anchors.fill: parent
            verticalAlignment: Text.AlignVCenter
            visible: input.text.length === 0
            text: root.backend.placeholder
            font: input.font
            color: "#9c8576"
        }
    }
}
