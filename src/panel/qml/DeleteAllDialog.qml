import QtQuick
import QtQuick.Layouts
import Brisvale.Panel

// "Delete all reminders?" with "Cancel" and "Delete", over the whole panel, which it keeps from
// other presses while it asks. Escape is "Cancel".
FocusScope {
    id: dialog

    required property Theme theme
    required property PanelTexts texts
    required property Maintenance maintenance

    objectName: "deleteAllDialog"
    Accessible.role: Accessible.Dialog
    Accessible.name: texts.deleteAllQuestion
    Keys.onEscapePressed: maintenance.answerDeleteAll(false)
    Component.onCompleted: cancelButton.forceActiveFocus()

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        hoverEnabled: true
        onWheel: wheel => wheel.accepted = true
    }

    Rectangle {
        anchors.centerIn: parent
        width: 300
        height: column.implicitHeight + 36
        radius: 12
        color: dialog.theme.popupFill
        border.color: dialog.theme.cardOutline

        ColumnLayout {
            id: column
            anchors.fill: parent
            anchors.margins: 18
            spacing: 16
            Text {
                Layout.fillWidth: true
                text: dialog.texts.deleteAllQuestion
                color: dialog.theme.primary
                font.pixelSize: 13
                font.weight: Font.DemiBold
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                Accessible.role: Accessible.Heading
                Accessible.focusable: false
                Accessible.name: text
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 10
                GlassButton {
                    id: cancelButton
                    objectName: "cancelDeleteAllButton"
                    Layout.fillWidth: true
                    radius: 8
                    theme: dialog.theme
                    text: dialog.texts.cancel
                    textWeight: Font.Normal
                    onClicked: dialog.maintenance.answerDeleteAll(false)
                }
                GlassButton {
                    objectName: "confirmDeleteAllButton"
                    Layout.fillWidth: true
                    radius: 8
                    theme: dialog.theme
                    text: dialog.texts.remove
                    textWeight: Font.DemiBold
                    textColor: dialog.theme.destructive
                    onClicked: dialog.maintenance.answerDeleteAll(true)
                }
            }
        }
    }
}
