import QtQuick
import QtQuick.Controls.Basic

// A compact spin box for the hour or the minute of a deadline.
SpinBox {
    id: box

    required property QtObject theme

    wrap: true
    editable: false
    font.pixelSize: 12
    implicitWidth: 58
    implicitHeight: 26
    leftPadding: 4
    rightPadding: 18
    Accessible.role: Accessible.SpinBox

    contentItem: Text {
        text: box.displayText
        font: box.font
        color: box.theme.primary
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    up.indicator: Item {
        x: box.mirrored ? 0 : box.width - width
        width: 18
        height: box.height / 2
        Symbol {
            anchors.centerIn: parent
            name: "chevron.up"
            size: 8
            color: box.theme.secondary
            opacity: box.up.pressed ? 0.5 : 1
        }
    }
    down.indicator: Item {
        x: box.mirrored ? 0 : box.width - width
        y: box.height / 2
        width: 18
        height: box.height / 2
        Symbol {
            anchors.centerIn: parent
            name: "chevron.down"
            size: 8
            color: box.theme.secondary
            opacity: box.down.pressed ? 0.5 : 1
        }
    }
    background: Rectangle {
        radius: 6
        color: box.theme.fieldFill
        border.width: box.activeFocus ? 2 : 1
        border.color: box.activeFocus ? box.theme.sand : box.theme.cardOutline
    }
}
