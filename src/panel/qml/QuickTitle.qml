import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts

// Right after a pull: "Reminder saved", when it falls due, and a field for a title.
// Return saves the text as typed; Escape closes, keeping a trimmed title or removing the timer.
Control {
    id: root

    required property QtObject model
    readonly property QtObject theme: model.theme
    readonly property QtObject texts: model.texts

    implicitWidth: 342
    padding: 20
    font.pixelSize: 12
    palette.window: theme.popupFill
    palette.windowText: theme.primary
    palette.base: theme.fieldFill
    palette.text: theme.primary
    palette.button: theme.fieldFill
    palette.buttonText: theme.primary
    palette.placeholderText: theme.tertiary
    palette.highlight: theme.sand
    palette.highlightedText: theme.charcoal
    palette.mid: theme.tertiary
    palette.midlight: theme.cardOutline
    palette.dark: theme.secondary
    LayoutMirroring.enabled: theme.rightToLeft
    LayoutMirroring.childrenInherit: true
    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.Dialog
    Accessible.name: texts.reminderSaved

    Keys.onEscapePressed: model.close()
    Keys.onReturnPressed: model.save()
    Keys.onEnterPressed: model.save()

    background: GlassSurface { theme: root.theme }

    contentItem: ColumnLayout {
        spacing: 14

        RowLayout {
            spacing: 10
            Symbol { name: "checkmark.circle.fill"; size: 25; color: root.theme.sand }
            ColumnLayout {
                spacing: 3
                Text {
                    objectName: "savedTitle"
                    text: root.texts.reminderSaved
                    color: root.theme.primary
                    font.pixelSize: 16
                    font.weight: Font.DemiBold
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
                Text {
                    objectName: "durationLine"
                    text: root.model.durationText
                    color: root.theme.secondary
                    font.pixelSize: 11
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
        }
        Text {
            objectName: "dueLine"
            text: root.model.dueText
            color: root.theme.secondary
            font.pixelSize: 13
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        GlassTextField {
            id: titleField
            objectName: "titleField"
            Layout.fillWidth: true
            theme: root.theme
            placeholderText: root.texts.optionalTitle
            text: root.model.title
            onTextEdited: root.model.title = text
            onAccepted: root.model.save()
        }
        RowLayout {
            Layout.fillWidth: true
            Button {
                objectName: "closeButton"
                text: root.texts.close
                font.pixelSize: 12
                Accessible.role: Accessible.Button
                Accessible.name: text
                onClicked: root.model.close()
            }
            Item { Layout.fillWidth: true }
            Button {
                id: saveButton
                objectName: "saveTitleButton"
                text: root.texts.saveTitle
                font.pixelSize: 12
                font.weight: Font.DemiBold
                Accessible.role: Accessible.Button
                Accessible.name: text
                onClicked: root.model.save()
                background: Rectangle {
                    implicitHeight: 28
                    implicitWidth: 90
                    radius: 8
                    color: root.theme.sand
                    opacity: saveButton.down ? 0.8 : 1
                }
                contentItem: Text {
                    text: saveButton.text
                    font: saveButton.font
                    color: root.theme.charcoal
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
            }
        }
    }

    // Ready for typing as soon as the prompt shows, one turn after it is placed.
    Component.onCompleted: Qt.callLater(() => titleField.forceActiveFocus())
}
