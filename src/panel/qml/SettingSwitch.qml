import QtQuick

// A labelled switch. A press only asks for the other state through `toggled`; the model decides
// and `checked` shows what it decided.
Pressable {
    id: control

    property bool checked: false
    signal toggled(bool on)

    implicitWidth: label.implicitWidth + 10 + track.width
    implicitHeight: Math.max(track.height, label.implicitHeight)
    font.pixelSize: 12
    focusRadius: 9
    Accessible.role: Accessible.CheckBox
    Accessible.checkable: true
    Accessible.checked: checked
    Accessible.onToggleAction: if (enabled) clicked()
    onClicked: toggled(!checked)

    Text {
        id: label
        anchors.left: parent.left
        anchors.right: track.left
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        text: control.text
        font: control.font
        color: control.theme.primary
        opacity: control.enabled ? 1 : 0.45
        wrapMode: Text.Wrap
    }
    Rectangle {
        id: track
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        width: 32
        height: 18
        radius: 9
        color: control.checked ? control.theme.sand : control.theme.cardOutline
        border.color: control.theme.cardOutline
        opacity: control.enabled ? 1 : 0.45
        Rectangle {
            x: control.checked !== control.LayoutMirroring.enabled ? parent.width - width - 2 : 2
            y: 2
            width: 14
            height: 14
            radius: 7
            color: "white"
            border.color: Qt.rgba(0, 0, 0, 0.12)
        }
    }
}
