import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts

// "Delete all reminders?" with "Cancel" and "Delete".
Dialog {
    id: dialog

    required property QtObject theme
    required property QtObject texts
    required property QtObject maintenance

    objectName: "deleteAllDialog"
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: 300
    modal: true
    // The panel draws its own dimming inside its rounded corners.
    dim: false
    visible: maintenance.confirming
    padding: 18
    // Read out as the dialog's name; the question is drawn in the content instead of a header.
    title: texts.deleteAllQuestion
    header: null
    onClosed: maintenance.answerDeleteAll(false)

    background: Rectangle {
        radius: 12
        color: dialog.theme.popupFill
        border.color: dialog.theme.cardOutline
    }

    contentItem: ColumnLayout {
        spacing: 16
        Text {
            Layout.fillWidth: true
            text: dialog.texts.deleteAllQuestion
            color: dialog.theme.primary
            font.pixelSize: 13
            font.weight: Font.DemiBold
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            Button {
                objectName: "cancelDeleteAllButton"
                Layout.fillWidth: true
                text: dialog.texts.cancel
                font.pixelSize: 12
                Accessible.role: Accessible.Button
                Accessible.name: text
                onClicked: dialog.maintenance.answerDeleteAll(false)
            }
            Button {
                id: deleteButton
                objectName: "confirmDeleteAllButton"
                Layout.fillWidth: true
                text: dialog.texts.remove
                font.pixelSize: 12
                font.weight: Font.DemiBold
                Accessible.role: Accessible.Button
                Accessible.name: text
                onClicked: dialog.maintenance.answerDeleteAll(true)
                contentItem: Text {
                    text: deleteButton.text
                    font: deleteButton.font
                    color: dialog.theme.destructive
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
            }
        }
    }
}
