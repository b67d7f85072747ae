import QtQuick
import QtQuick.Controls.Basic

// A labelled switch; the model decides its state after each toggle.
Switch {
    id: control

    required property QtObject theme

    font.pixelSize: 12
    padding: 0
    spacing: 10
    Accessible.role: Accessible.CheckBox
    Accessible.name: text
    Accessible.checkable: true
    Accessible.checked: checked

    indicator: Rectangle {
        x: control.mirrored ? control.leftPadding : control.width - width - control.rightPadding
        y: (control.height - height) / 2
        implicitWidth: 32
        implicitHeight: 18
        radius: 9
        color: control.checked ? control.theme.sand : control.theme.cardOutline
        border.color: control.theme.cardOutline
        opacity: control.enabled ? 1 : 0.45
        Rectangle {
            x: control.checked ? parent.width - width - 2 : 2
            y: 2
            width: 14
            height: 14
            radius: 7
            color: "white"
            border.color: Qt.rgba(0, 0, 0, 0.12)
        }
    }
    contentItem: Text {
        leftPadding: control.mirrored ? control.indicator.width + control.spacing : 0
        rightPadding: control.mirrored ? 0 : control.indicator.width + control.spacing
        text: control.text
        font: control.font
        color: control.theme.primary
        opacity: control.enabled ? 1 : 0.45
        wrapMode: Text.Wrap
        verticalAlignment: Text.AlignVCenter
    }
}
