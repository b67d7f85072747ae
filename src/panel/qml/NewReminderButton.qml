import QtQuick
import QtQuick.Layouts
import Brisvale.Panel

// Opens and closes the new-reminder form.
Pressable {
    id: button

    required property NewReminderForm form

    objectName: "newReminderButton"
    text: form.buttonText
    implicitHeight: 46
    focusRadius: 14
    onClicked: form.toggle()

    Rectangle {
        anchors.fill: parent
        radius: 14
        color: button.theme.sand
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: "black"
            opacity: button.down ? 0.1 : (button.hovered ? 0.04 : 0)
        }
    }
    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        spacing: 11
        Symbol { name: button.form.buttonSymbol; size: 18; color: button.theme.charcoal }
        Text {
            text: button.text
            color: button.theme.charcoal
            font.pixelSize: 14
            font.weight: Font.DemiBold
        }
        Item { Layout.fillWidth: true }
        Symbol {
            name: button.form.chevronSymbol
            size: 11
            color: button.theme.charcoal
            directional: true
        }
    }
}
